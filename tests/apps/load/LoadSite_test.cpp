// vistrand-load's site: the configuration the service reads and the host
// database it finds its DVRs, cameras and logins in.
#include "load/LoadSite.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>

#include "components/encryption/EncryptionObject.h"
#include "foundation/FailureTrap.h"
#include "host/HostConfigurationReader.h"
#include "hostdb/DatabaseConnection.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::test {
namespace {

using load::LoadSite;

class LoadSiteTest : public ProgramFolderFixture {
 protected:
  // The DVRs share port 7000 because each has a loopback address of its own, while the workstation
  // ports count up from 41000 and so differ per DVR. No password is set here: the tests read it
  // from the site after CreateLoadSite has run.
  LoadSite Site(int dvrs) const {
    LoadSite site;
    site.dvrs = dvrs;
    site.folder = pathOf(QStringLiteral("site"));
    site.dvrPort = 7000;
    site.workstationBasePort = 41000;
    return site;
  }
};

TEST_F(LoadSiteTest, TheServiceReadsOneDvrSectionPerDvrOnItsOwnAddressAndPort) {
  LoadSite site = Site(300);
  // The keys come back in DVR order, so keys[i] is the database key that the section of DVR i must
  // carry below.
  const std::vector<std::int32_t> keys = load::CreateLoadSite(site);
  ASSERT_EQ(keys.size(), 300u);
  const host::ConfigurationReading reading = host::ReadHostConfiguration(site.ConfigurationPath());
  ASSERT_TRUE(reading.ok()) << reading.faults.join(u'\n').toStdString();
  EXPECT_TRUE(reading.warnings.isEmpty()) << reading.warnings.join(u'\n').toStdString();
  ASSERT_EQ(reading.configuration.dvrs.size(), 300u);
  const struct {
    int i;
    const char* address;
  } cases[] = {{0, "127.42.0.1"}, {254, "127.42.0.255"}, {255, "127.42.1.0"}, {299, "127.42.1.44"}};
  for (const auto& c : cases) {
    const auto& dvrs = reading.configuration.dvrs;
    // Looked up by index and not by position, so the test does not depend on the order in which
    // the reader returns the sections.
    const auto found = std::find_if(dvrs.begin(), dvrs.end(),
                                    [&](const host::DvrSettings& d) { return d.dvrIndex() == c.i; });
    ASSERT_NE(found, dvrs.end()) << c.i;
    const host::DvrSettings& dvr = *found;
    EXPECT_EQ(dvr.address(), QString::fromLatin1(c.address));
    EXPECT_EQ(dvr.livePort(), 7000);
    EXPECT_EQ(dvr.listenPort(), 41000 + c.i);
    EXPECT_EQ(dvr.entry(host::kConfigKey).toInt(), keys[std::size_t(c.i)]);
    // The simulated DVR of the same number answers to the name the service gives its link.
    EXPECT_EQ(LoadSite::DvrLogicalName(c.i), QStringLiteral("Vistrand-") + QString::number(c.i));
  }
  EXPECT_EQ(reading.configuration.databaseConnection, QStringLiteral("sqlite:host.db"));
}

TEST_F(LoadSiteTest, EachDvrRowHoldsItsAddressSixteenCamerasAndTheSharedLogin) {
  LoadSite site = Site(3);
  const std::vector<std::int32_t> keys = load::CreateLoadSite(site);
  EXPECT_FALSE(site.password.isEmpty());
  DatabaseConnection database;
  database.OpenOrFail(QStringLiteral("sqlite:") + site.DatabasePath());
  for (int i = 0; i < 3; ++i) {
    // The row is found by address alone, so two DVRs with one address would give a count other
    // than 1. The count is asserted because row 0 is read next.
    const ProcedureOutcome dvr =
        database.Execute(QStringLiteral("usp_DVR_Config_Select"),
                         {{QStringLiteral("@CmdIndex"), 15}, {QStringLiteral("@IP"), site.DvrAddress(i)}});
    ASSERT_EQ(dvr.records.RowCount(), 1) << "the look-up by address finds its own row";
    EXPECT_EQ(dvr.records.Value(0, QStringLiteral("ID")).toInt(), keys[std::size_t(i)]);
    const ProcedureOutcome cameras = database.Execute(
        QStringLiteral("usp_DVR_Cameras_Select"),
        {{QStringLiteral("@CmdIndex"), 1}, {QStringLiteral("@ID_DVR_Config"), keys[std::size_t(i)]}});
    EXPECT_EQ(cameras.records.RowCount(), 16);
    const ProcedureOutcome users = database.Execute(
        QStringLiteral("usp_DVR_Tarsen_Users_Select"),
        {{QStringLiteral("@CmdIndex"), 1}, {QStringLiteral("@ID_DVR_Config"), keys[std::size_t(i)]}});
    ASSERT_EQ(users.records.RowCount(), 1);
    EXPECT_EQ(users.records.Value(0, QStringLiteral("UserName")).toString(), site.userName);
  }
  // The simulator learns the same login from a file of the user's own.
  QFile scenario(site.SimulatorScenarioPath());
  ASSERT_TRUE(scenario.open(QIODevice::ReadOnly));
  // The whole text is compared, so an extra line or a missing final newline fails as well.
  EXPECT_EQ(QString::fromUtf8(scenario.readAll()),
            QStringLiteral("select all\nuser load ") + site.password + u'\n');
  // The mask keeps just the read bits of group and others; both must be off because the file holds
  // the password in clear text.
  EXPECT_EQ(scenario.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
            QFileDevice::Permissions());
}

TEST_F(LoadSiteTest, MoreDvrsThanTheLoopbackAddressesHoldAreRefused) {
  LoadSite site = Site(2);
  site.dvrBaseAddress = QStringLiteral("127.255.255.254");
  EXPECT_THROW(load::CreateLoadSite(site), Failure);
}

}  // namespace
}  // namespace vistrand::test
