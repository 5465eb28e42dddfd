#pragma once

class QAbstractSocket;

namespace vistrand {

// Switches TCP keep-alive on for a connected socket: the first probe after
// idleSeconds without traffic, then one every intervalSeconds, and the
// connection fails after `probes` unanswered ones. False (and the socket as
// it was) where the system refuses; the caller has its own silence watch.
bool EnableTcpKeepAlive(QAbstractSocket& socket, int idleSeconds, int intervalSeconds, int probes);

}  // namespace vistrand
