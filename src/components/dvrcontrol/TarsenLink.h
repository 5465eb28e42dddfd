#pragma once

#include <QAbstractSocket>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include "components/dvrcontrol/DvrElements.h"
#include "components/dvrcontrol/DvrLineBuffer.h"

class QTcpSocket;

namespace vistrand {

// The control's TCP link to one DVR: one request text per line out, one
// response or event text per line in (docs/dvr-protocol.md). It answers by
// itself what the DVR cannot: a failed or stalled Connect, a request without
// a link, a link that drops; and it restores a lost link with backoff.
class TarsenLink : public QObject {
  Q_OBJECT

 public:
  // Requests that may wait for their answers at once; more is a caller gone wild.
  static constexpr qsizetype kMaximumPending = 1024;

  explicit TarsenLink(QObject* parent = nullptr);
  ~TarsenLink() override;

  // Carries one request (never a view request) to the DVR, or answers it
  // when no link can. Connect opens the link to its ADDRESS and PORT.
  void send(const QString& text, const DvrElements& request);

  void setResponseTimeoutMs(int milliseconds);
  int responseTimeoutMs() const { return timeoutMs_; }
  void setReconnectDelaysMs(int initialMs, int maximumMs);
  int reconnectDelayMs() const { return backoffMs_; }
  void setMaximumLineBytes(qsizetype bytes) { received_.setMaximumLineBytes(bytes); }

  void onResponseTimeout();
  void onReconnectTick();

  bool isOpen() const;
  bool isRestoring() const { return restoring_; }

 signals:
  // Every text for the control: the DVR's own and the answers the link gives itself.
  void response(const QString& text);

 private:
  struct Pending {
    DvrElements request;
    QString text;
    QString upperName;
    qint64 deadline = 0;
    bool written = false;
    bool restoreAttempt = false;  // the Connect that a restore attempt resends
  };

  void sendConnect(const QString& text, const DvrElements& request);
  void openSocket();
  void discardSocket();
  void enqueue(const QString& text, const DvrElements& request, bool restoreAttempt);
  void writePending(Pending& pending);
  void armTimeout();
  void onConnected();
  void onReadyRead();
  void onSocketEnded(QAbstractSocket::SocketError error);
  void handleText(const QString& text);
  bool settle(const QString& upperName, const QString& message);  // true when our Close was answered
  void takeDown(const QString& reason, const QString& connectMessage);
  void beginRestore();
  void stopRestoring();
  void scheduleNextAttempt();
  void answerWithoutLink(const QList<Pending>& pending, const QString& connectMessage);
  QString serverClosedText() const;
  QString linkName() const;
  QString linkHead() const;  // "TarsenAPI, Link(address:port) ", the head of its log lines
  void logLinkError(const QString& what) const;

  QTcpSocket* socket_ = nullptr;
  quint64 generation_ = 0;  // changes whenever the socket is replaced or dropped
  QString host_;
  quint16 port_ = 0;
  QString lastConnectText_;
  DvrElements lastConnect_;
  QList<Pending> pending_;
  DvrLineBuffer received_;
  bool linkUp_ = false;     // the TCP connection is established
  bool loggedIn_ = false;   // the DVR accepted the log-in on this link
  bool closing_ = false;    // our Close is on its way; the link ends as asked
  bool dvrClosed_ = false;  // the DVR said SERVER CLOSED by itself
  bool restoring_ = false;
  int restoreAttempts_ = 0;
  int timeoutMs_;
  int initialBackoffMs_;
  int maximumBackoffMs_;
  int backoffMs_;
  QTimer timeoutTimer_;
  QTimer reconnectTimer_;
};

}  // namespace vistrand
