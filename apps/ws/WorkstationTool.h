#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTextStream>
#include <QTimer>
#include <optional>

#include "client/WorkstationClient.h"

namespace vistrand::ws {

// What the command line asked for.
struct ToolRequest {
  QHostAddress address;
  quint16 port = 0;
  QByteArray secret;
  QByteArray name;                       // the workstation's name in the server's clients file, or empty
  std::optional<QSslConfiguration> tls;  // TLS on the link
  int waitMs = 2000;
  bool json = false;
  bool watch = false;                       // stay connected after the reply and print what comes
  int events = 0;                           // when watching: end after this many event records (0: never)
  std::optional<QList<QByteArray>> record;  // nothing: send nothing, only watch
};

// vistrand-ws at work: connects and authenticates, sends the record, prints
// every record that arrives, and ends with the reply (or, watching, when the
// link ends or enough events came). Exit codes: 0 OK, 1 no link, 3 NK, 4 no reply.
class WorkstationTool : public QObject {
  Q_OBJECT

 public:
  static constexpr int kExitOk = 0;
  static constexpr int kExitNoLink = 1;
  static constexpr int kExitUsage = 2;
  static constexpr int kExitRefused = 3;
  static constexpr int kExitNoReply = 4;

  WorkstationTool(ToolRequest request, QTextStream& out, QTextStream& err);
  // Starts the work; finished(exitCode) follows from the event loop.
  void Start();

 signals:
  void finished(int exitCode);

 private:
  void OnReady();
  void OnRecord(const QByteArray& record);
  void Finish(int exitCode);

  ToolRequest request_;
  QTextStream& out_;
  QTextStream& err_;
  WorkstationClient client_;
  QTimer deadline_;
  int eventsSeen_ = 0;
  bool replied_ = false;
  bool finished_ = false;
};

}  // namespace vistrand::ws
