#pragma once

#include <sys/types.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include "eventloop/WorkerThread.h"
#include "foundation/ListeningSocket.h"

namespace vistrand::host {

// The local socket in the program folder through which `vistrand db outbox`
// reaches the running service, so that list, retry, drop and backup act on
// the service's own journal and view (its rows held in memory, its writer
// woken at once). A connection sends one request, the command's arguments as
// a JSON array of texts on one line; the answer is one JSON object,
// {"exit":N,"out":TEXT,"err":TEXT}, and the connection is closed. The work
// runs on a thread of its own with its own journal connection, one request
// at a time. The socket is the service user's only (mode 0600).
class OutboxControlServer : public QObject {
  Q_OBJECT
 public:
  explicit OutboxControlServer(QObject* parent = nullptr);
  ~OutboxControlServer() override;

  // False (logged) when it cannot listen.
  bool listen();
  QString path() const { return path_; }

 private:
  void serve(int descriptor);

  ListeningSocket server_;
  QString path_;
  bool busy_ = false;
  WorkerThread worker_{QStringLiteral("OutboxControlServer")};
  ReplyGuard<OutboxControlServer> guard_{this};  // last: answers find the server gone before the rest goes
};

// "vistrand-outbox.sock" in the program folder.
QString OutboxSocketPath();

// The client's side: sends arguments to the service (process servicePid,
// which holds the folder's lock) and writes its answer; the exit status.
int AskServiceForOutboxAction(QStringList arguments, pid_t servicePid, QTextStream& out, QTextStream& err);

}  // namespace vistrand::host
