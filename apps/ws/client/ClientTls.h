#pragma once

#include <QSslConfiguration>
#include <QString>

namespace vistrand::ws {

// A workstation's side of TLS: the server verified against caFile (the
// system's CAs when empty), and this workstation's certificate and key from
// certificateFile (one PEM file holding both) when the server asks for one.
// Raises a Failure naming the file that cannot serve.
QSslConfiguration ClientTlsConfiguration(const QString& caFile, const QString& certificateFile);

}  // namespace vistrand::ws
