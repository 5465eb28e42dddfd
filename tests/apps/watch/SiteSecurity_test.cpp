/*
 * Tries what a workstation or a badly kept secret must not achieve against the real service, and
 * expects a refusal at the login, at the single record or at the start. The clients file pairs a
 * name with a role and a secret, and it has to be in place before the service starts. The first
 * test sends records under both roles and then reads the audit trail, whose lines follow the order
 * of sending. The second rewrites the configuration for each case and expects the service to exit.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "client/EventWait.h"
#include "client/WorkstationClient.h"
#include "watch/WatchedSite.h"

namespace vistrand::test {
namespace {

const QByteArray kDeskSecret = "desk-1-secret-of-the-site";
const QByteArray kControlSecret = "control-secret-of-the-site";
const QByteArray kClientsSection = "[workstations]\nclients_file=workstations.clients\n";

// Attacks on the real `vistrand run`, each tried against its workstation port or its start.
class SiteSecurityTest : public WatchedSite {
 protected:
  void writeClients(QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner,
                    const QByteArray& moreLines = {}) {
    // Each line is a name, a role and a secret. Extra lines go after the two regular ones, which
    // stay valid in every case.
    writeFile(
        QStringLiteral("workstations.clients"),
        "desk-1 operator " + kDeskSecret + "\ncontrol administrator " + kControlSecret + "\n" + moreLines);
    // Set after the write and on each call, so a mode left by an earlier case does not carry over.
    QFile::setPermissions(pathOf(QStringLiteral("workstations.clients")), permissions);
  }
  // Waits for either outcome, so a refusal returns without using up the 10 seconds. The client
  // comes back in whatever state it reached; callers check it.
  std::unique_ptr<ws::WorkstationClient> connected(const QByteArray& name, const QByteArray& secret) {
    auto client = std::make_unique<ws::WorkstationClient>(secret, name);
    client->ConnectTo(QHostAddress::LocalHost, listenPorts_.front()->port());
    ws::WaitUntil(
        [&] { return client->IsReady() || client->state() == ws::WorkstationClient::State::Refused; }, 10000);
    return client;
  }
  static QByteArray reply(ws::WorkstationClient& client, const QByteArray& record) {
    // Drops what arrived earlier, so an old answer is not taken for this one.
    client.TakeRecords();
    client.SendRaw("\x18" + record + "\x19");
    QByteArray found;
    ws::WaitUntil(
        [&] {
          // Event records may come in between and are passed over. The framing bytes are cut off,
          // so an answer to 41 compares as "41\x1aOK"; a timeout gives an empty array.
          for (const QByteArray& r : client.TakeRecords())
            if (!ws::WorkstationClient::IsEventRecord(r)) found = r.mid(1).chopped(1);
          return !found.isEmpty();
        },
        10000);
    return found;
  }
  QString dvrId() {
    const QJsonObject document =
        QJsonDocument::fromJson(status({QStringLiteral("--json")}).out.toUtf8()).object();
    // A missing list, entry or field falls through to an empty string, which the caller asserts
    // against.
    return document.value(u"dvrs").toArray().first().toObject().value(u"id").toString();
  }
};

TEST_F(SiteSecurityTest, AnOperatorSendingAdministratorCodesIsRefusedAndTheTrailShowsWhoTried) {
  build(kLobbyOnly, kClientsSection);
  writeClients();
  startService();
  ASSERT_TRUE(serviceSaid(QStringLiteral("1 of 1 DVR(s) started"), 30000)) << serviceOutput().toStdString();

  // The secret is a valid one, but under a name that is not in the file: the two have to belong
  // together.
  const auto stranger = connected("mallory", kDeskSecret);
  EXPECT_EQ(stranger->state(), ws::WorkstationClient::State::Refused);
  const auto desk = connected("desk-1", kDeskSecret);
  const auto control = connected("control", kControlSecret);
  ASSERT_TRUE(desk->IsReady() && control->IsReady());
  // The records are split into several literals because a hex escape takes in all hex digits that
  // follow it: "\x1a" directly before "10" would be read as one longer escape.
  const struct {
    const char* what;
    ws::WorkstationClient* client;
    QByteArray record, reply;
  } cases[] = {
      {"operator pings", desk.get(), "41", "41\x1aOK"},
      {"operator repoints the DVR", desk.get(),
       "31\x1a"
       "10.9.9.9\x1a"
       "1\x1a"
       "2",
       "31\x1aNK"},
      {"operator switches debug on", desk.get(),
       "34\x1a"
       "1",
       "34\x1aNK"},
      {"operator resets the window", desk.get(), "38", "38\x1aNK"},
      {"administrator switches debug off", control.get(),
       "34\x1a"
       "0",
       "34\x1aOK"},
  };
  // One at a time, as reply() waits for the answer; the audit lines below rely on this order.
  for (const auto& c : cases) EXPECT_EQ(reply(*c.client, c.record), c.reply) << c.what;

  const QString id = dvrId();
  ASSERT_FALSE(id.isEmpty());
  const StatusRun audit =
      tool({QStringLiteral("events"), QStringLiteral("--audit"), QStringLiteral("--dvr"), id});
  EXPECT_EQ(audit.exitCode, 0) << audit.err.toStdString();
  const QStringList lines = audit.out.split(u'\n', Qt::SkipEmptyParts);
  // Four lines for five records: the ping leaves none. So lines[0] is the refused code 31 and
  // lines[3] the administrator's code 34.
  ASSERT_EQ(lines.size(), 4) << audit.out.toStdString();
  EXPECT_TRUE(lines[0].contains(u"\tdesk-1 operator\t31\trefused: operator\t"_qs)) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains(u'\t' + id + u' ')) << lines[0].toStdString();
  EXPECT_TRUE(lines[3].contains(u"\tcontrol administrator\t34\tOK\t"_qs)) << lines[3].toStdString();
  const StatusRun recent = tool(
      {QStringLiteral("events"), QStringLiteral("--audit"), QStringLiteral("--since"), QStringLiteral("1h")});
  // Without the DVR filter it is still four, so the refused login added no line here.
  EXPECT_EQ(recent.out.split(u'\n', Qt::SkipEmptyParts).size(), 4) << recent.out.toStdString();
  // An id that no DVR has gives nothing, which shows that the filter above does select.
  EXPECT_TRUE(tool({QStringLiteral("events"), QStringLiteral("--audit"), QStringLiteral("--dvr"),
                    QStringLiteral("9-9-9")})
                  .out.isEmpty());
  const QFileInfo trail(pathOf(QStringLiteral("Audit.log")));
  // Group read is left out of the mask, so the trail may have it; the other three bits must be
  // clear.
  EXPECT_EQ(trail.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::WriteGroup),
            QFile::Permissions());
}

TEST_F(SiteSecurityTest, RunRefusesSecretsAnAttackerCouldReadOrGuess) {
  const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
  // said spans two output lines where it can, so a case checks the cause together with the
  // statement that nothing started.
  const struct {
    const char* what;
    QByteArray extra;
    QByteArray token;
    QFile::Permissions clients;
    const char* said;
    QByteArray moreClients = {};
  } cases[] = {
      {"a clients file anyone may read",
       kClientsSection,
       {},
       ownerOnly | QFile::ReadOther,
       "may be read or changed by other users; chmod 0640 or 0600 it\nvistrand: the clients file cannot "
       "serve; nothing started"},
      {"a clients file naming a workstation by a certificate nothing would verify",
       kClientsSection,
       {},
       ownerOnly,
       "names workstations by certificate, which needs [workstations] tls_ca_file\nvistrand: the clients "
       "file cannot serve; nothing started",
       "desk-2 operator certificate:desk-2\n"},
      {"a 15-byte metrics token", "[metrics]\nport=1\ntoken_file=metrics.token\n", "fifteen-bytes-x",
       ownerOnly, "the [metrics] section cannot be served; nothing started"},
  };
  build(kLobbyOnly);
  QFile ini(pathOf(QStringLiteral("vistrand.ini")));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  // Kept so that each case adds its section to the same base and inherits nothing from the case
  // before.
  const QByteArray base = ini.readAll();
  for (const auto& c : cases) {
    writeFile(QStringLiteral("vistrand.ini"), base + c.extra);
    writeClients(c.clients, c.moreClients);
    if (!c.token.isEmpty()) {
      writeFile(QStringLiteral("metrics.token"), c.token);
      // Owner only, so that the token's length and not its file mode is the reason for the
      // refusal.
      QFile::setPermissions(pathOf(QStringLiteral("metrics.token")), ownerOnly);
    }
    // Two cases end in the same words; output kept from the first could otherwise satisfy the
    // second.
    output_.clear();
    startService();
    // The service has to exit by itself, as nothing here stops it.
    ASSERT_TRUE(ws::WaitUntil([&] { return service_.state() == QProcess::NotRunning; }, 30000)) << c.what;
    EXPECT_EQ(service_.exitCode(), 1) << c.what;
    EXPECT_TRUE(serviceOutput().contains(QString::fromLatin1(c.said)))
        << c.what << ": " << serviceOutput().toStdString();
  }
}

}  // namespace
}  // namespace vistrand::test
