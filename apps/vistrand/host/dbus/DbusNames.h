#pragma once

#include <QString>

namespace vistrand::host {

// Names of the D-Bus service (docs/dbus/ holds its introspection XML).
inline const QString kDbusServiceName = QStringLiteral("org.vistrand.Vistrand");
inline const QString kDbusFactoryPath = QStringLiteral("/org/vistrand/Vistrand");
inline const QString kDbusServerObjectPathPrefix = QStringLiteral("/org/vistrand/Vistrand/clsVistrand/");
inline const QString kDbusUnknownProgIdError = QStringLiteral("org.vistrand.Vistrand.Error.UnknownProgId");
inline const QString kDbusNoSuchObjectError = QStringLiteral("org.vistrand.Vistrand.Error.NoSuchObject");
// The path that passes Nothing where an object is expected.
inline const QString kDbusNothingPath = QStringLiteral("/");
// How long a call on a host's object may take before it counts as failed.
inline constexpr int kDbusHostCallTimeoutMs = 10000;

}  // namespace vistrand::host
