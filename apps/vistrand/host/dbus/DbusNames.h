#pragma once

#include <QString>

namespace vistrand::host {

// Names of the D-Bus service (docs/dbus/ holds its introspection XML).
inline const QString kDbusServiceName = QStringLiteral("org.vistrand.Vistrand");
inline const QString kDbusFactoryPath = QStringLiteral("/org/vistrand/Vistrand");
inline const QString kDbusServerObjectPathPrefix = QStringLiteral("/org/vistrand/Vistrand/clsVistrand/");
inline const QString kDbusUnknownProgIdError = QStringLiteral("org.vistrand.Vistrand.Error.UnknownProgId");
inline const QString kDbusNoSuchObjectError = QStringLiteral("org.vistrand.Vistrand.Error.NoSuchObject");
inline const QString kDbusServerObjectInterface = QStringLiteral("org.vistrand.Vistrand.clsVistrand");
// Most of a peer's argument that an error text quotes.
inline constexpr qsizetype kDbusQuotedArgumentLimit = 64;
// Server objects one peer may hold at once.
inline constexpr int kDbusObjectsPerPeer = 1024;
// The path that passes Nothing where an object is expected.
inline const QString kDbusNothingPath = QStringLiteral("/");
// How long a call on a host's object may take before it counts as failed.
inline constexpr int kDbusHostCallTimeoutMs = 10000;

}  // namespace vistrand::host
