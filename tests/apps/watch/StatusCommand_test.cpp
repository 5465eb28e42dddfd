#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "client/EventWait.h"
#include "watch/WatchedSite.h"

namespace vistrand::test {
namespace {

// The DVR of that name in a status document.
QJsonObject Dvr(const QJsonObject& document, const QString& name) {
  for (const QJsonValue& dvr : document.value(u"dvrs").toArray())
    if (dvr.toObject().value(u"name").toString() == name) return dvr.toObject();
  return {};
}

class StatusCommandTest : public WatchedSite {
 protected:
  // The status document once the service has settled: Lobby logged in, Yard
  // and Gate each retrying after its first failure.
  QJsonObject settledDocument() {
    QJsonObject document;
    ws::WaitUntil(
        [&] {
          document = QJsonDocument::fromJson(status({QStringLiteral("--json")}).out.toUtf8()).object();
          return Dvr(document, u"Lobby"_qs).value(u"state").toString() == u"logged in" &&
                 Dvr(document, u"Yard"_qs).value(u"state").toString() == u"retrying" &&
                 Dvr(document, u"Gate"_qs).value(u"state").toString() == u"retrying";
        },
        30000);
    return document;
  }
};

TEST_F(StatusCommandTest, ShowsEachDvrAsItStandsAndExitsByWhetherAllAreLoggedIn) {
  build(kAllThree);
  startService();
  ASSERT_TRUE(serviceSaid(QStringLiteral("3 of 3 DVR(s) started"), 30000)) << serviceOutput().toStdString();
  const QJsonObject document = settledDocument();
  ASSERT_EQ(document.value(u"dvrs").toArray().size(), 3) << QJsonDocument(document).toJson().toStdString();

  const QJsonObject lobby = Dvr(document, u"Lobby"_qs);
  EXPECT_EQ(lobby.value(u"address").toString(), u"127.0.0.1");
  EXPECT_EQ(lobby.value(u"login").toString(), u"operator0");
  EXPECT_FALSE(lobby.value(u"login_holder").toString().isEmpty());
  EXPECT_TRUE(lobby.value(u"last_text_age_seconds").isDouble());
  EXPECT_TRUE(lobby.value(u"next_attempt").isNull());

  const QJsonObject yard = Dvr(document, u"Yard"_qs);
  EXPECT_EQ(yard.value(u"failure").toString(), u"UNABLE TO FIND SERVER");
  const QJsonObject gate = Dvr(document, u"Gate"_qs);
  EXPECT_EQ(gate.value(u"failure").toString(), u"CONNECTED BUT LOG IN FAILED");
  for (const QJsonObject& retrying : {yard, gate}) {
    const QDateTime next = QDateTime::fromString(retrying.value(u"next_attempt").toString(), Qt::ISODate);
    const QDateTime since = QDateTime::fromString(retrying.value(u"since").toString(), Qt::ISODate);
    ASSERT_TRUE(next.isValid() && since.isValid()) << QJsonDocument(retrying).toJson().toStdString();
    EXPECT_GT(next, since.addSecs(-1));  // the next attempt lies after the failure
  }
  EXPECT_EQ(document.value(u"host_database").toObject().value(u"state").toString(), u"connected");
  EXPECT_EQ(document.value(u"outbox").toObject().value(u"depth").toInt(-1), 0);

  // The lines say the same, one per DVR, and the exit status tells a script that not all are logged in.
  const StatusRun lines = status();
  EXPECT_EQ(lines.exitCode, 1) << lines.err.toStdString();
  const QStringList text = lines.out.split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(text.size(), 5) << lines.out.toStdString();
  EXPECT_EQ(text.filter(u"Lobby  127.0.0.1  logged in since"_qs).size(), 1) << lines.out.toStdString();
  EXPECT_EQ(text.filter(u"Yard  127.0.0.1  retrying (UNABLE TO FIND SERVER), next attempt"_qs).size(), 1);
  EXPECT_EQ(text.filter(u"Gate  127.0.0.1  retrying (CONNECTED BUT LOG IN FAILED), next attempt"_qs).size(),
            1);
  EXPECT_TRUE(text[3].startsWith(u"outbox: 0 rows waiting")) << text[3].toStdString();
  EXPECT_TRUE(text[4].startsWith(u"host database: connected")) << text[4].toStdString();

  // The socket is the service user's alone.
  const QFileInfo socket(pathOf(QStringLiteral("vistrand-status.sock")));
  EXPECT_EQ(
      socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
      QFile::Permissions());

  stopService();
  const StatusRun gone = status();
  EXPECT_EQ(gone.exitCode, 2);
  EXPECT_TRUE(gone.err.contains(u"no running service answers")) << gone.err.toStdString();
}

TEST_F(StatusCommandTest, ExitsZeroWhenEveryDvrIsLoggedIn) {
  build(kLobbyOnly);
  // What a crashed service left behind is no obstacle.
  writeFile(QStringLiteral("vistrand-status.sock"), "left over");
  startService();
  StatusRun run;
  ws::WaitUntil(
      [&] {
        run = status();
        return run.exitCode == 0;
      },
      30000);
  EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
  EXPECT_TRUE(run.out.contains(u"Lobby  127.0.0.1  logged in")) << run.out.toStdString();
}

TEST_F(StatusCommandTest, WithoutAServiceExitsTwo) {
  const StatusRun run = status({QStringLiteral("--json")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.out.isEmpty());
}

}  // namespace
}  // namespace vistrand::test
