#pragma once

#include <QString>
#include <cstdint>

#include "components/socketserver/TlsConfiguration.h"
#include "foundation/UnauthenticatedConnections.h"

namespace vistrand {

// How the socket component serves its workstations; the host fills it.
struct SocketServerSettings {
  QString listenAddress = QStringLiteral("127.0.0.1");
  // File holding the shared secret; required to listen on any address but loopback.
  QString secretFile;
  // File naming each workstation with its own secret and role; instead of the
  // shared secret, and authentication is then required on loopback too.
  QString clientsFile;
  // TLS on the link when a certificate is given; with a CA, client certificates too.
  TlsFiles tls;
  // Longest record accepted, start and end characters included (what the token parser can take).
  std::int32_t maxRecordBytes = 32 * 1024;
  // Authenticated clients (every client when there is no secret).
  std::int32_t maxClients = 64;
  // Connections still to answer the challenge, in all and from one address,
  // apart from maxClients: silent connections cannot keep others out.
  std::int32_t maxPendingAuthentications = 16;
  std::int32_t maxPendingPerAddress = 4;
  // Unsent output a client may leave behind before it is dropped.
  std::int64_t outputCapBytes = 1024 * 1024;
  // Time a client has to authenticate after connecting.
  std::int32_t authDeadlineMs = 5000;
  // Time a TLS connection has to finish its handshake, with or without authentication:
  // a peer that never does would otherwise hold its place for ever when none is required.
  std::int32_t handshakeDeadlineMs = 5000;
  // The count shared by every listener of the process that a connection still
  // to authenticate takes a place in; null: UnauthenticatedConnections::Process().
  UnauthenticatedConnections* unauthenticated = nullptr;
};

}  // namespace vistrand
