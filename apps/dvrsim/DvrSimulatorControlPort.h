#pragma once

#include <QObject>

class QTcpServer;
class QTcpSocket;

namespace vistrand {

class DvrSimulatorGroup;

// Takes simulator commands on 127.0.0.1: one command per line, one reply
// line per command.
class DvrSimulatorControlPort : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaximumConnections = 8;
  static constexpr qsizetype kMaximumLineBytes = 64 * 1024;

  explicit DvrSimulatorControlPort(DvrSimulatorGroup& group, QObject* parent = nullptr);

  bool listen(quint16 port);
  quint16 port() const;

 private:
  void onNewConnection();
  void serve(QTcpSocket* socket);

  DvrSimulatorGroup& group_;
  QTcpServer* server_;
  int connections_ = 0;
};

}  // namespace vistrand
