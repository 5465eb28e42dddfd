#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "dvrprotocol/DvrElementReader.h"
#include "dvrprotocol/DvrLineBuffer.h"

class QTcpSocket;
class QTimer;

namespace vistrand {

class DvrSimulator;

// One client link of a simulated DVR: reads request lines, answers them as a
// TX8100 would, and carries the DVR's event reports once polling is enabled.
class DvrSimulatorLink : public QObject {
  Q_OBJECT

 public:
  DvrSimulatorLink(QTcpSocket* socket, DvrSimulator& dvr);
  ~DvrSimulatorLink() override;

  bool loggedIn() const { return loggedIn_; }
  const QString& user() const { return user_; }  // the login it logged in with
  bool eventPolling() const { return eventPolling_; }
  QString peer() const { return peer_; }

  // Writes one text and its LF as it stands.
  void sendLine(const QString& text);
  void sendBytes(const QByteArray& bytes);
  qint64 bytesToWrite() const;
  void drop();
  // The unending line's timer handler: its next slice (fault unendingLine).
  void sendUnendingSlice();
  static constexpr qsizetype kUnendingSliceBytes = 16 * 1024;
  static constexpr int kUnendingSliceMs = 10;

 signals:
  void ended(DvrSimulatorLink* link);

 private:
  void onReadyRead();
  void handleRequest(const QString& text);
  QString answer(const DvrElements& request);
  QString answerConnect(const DvrElements& request);
  QString answerTriggerStart(const DvrElements& request);
  bool channelUsable(const QString& text) const;
  void deliver(const QString& answer, bool thenClose);
  void finish();

  QTcpSocket* socket_;
  DvrSimulator& dvr_;
  QString peer_;
  DvrLineBuffer received_;
  bool loggedIn_ = false;
  QString user_;
  bool eventPolling_ = false;
  bool closing_ = false;
  bool ended_ = false;
  QTimer* unending_ = nullptr;
};

}  // namespace vistrand
