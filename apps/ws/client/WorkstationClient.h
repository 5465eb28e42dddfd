#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QSslSocket>

#include "wsprotocol/RecordFramer.h"

namespace vistrand::ws {

// A workstation's end of the link to a server object: connects, answers the
// challenge when the server asks for one, sends command records and collects
// the records that come back (replies and events).
class WorkstationClient : public QObject {
  Q_OBJECT

 public:
  enum class State { Disconnected, Connecting, Authenticating, Ready, Refused };

  // name: the workstation's name in the server's clients file; its answer then carries it.
  explicit WorkstationClient(QByteArray secret = {}, QByteArray name = {}, QObject* parent = nullptr);

  // TLS on the link from the next ConnectTo: the server verified with configuration's CA certificates.
  void UseTls(const QSslConfiguration& configuration);
  void ConnectTo(const QHostAddress& address, quint16 port);
  void Disconnect();
  // Leaves everything that arrives unread from now on (a workstation that hangs).
  void StopReading();

  // Start, fields joined by the separator, end.
  static QByteArray CommandRecord(const QList<QByteArray>& fields);
  // An event record (code 44 and its thirteen fields), which every client of
  // the server object gets, rather than a reply addressed to this one.
  static bool IsEventRecord(const QByteArray& record);
  void SendRecord(const QList<QByteArray>& fields);
  void SendRaw(const QByteArray& bytes);

  State state() const { return state_; }
  bool IsReady() const { return state_ == State::Ready; }
  bool IsConnected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  // Records received so far (start and end included), oldest first; taking empties the list.
  QList<QByteArray> TakeRecords();
  qsizetype RecordCount() const { return records_.size(); }
  QSslSocket& socket() { return socket_; }

 signals:
  void ready();
  void recordReceived(const QByteArray& record);
  void refused();
  void closed();

 private:
  void OnConnected();
  void OnReadyRead();
  void OnAuthRecord(const QByteArray& value);

  QByteArray secret_;
  QByteArray name_;
  QSslSocket socket_;
  bool tls_ = false;
  RecordFramer framer_;
  QList<QByteArray> records_;
  State state_ = State::Disconnected;
  bool reading_ = true;
};

}  // namespace vistrand::ws
