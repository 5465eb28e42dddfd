// The simulator's --count: names by pattern, one loopback address each, ports.
#include "dvrsim/DvrSimulatorCount.h"

#include <gtest/gtest.h>

#include <QTcpSocket>

#include "dvrsim/DvrSimulator.h"
#include "support/ReservedPort.h"

namespace vistrand {
namespace {

TEST(DvrSimulatorCount, LoopbackAddressesFollowOneAnotherAcrossTheirBytes) {
  const struct {
    const char* base;
    int offset;
    const char* expected;  // "" for none
  } cases[] = {
      {"127.0.0.1", 0, "127.0.0.1"},
      {"127.0.0.2", 3, "127.0.0.5"},
      {"127.42.0.250", 10, "127.42.1.4"},
      {"127.255.255.253", 1, "127.255.255.254"},
      {"127.255.255.254", 1, ""},
      {"10.0.0.1", 0, ""},
      {"::1", 0, ""},
      {"127.0.0.0", 0, ""},
      {"localhost", 0, ""},
      {"127.0.0.1", -1, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LoopbackAddressAt(QString::fromLatin1(c.base), c.offset), QString::fromLatin1(c.expected))
        << c.base << " + " << c.offset;
}

TEST(DvrSimulatorCount, NamesAddressesAndPortsOfACount) {
  const struct {
    const char* what;
    DvrSimulatorCount count;
    QList<CountedDvr> expected;
  } cases[] = {
      {"the default names, free ports on 127.0.0.1",
       {2, QStringLiteral("DVR%n"), 1, {}, 0},
       {{"DVR1", "127.0.0.1", 0}, {"DVR2", "127.0.0.1", 0}}},
      {"consecutive ports",
       {3, QStringLiteral("DVR%n"), 1, {}, 5001},
       {{"DVR1", "127.0.0.1", 5001}, {"DVR2", "127.0.0.1", 5002}, {"DVR3", "127.0.0.1", 5003}}},
      {"the service's names, each DVR on its own address and one port",
       {3, QStringLiteral("Vistrand-%n"), 0, QStringLiteral("127.42.0.254"), 7000},
       {{"Vistrand-0", "127.42.0.254", 7000},
        {"Vistrand-1", "127.42.0.255", 7000},
        {"Vistrand-2", "127.42.1.0", 7000}}},
  };
  for (const auto& c : cases) {
    QString error;
    const auto dvrs = CountedDvrs(c.count, error);
    // Stops here when there is no list, since the next line dereferences it.
    ASSERT_TRUE(dvrs) << c.what << ": " << error.toStdString();
    EXPECT_EQ(*dvrs, c.expected) << c.what;
  }
}

TEST(DvrSimulatorCount, ACountThatCannotBeMadeSaysWhy) {
  const struct {
    DvrSimulatorCount count;
    const char* error;
  } cases[] = {
      {{0, QStringLiteral("DVR%n"), 1, {}, 0}, "--count must be 1 to 10000"},
      {{10001, QStringLiteral("DVR%n"), 1, {}, 0}, "--count must be 1 to 10000"},
      {{2, QStringLiteral("DVR"), 1, {}, 0}, "--name-pattern must hold %n"},
      {{2, QStringLiteral("DVR%n"), -1, {}, 0}, "--first-number must not be negative"},
      {{2, QStringLiteral("DVR%n"), 1, {}, 65535}, "the ports of --count must fit below 65536"},
      {{2, QStringLiteral("DVR%n"), 1, QStringLiteral("192.168.1.10"), 0},
       "--base-address must be a loopback"},
      {{2, QStringLiteral("DVR%n"), 1, QStringLiteral("127.255.255.254"), 0},
       "--base-address must be a loopback"},
  };
  for (const auto& c : cases) {
    QString error;
    EXPECT_FALSE(CountedDvrs(c.count, error));
    // Only the start of the message is compared, so its wording may go on after the part listed.
    EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.error))) << error.toStdString();
  }
}

TEST(DvrSimulatorCount, ADvrListensOnItsOwnLoopbackAddressOnly) {
  DvrSimulatorSettings settings;
  settings.listenAddress = QStringLiteral("127.42.7.9");
  DvrSimulator dvr(settings);
  // The port is held on 127.0.0.1, never listening there: a port the kernel chose for the DVR's
  // address alone may be one another program listens on at 127.0.0.1.
  const test::ReservedPort port;
  // A port of 0 would make listen choose a free port by itself, and the reserved one would go
  // unused.
  ASSERT_NE(port.port(), 0);
  ASSERT_TRUE(dvr.listen(port.port()));
  QTcpSocket own, other;
  own.connectToHost(QStringLiteral("127.42.7.9"), dvr.port());
  EXPECT_TRUE(own.waitForConnected(2000));
  other.connectToHost(QStringLiteral("127.0.0.1"), dvr.port());
  EXPECT_FALSE(other.waitForConnected(2000)) << "another loopback address is not its own";

  settings.listenAddress = QStringLiteral("0.0.0.0");
  DvrSimulator everywhere(settings);
  EXPECT_FALSE(everywhere.listen()) << "never beyond loopback";
}

}  // namespace
}  // namespace vistrand
