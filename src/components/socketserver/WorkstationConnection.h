#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <optional>

#include "components/socketserver/WorkstationClients.h"
#include "components/socketserver/WorkstationSocket.h"
#include "foundation/UnauthenticatedConnections.h"
#include "wsprotocol/RecordFramer.h"

namespace vistrand {

// One workstation connected to the socket component.
struct WorkstationConnection {
  WorkstationConnection(std::int16_t clientIndex, WorkstationLink* clientSocket,
                        std::int32_t firstRecordLimit)
      : index(clientIndex), socket(clientSocket), framer(firstRecordLimit) {}

  std::int16_t index = 0;
  QPointer<WorkstationLink> socket;
  QString address;  // peer address, the key of the failure count
  QString peer;     // address:port, for log lines
  RecordFramer framer;
  QByteArray nonce;                     // challenge sent and not yet answered
  UnauthenticatedSlot unauthenticated;  // held until the answer is right
  // Who authenticated: a name of the clients file (its role then limits the
  // commands), or "shared secret" / "none" without a clients file.
  QString identity;
  std::optional<WorkstationRole> role;
  std::int32_t auditCode = -1;  // the audited command being handed over, awaiting its reply
  QString auditOutcome;
  qint64 connectedMs = 0;
  bool authenticated = false;
  bool delivering = false;  // its records are being handed to the server object
  bool readPaused = false;  // bytes came while a Callback ran an event loop of its own
  bool peerGone = false;    // the peer closed while its records were being handed over
  bool closed = false;
};

}  // namespace vistrand
