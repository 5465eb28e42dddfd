#pragma once

#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <cstdint>

#include "dvrprotocol/DvrLineBuffer.h"

namespace vistrand::host {

// `vistrand check --connect`: logs in to one DVR once, as its server object
// would (the Connect request on the live port, under the logical name
// Vistrand-<index>), closes the session again, and tells apart what can
// stop it: nothing listening ("connection refused"), nothing answering ("no
// answer"), a DVR that does not know the name, a refused log-in.
class DvrLoginProbe : public QObject {
  Q_OBJECT
 public:
  enum class Outcome { LoggedIn, ConnectionRefused, NoAnswer, UnknownName, LogInRefused, Other };

  struct Target {
    QString address;
    std::uint16_t port = 0;
    QString logicalName;
    QString user;
    QString password;  // wiped once the request is written
  };

  explicit DvrLoginProbe(QObject* parent = nullptr);
  ~DvrLoginProbe() override;

  void start(Target target, int timeoutMs);
  // The time-out's handler.
  void onTimeout();

 signals:
  void finished(vistrand::host::DvrLoginProbe::Outcome outcome, const QString& detail);

 private:
  void onConnected();
  void onReadyRead();
  void report(Outcome outcome, const QString& detail);

  QTcpSocket socket_;
  QTimer timeout_;
  DvrLineBuffer lines_{64 * 1024};
  Target target_;
  int timeoutMs_ = 0;
  bool connected_ = false;
  bool reported_ = false;
};

}  // namespace vistrand::host
