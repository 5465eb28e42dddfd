#pragma once

#include <QAbstractSocket>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include "dvrprotocol/DvrElement.h"
#include "dvrprotocol/DvrLineBuffer.h"
#include "eventloop/SharedTimer.h"
#include "foundation/LimitedLog.h"

class QTcpSocket;

namespace vistrand {

// The control's TCP link to one DVR: one request text per line out, one
// response or event text per line in (docs/dvr-protocol.md). It answers by
// itself what the DVR cannot: a failed or stalled Connect, a request without
// a link, a link that drops or falls silent. It reports a lost link and
// leaves the reconnecting to the window's one reconnect policy.
class TarsenLink : public QObject {
  Q_OBJECT

 public:
  // Requests that may wait for their answers at once; more is a caller gone wild.
  static constexpr qsizetype kMaximumPending = 1024;
  // A logged-in link that carried nothing for this many keep-alive periods is probed.
  static constexpr int kSilentPeriods = 3;
  // How soon an overdue request is looked at again while the kernel holds news of its link.
  static constexpr int kCatchUpMs = 10;
  // What one pass of the event loop takes from the DVR at most, and what waits
  // read from the kernel at most: a DVR that floods is read in slices between
  // the loop's other work, and beyond that waits in the kernel and at the DVR.
  static constexpr qint64 kReadSliceBytes = 16 * 1024;
  static constexpr qint64 kReadBufferBytes = 256 * 1024;

  explicit TarsenLink(QObject* parent = nullptr);
  ~TarsenLink() override;

  // Carries one request (never a view request) to the DVR, or answers it
  // when no link can. Connect opens the link to its ADDRESS and PORT.
  void send(const QString& text, const DvrElements& request);

  // Ends the link at once, without a Close and without waiting for anything
  // (the session may no longer be ours: our lease on its login is lost): the
  // window hears of it as of a link lost, after the texts the link had read
  // already. reason goes to the main log.
  void Drop(const QString& reason);

  void setResponseTimeoutMs(int milliseconds);
  int responseTimeoutMs() const { return timeoutMs_; }
  // The DVR's keep-alive period: after kSilentPeriods of them without a byte
  // from the DVR the link sends a probe, and TCP keep-alive starts probing too.
  void setKeepAlivePeriodMs(int milliseconds);
  int keepAlivePeriodMs() const { return keepAliveMs_; }
  void setMaximumLineBytes(qsizetype bytes) { received_.setMaximumLineBytes(bytes); }

  // Timer handlers, callable directly.
  void onResponseTimeout();
  void onSilenceCheck();
  // Writes the summaries of the lines held back that are due (the window's tick calls it).
  void WriteHeldBackLines();
  // Writes every summary held back, due or not (the window goes).
  void WriteAllHeldBackLines();

  bool isOpen() const;
  bool isLoggedIn() const { return loggedIn_; }
  bool probing() const;  // a probe waits for its answer
  // Paused, the link takes nothing more from the DVR (its window's ring is
  // full enough): what the DVR sends waits in the socket, then at the DVR.
  void SetIntakePaused(bool paused);
  bool IntakePaused() const { return intakePaused_; }

 signals:
  // Every text for the control: the DVR's own and the answers the link gives
  // itself, with its elements as the link read them (none when it is no run of elements).
  void response(const QString& text, const DvrElements& elements);

 private:
  struct Pending {
    DvrElements request;
    QString text;
    QString upperName;
    qint64 deadline = 0;
    bool written = false;
    bool probe = false;  // the link's own request: its answer stays inside the link
  };
  enum class Settled { Nothing, Answer, ProbeAnswer, CloseAnswer };

  void sendConnect(const QString& text, const DvrElements& request);
  void sendProbe(qint64 silentMs);
  void openSocket();
  void discardSocket();
  void enqueue(const QString& text, const DvrElements& request, bool probe = false);
  void writePending(Pending& pending);
  void WriteLine(const QByteArray& line);
  void armTimeout();
  void armSilenceCheck(qint64 inMs);
  void onConnected();
  void onReadyRead();
  void onSocketEnded(QAbstractSocket::SocketError error);
  void handleText(const QString& text);
  // Hands on every text of what the socket already read, paused or not; false
  // when a handler ended the link meanwhile.
  bool TakeWhatWasRead();
  Settled settle(const QString& upperName, const QString& message);
  // Ends the link; reason goes to the main log, as a limited line of that kind when limitedKind is given.
  void takeDown(const QString& reason, const QString& connectMessage, const QString& limitedKind = {});
  void answerWithoutLink(const QList<Pending>& pending, const QString& connectMessage);
  void EmitOwnAnswer(const DvrElements& elements);  // one answer of the link's own
  // The kernel holds what the loop has not yet taken: the connection made, or bytes from the DVR.
  bool KernelHoldsNews() const;
  DvrElements ServerClosedAnswer() const;
  QString linkName() const;
  QString linkHead() const;  // "TarsenAPI, Link(address:port) ", the head of its log lines
  void logLinkError(const QString& what) const;
  // A line the DVR caused: the first of its kind, then one a minute with the number held back.
  void LogLimited(const QString& kind, const QString& what);
  qint64 silenceLimitMs() const { return static_cast<qint64>(keepAliveMs_) * kSilentPeriods; }

  QTcpSocket* socket_ = nullptr;
  quint64 generation_ = 0;  // changes whenever the socket is replaced or dropped
  QString host_;
  quint16 port_ = 0;
  DvrElements lastConnect_;
  QString pollingCommand_ = QStringLiteral("Disable");  // what the window last asked of event polling
  QList<Pending> pending_;
  DvrLineBuffer received_;
  bool linkUp_ = false;     // the TCP connection is established
  bool loggedIn_ = false;   // the DVR accepted the log-in on this link
  bool closing_ = false;    // our Close is on its way; the link ends as asked
  qint64 lastHeardMs_ = 0;  // monotonic time of the last bytes from the DVR
  int timeoutMs_;
  int keepAliveMs_;
  QTimer timeoutTimer_;
  QTimer silenceTimer_;
  QTimer intake_;  // the next slice of what the DVR sent, at the next pass of the loop
  bool intakePaused_ = false;
  bool draining_ = false;  // the socket ended: its last bytes are read, paused or not
  LimitedLog dvrLines_;
  SharedTimer heldBackLines_{10000};
};

}  // namespace vistrand
