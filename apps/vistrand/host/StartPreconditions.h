#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace vistrand::host {

// What must hold before `vistrand run` contacts any DVR, as `run` refuses it
// and as `vistrand check` reports it.

// Why the key file cannot serve (missing, unreadable, holding no key), naming
// the file; nothing when it holds a key.
std::optional<QString> KeyFileFault(const QString& path);

// Why the host database's schema is not this program's (an older version
// names vistrand db upgrade); nothing when it is, and nothing when the
// database cannot be opened now: the server objects report that themselves.
std::optional<QString> SchemaFault(const QString& connectionString);

// Why nothing can listen on address:port for the workstations (the port in
// use, an address this machine does not have); nothing when a trial listen
// succeeded. The trial socket is closed again at once.
// Why the workstations' clients file cannot serve (unreadable, readable by
// others, a faulty line, workstations named by certificate without a TLS CA
// file to verify them), naming the file and never a secret; nothing when it
// can, or when path is empty.
std::optional<QString> ClientsFileFault(const QString& path, const QString& tlsCaFile);

// Why the workstations' TLS files cannot serve (a certificate, key or CA
// file unreadable or holding none, a key others may read); nothing when TLS
// is off or can serve.
std::optional<QString> WorkstationTlsFault(const QString& certificateFile, const QString& keyFile,
                                           const QString& caFile);

std::optional<QString> ListenFault(const QString& address, std::uint16_t port);

}  // namespace vistrand::host
