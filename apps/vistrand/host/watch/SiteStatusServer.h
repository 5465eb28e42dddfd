#pragma once

#include <QObject>
#include <QString>

#include "foundation/ListeningSocket.h"

namespace vistrand::host {

// The local socket in the program folder that `vistrand status` reads: each
// connection gets the status document as one JSON line and is closed. The
// socket is the service user's only (mode 0600).
class SiteStatusServer : public QObject {
  Q_OBJECT
 public:
  explicit SiteStatusServer(QObject* parent = nullptr);
  ~SiteStatusServer() override;

  // Listens on StatusSocketPath(); false (logged) when it cannot, for example
  // while another running service holds the socket of the same program folder.
  bool listen();
  QString path() const { return path_; }

 private:
  void serve(int descriptor);

  ListeningSocket server_{QStringLiteral("status socket")};
  int readers_ = 0;
  QString path_;
};

// "vistrand-status.sock" in the program folder.
QString StatusSocketPath();

}  // namespace vistrand::host
