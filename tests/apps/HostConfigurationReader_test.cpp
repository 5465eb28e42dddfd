#include "host/HostConfigurationReader.h"

#include <gtest/gtest.h>

#include "hostdb/loginpool/LoginHolder.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::host {
namespace {

const QByteArray kDatabase = "[database]\nconnection=\"sqlite:host.db\"\nkey_file=vistrand.key\n";
const QByteArray kLobby =
    "[dvr.lobby]\naddress=10.1.1.20\ncommand_port=2000\nlive_port=2001\nlisten_port=900\nindex=3\n"
    "name=Lobby\nconfig_key=12\n";

class HostConfigurationReaderTest : public test::ProgramFolderFixture {
 protected:
  ConfigurationReading read(const QByteArray& text) {
    writeFile(QStringLiteral("host.ini"), text);
    return ReadHostConfiguration(pathOf(QStringLiteral("host.ini")));
  }
};

TEST_F(HostConfigurationReaderTest, ReadableNamesFillTheConfigurationArray) {
  const auto reading =
      read(kDatabase +
           "[dvr.lobby]\nvendor=Tarsen TX8100\naddress=10.1.1.20\ncommand_port=2000\nlive_port=2001\n"
           "listen_port=900\ndebug=yes\nindex=3\nname=Lobby\naddress_id=$A17\n"
           "time_sync_enabled=true\ntime_sync_interval=60\ntime_zone=Eastern Standard Time\n"
           "id_prefix=2\nkeepalive_seconds=4\nconfig_key=12\nlogin_lease_seconds=5\n");
  ASSERT_TRUE(reading.ok()) << reading.faults.join(u'\n').toStdString();
  EXPECT_TRUE(reading.warnings.isEmpty()) << reading.warnings.join(u'\n').toStdString();
  ASSERT_EQ(reading.configuration.dvrs.size(), 1u);
  const DvrSettings& dvr = reading.configuration.dvrs.front();
  const QStringList expected = {QStringLiteral("Tarsen TX8100"),
                                QStringLiteral("10.1.1.20"),
                                QStringLiteral("2000"),
                                QStringLiteral("2001"),
                                QStringLiteral("900"),
                                QStringLiteral("1"),
                                QStringLiteral("3"),
                                QStringLiteral("Lobby"),
                                QStringLiteral("$A17"),
                                QString(),
                                QString(),
                                QStringLiteral("1"),
                                QStringLiteral("60"),
                                QStringLiteral("Eastern Standard Time"),
                                QStringLiteral("2"),
                                QStringLiteral("4"),
                                QStringLiteral("5"),
                                QStringLiteral("12")};
  EXPECT_EQ(dvr.sCommands, expected);
  EXPECT_EQ(dvr.id(), QStringLiteral("2-3-900"));
  EXPECT_EQ(reading.configuration.databaseConnection, QStringLiteral("sqlite:host.db"));
  EXPECT_EQ(reading.configuration.workstations.listenAddress, QStringLiteral("127.0.0.1"));
}

TEST_F(HostConfigurationReaderTest, OptionalEntriesTakeTheirDefaults) {
  const auto reading = read(kDatabase + kLobby);
  ASSERT_TRUE(reading.ok()) << reading.faults.join(u'\n').toStdString();
  const DvrSettings& dvr = reading.configuration.dvrs.front();
  EXPECT_EQ(dvr.entry(kVendor), QStringLiteral("Tarsen"));
  // "0" is the only text that keeps debug mode off, and "1" the only one that enables clock sync.
  EXPECT_EQ(dvr.entry(kDebug), QStringLiteral("0"));
  EXPECT_EQ(dvr.entry(kTimeSyncEnabled), QStringLiteral("0"));
  EXPECT_EQ(dvr.entry(kTimeSyncInterval), QStringLiteral("0"));
  EXPECT_EQ(dvr.entry(kIdPrefix), QStringLiteral("1"));
  // The same default as a holder the configuration names no period for.
  EXPECT_EQ(dvr.entry(kLoginLeaseSeconds), QString::number(kDefaultLeaseSeconds));
  EXPECT_EQ(dvr.entry(kKeepAliveSeconds), QStringLiteral("10"));
  EXPECT_EQ(dvr.sCommands.size(), kConfigurationArraySize);
  EXPECT_FALSE(reading.configuration.metrics.enabled());
}

TEST_F(HostConfigurationReaderTest, AMetricsPortTurnsTheEndpointOn) {
  const auto reading = read(kDatabase + kLobby + "[metrics]\nport=9464\n");
  ASSERT_TRUE(reading.ok()) << reading.faults.join(u'\n').toStdString();
  EXPECT_TRUE(reading.configuration.metrics.enabled());
  EXPECT_EQ(reading.configuration.metrics.port, 9464);
  EXPECT_EQ(reading.configuration.metrics.listenAddress, QStringLiteral("127.0.0.1"));
}

struct FaultCase {
  const char* what;
  QByteArray text;
  const char* fault;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.what; }

class HostConfigurationFaultTest : public HostConfigurationReaderTest,
                                   public ::testing::WithParamInterface<FaultCase> {};

TEST_P(HostConfigurationFaultTest, EachFaultHasItsOwnMessage) {
  const auto reading = read(GetParam().text);
  EXPECT_FALSE(reading.ok());
  const QString expected = QString::fromUtf8(GetParam().fault);
  EXPECT_TRUE(std::any_of(reading.faults.cbegin(), reading.faults.cend(),
                          [&](const QString& f) { return f.contains(expected); }))
      << "faults: " << reading.faults.join(u'\n').toStdString();
}

QByteArray LobbyWith(const QByteArray& from, const QByteArray& to) {
  return kDatabase + QByteArray(kLobby).replace(from, to);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostConfigurationFaultTest,
    ::testing::Values(
        FaultCase{"no dvr", kDatabase, "no [dvr.<label>] section"},
        FaultCase{"no database", kLobby, "[database] connection: missing"},
        FaultCase{"no key file", "[database]\nconnection=x\n" + kLobby, "[database] key_file: missing"},
        FaultCase{"missing address", LobbyWith("address=10.1.1.20\n", ""), "[dvr.lobby] address: missing"},
        FaultCase{"port too big", LobbyWith("command_port=2000", "command_port=70000"),
                  "[dvr.lobby] command_port: \"70000\" is not a TCP port (1 to 65535)"},
        FaultCase{"port zero", LobbyWith("live_port=2001", "live_port=0"),
                  "live_port: \"0\" is not a TCP port"},
        FaultCase{"port in hex", LobbyWith("listen_port=900", "listen_port=0x384"), "listen_port: \"0x384\""},
        FaultCase{"index overflows", LobbyWith("index=3", "index=32767"),
                  "index: \"32767\" is not a DVR index"},
        FaultCase{"index not numeric", LobbyWith("index=3", "index=three"), "index: \"three\""},
        FaultCase{"index fraction", LobbyWith("index=3", "index=3.5"), "index: \"3.5\""},
        FaultCase{"debug unclear", kDatabase + kLobby + "debug=maybe\n",
                  "debug: \"maybe\" is not true or false"},
        FaultCase{"lease of no time", kDatabase + kLobby + "login_lease_seconds=0\n",
                  "login_lease_seconds: \"0\" is not a number of seconds (1 to 3600)"},
        FaultCase{"lease beyond an hour", kDatabase + kLobby + "login_lease_seconds=3601\n",
                  "login_lease_seconds: \"3601\""},
        FaultCase{"negative key", LobbyWith("config_key=12", "config_key=-1"), "config_key: \"-1\""},
        FaultCase{"empty name", LobbyWith("name=Lobby", "name="), "[dvr.lobby] name: is empty"},
        FaultCase{"comma", LobbyWith("name=Lobby", "name=Lobby, east"), "name: holds a comma"},
        FaultCase{"same index",
                  kDatabase + kLobby + QByteArray(kLobby).replace("lobby", "yard").replace("900", "901"),
                  "[dvr.yard] index: 3 is already the index of [dvr.lobby]"},
        FaultCase{
            "same port",
            kDatabase + kLobby + QByteArray(kLobby).replace("lobby", "yard").replace("index=3", "index=4"),
            "[dvr.yard] listen_port: 900 is already the listening port of [dvr.lobby]"},
        FaultCase{"open listen address", kDatabase + kLobby + "[workstations]\nlisten_address=0.0.0.0\n",
                  "[workstations] secret_file: missing"},
        FaultCase{"bad listen address", kDatabase + kLobby + "[workstations]\nlisten_address=anywhere\n",
                  "listen_address: \"anywhere\" is not an IP address"},
        FaultCase{"bad limit", kDatabase + kLobby + "[workstations]\nmax_clients=0\n", "max_clients: \"0\""},
        FaultCase{"export without file", kDatabase + kLobby + "[time_zones]\nsource=registry_export\n",
                  "[time_zones] registry_export_file: missing"},
        FaultCase{"unknown source", kDatabase + kLobby + "[time_zones]\nsource=windows\n",
                  "source: \"windows\" is neither icu nor registry_export"},
        FaultCase{"keepalive zero", kDatabase + kLobby + "keepalive_seconds=0\n",
                  "[dvr.lobby] keepalive_seconds: \"0\" is not a number of seconds (1 to 3600)"},
        FaultCase{"close timeout", kDatabase + kLobby + "[host]\nclose_timeout_seconds=0\n",
                  "close_timeout_seconds: \"0\""},
        FaultCase{"metrics without port", kDatabase + kLobby + "[metrics]\nlisten_address=127.0.0.1\n",
                  "[metrics] port: missing"},
        FaultCase{"metrics bad port", kDatabase + kLobby + "[metrics]\nport=0\n", "[metrics] port: \"0\""},
        FaultCase{"metrics bad address", kDatabase + kLobby + "[metrics]\nport=9464\nlisten_address=lo\n",
                  "[metrics] listen_address: \"lo\" is not an IP address"},
        FaultCase{"metrics off loopback without token",
                  kDatabase + kLobby + "[metrics]\nport=9464\nlisten_address=0.0.0.0\n",
                  "[metrics] token_file: missing; a scraper outside this computer"}),
    [](const auto& info) {
      std::string name = info.param.what;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST_F(HostConfigurationReaderTest, MissingFileIsAFault) {
  const auto reading = ReadHostConfiguration(pathOf(QStringLiteral("absent.ini")));
  ASSERT_EQ(reading.faults.size(), 1);
  EXPECT_TRUE(reading.faults.front().contains(QStringLiteral("no readable configuration file")));
}

TEST_F(HostConfigurationReaderTest, DoubtfulLinesAreWarnedAboutButAccepted) {
  const auto reading = read("[database]\nconnection=host=db password=se;cret\nkey_file=k\n" + kLobby +
                            "colour=blue\n[dvrs]\nx=1\n");
  EXPECT_TRUE(reading.ok()) << reading.faults.join(u'\n').toStdString();
  EXPECT_EQ(reading.configuration.databaseConnection, QStringLiteral("host=db password=se"));
  const QString warnings = reading.warnings.join(u'\n');
  EXPECT_TRUE(warnings.contains(QStringLiteral("line 2: the text after \";\" is taken as a comment")));
  EXPECT_TRUE(warnings.contains(QStringLiteral("[dvr.lobby] colour: unknown key, ignored")));
  EXPECT_TRUE(warnings.contains(QStringLiteral("[dvrs]: unknown section, ignored")));
}

TEST_F(HostConfigurationReaderTest, ACloseTimeoutBeyondTheUnitsStopTimeOutIsWarnedAbout) {
  const struct {
    int seconds;
    bool warned;
  } cases[] = {{60, false}, {80, false}, {81, true}, {600, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    // A file of its own each time: QSettings may serve a file it read a moment ago from its cache.
    const QString name = QStringLiteral("timeout-%1.ini").arg(c.seconds);
    writeFile(name,
              kDatabase + kLobby + "[host]\nclose_timeout_seconds=" + QByteArray::number(c.seconds) + "\n");
    const auto reading = ReadHostConfiguration(pathOf(name));
    EXPECT_TRUE(reading.ok());
    EXPECT_EQ(reading.configuration.closeTimeoutSeconds, c.seconds);
    const QString warnings = reading.warnings.join(u'\n');
    EXPECT_EQ(
        warnings.contains(QStringLiteral("[host] close_timeout_seconds: longer than the packaged systemd "
                                         "unit allows (TimeoutStopSec=90); raise TimeoutStopSec to at "
                                         "least ") +
                          QString::number(c.seconds + 10)),
        c.warned)
        << warnings.toStdString();
  }
}

TEST_F(HostConfigurationReaderTest, QuotedValuesKeepSemicolonsAndCommas) {
  const auto reading = read("[database]\nconnection=\"host=db password=se;cr,et\"\nkey_file=k\n" + kLobby);
  EXPECT_TRUE(reading.ok());
  EXPECT_TRUE(reading.warnings.isEmpty()) << reading.warnings.join(u'\n').toStdString();
  EXPECT_EQ(reading.configuration.databaseConnection, QStringLiteral("host=db password=se;cr,et"));
}

}  // namespace
}  // namespace vistrand::host

namespace vistrand::host {
namespace {

TEST_F(HostConfigurationReaderTest, TheDbusServiceNeedsNoDatabaseNorDvr) {
  writeFile(QStringLiteral("service.ini"), "[workstations]\nlisten_address=127.0.0.1\n" + kLobby);
  const auto reading =
      ReadHostConfiguration(pathOf(QStringLiteral("service.ini")), ConfigurationUse::DbusService);
  EXPECT_TRUE(reading.ok()) << reading.faults.join(u'\n').toStdString();
  EXPECT_TRUE(reading.configuration.dvrs.empty());
  EXPECT_TRUE(reading.warnings.join(u'\n').contains(QStringLiteral("[dvr.lobby]: DVR sections are ignored")));
}

}  // namespace
}  // namespace vistrand::host
