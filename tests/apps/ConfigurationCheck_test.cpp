#include "host/ConfigurationCheck.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include "components/encryption/KeyFile.h"
#include "foundation/database/DatabaseAdministration.h"
#include "host/TcpReachabilityProbe.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::host {
namespace {

// A loopback port on which nothing listens.
quint16 ClosedPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  return server.serverPort();
}

QByteArray DvrSection(const char* label, int index, quint16 livePort) {
  return QStringLiteral(
             "[dvr.%1]\naddress=127.0.0.1\ncommand_port=%2\nlive_port=%2\nlisten_port=%3\n"
             "index=%4\nname=%1\nconfig_key=%4\n")
      .arg(QString::fromLatin1(label))
      .arg(livePort)
      .arg(9000 + index)
      .arg(index)
      .toUtf8();
}

class ConfigurationCheckTest : public test::ProgramFolderFixture {
 protected:
  QStringList check(const QByteArray& text, int* faults) {
    writeFile(QStringLiteral("host.ini"), text);
    ConfigurationCheck check(pathOf(QStringLiteral("host.ini")), 5000);
    QSignalSpy finished(&check, &ConfigurationCheck::finished);
    check.start();
    if (finished.isEmpty()) {
      EXPECT_TRUE(finished.wait(10000));
    }
    *faults = check.faults();
    return check.lines();
  }
};

TEST_F(ConfigurationCheckTest, ReachableAndRefusedDvrsAreReportedEach) {
  QTcpServer dvr;
  ASSERT_TRUE(dvr.listen(QHostAddress::LocalHost, 0));
  KeyFile::Create(pathOf(QStringLiteral("vistrand.key")));
  DatabaseAdministration::InitializeDatabase(QStringLiteral("sqlite:host.db"));
  const QByteArray config =
      "[database]\nconnection=sqlite:host.db\nkey_file=" + pathOf(QStringLiteral("vistrand.key")).toUtf8() +
      "\n" + DvrSection("lobby", 1, dvr.serverPort()) + DvrSection("yard", 2, ClosedPort());
  int faults = 0;
  const QString lines = check(config, &faults).join(u'\n');
  EXPECT_EQ(faults, 1) << lines.toStdString();
  EXPECT_TRUE(lines.contains(
      QStringLiteral("OK    [dvr.lobby] DVR lobby at 127.0.0.1:%1: reachable").arg(dvr.serverPort())))
      << lines.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("FAULT [dvr.yard] DVR yard")) &&
              lines.contains(QStringLiteral("connection refused")))
      << lines.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("OK    [database] key_file:"))) << lines.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("OK    [database] connection:"))) << lines.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("OK    [database] key_file: holds a key")))
      << lines.toStdString();
}

TEST_F(ConfigurationCheckTest, ValidationFaultsAndMissingFilesAreCounted) {
  writeFile(QStringLiteral("not-a-database.db"), "plain text");
  writeFile(QStringLiteral("garbage.key"), "not a key");
  const QByteArray config =
      "[database]\nconnection=sqlite:not-a-database.db\nkey_file=garbage.key\n"
      "[time_zones]\nsource=registry_export\nregistry_export_file=/nonexistent/zones.reg\n"
      "[dvr.lobby]\naddress=127.0.0.1\n";
  int faults = 0;
  const QString lines = check(config, &faults).join(u'\n');
  EXPECT_GE(faults, 8) << lines.toStdString();  // five missing entries, key, zones and database
  EXPECT_TRUE(lines.contains(QStringLiteral("FAULT [dvr.lobby] command_port: missing")));
  EXPECT_TRUE(lines.contains(QStringLiteral(
      "FAULT [time_zones] registry_export_file: /nonexistent/zones.reg is not a readable file")));
  EXPECT_TRUE(lines.contains(QStringLiteral("FAULT [database] key_file: "))) << lines.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("FAULT [database] connection: "))) << lines.toStdString();
}

TEST(TcpReachabilityProbeTest, TimeOutReportsOnceEvenIfTheConnectionComesLater) {
  QTcpServer dvr;
  ASSERT_TRUE(dvr.listen(QHostAddress::LocalHost, 0));
  TcpReachabilityProbe probe;
  QSignalSpy finished(&probe, &TcpReachabilityProbe::finished);
  probe.start(QStringLiteral("127.0.0.1"), dvr.serverPort(), 250);
  probe.onTimeout();
  QCoreApplication::processEvents();
  QTest::qWait(50);
  ASSERT_EQ(finished.size(), 1);
  EXPECT_FALSE(finished.front().at(0).toBool());
  EXPECT_EQ(finished.front().at(1).toString(), QStringLiteral("no answer within 250 ms"));
}

}  // namespace
}  // namespace vistrand::host
