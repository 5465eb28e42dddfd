#pragma once

#include <QDBusConnection>
#include <QString>

namespace vistrand::test {

// A connection of its own to the session bus that the test run starts
// (DBUS_SESSION_BUS_ADDRESS). Not connected when there is no bus.
QDBusConnection ConnectToSessionBus(const QString& name);
// Why D-Bus tests cannot run here, or empty when they can. In CI (CI=true)
// a missing bus is a failure rather than a reason to skip.
QString SessionBusMissing();

}  // namespace vistrand::test

#define VISTRAND_REQUIRE_SESSION_BUS()                                                           \
  do {                                                                                           \
    const QString missing = ::vistrand::test::SessionBusMissing();                               \
    if (!missing.isEmpty()) {                                                                    \
      if (qEnvironmentVariable("CI") == QStringLiteral("true")) FAIL() << missing.toStdString(); \
      GTEST_SKIP() << missing.toStdString();                                                     \
    }                                                                                            \
  } while (false)
