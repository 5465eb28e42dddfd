#pragma once

#include <QTcpServer>

namespace vistrand {

// The workstations' listening socket: hands each accepted connection on as its
// descriptor, for a WorkstationSocket, instead of making a QTcpSocket of it.
class WorkstationListener : public QTcpServer {
  Q_OBJECT

 public:
  using QTcpServer::QTcpServer;

 signals:
  void accepted(int descriptor);

 protected:
  void incomingConnection(qintptr descriptor) override { emit accepted(int(descriptor)); }
};

}  // namespace vistrand
