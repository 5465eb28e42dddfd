#include "client/WorkstationClient.h"

#include "components/socketserver/ChallengeAuth.h"
#include "foundation/Constants.h"

namespace vistrand::ws {
namespace {
constexpr std::int32_t kLongestReply = 16 * 1024 * 1024;
}

WorkstationClient::WorkstationClient(QByteArray secret, QByteArray name, QObject* parent)
    : QObject(parent), secret_(std::move(secret)), name_(std::move(name)), framer_(kLongestReply) {
  connect(&socket_, &QAbstractSocket::connected, this, [this] {
    if (!tls_) OnConnected();
  });
  connect(&socket_, &QSslSocket::encrypted, this, &WorkstationClient::OnConnected);
  connect(&socket_, &QIODevice::readyRead, this, &WorkstationClient::OnReadyRead);
  connect(&socket_, &QAbstractSocket::disconnected, this, [this] {
    if (state_ != State::Refused) state_ = State::Disconnected;
    emit closed();
  });
  connect(&socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
    if (state_ == State::Connecting) {
      state_ = State::Disconnected;
      emit closed();
    }
  });
}

void WorkstationClient::UseTls(const QSslConfiguration& configuration) {
  tls_ = true;
  socket_.setSslConfiguration(configuration);
}

void WorkstationClient::ConnectTo(const QHostAddress& address, quint16 port) {
  state_ = State::Connecting;
  if (tls_)
    socket_.connectToHostEncrypted(address.toString(), port);
  else
    socket_.connectToHost(address, port);
}

void WorkstationClient::Disconnect() { socket_.disconnectFromHost(); }

void WorkstationClient::StopReading() {
  reading_ = false;
  socket_.setReadBufferSize(1024);  // Qt then stops taking bytes off the connection
}

QByteArray WorkstationClient::CommandRecord(const QList<QByteArray>& fields) {
  QByteArray record(1, kRecordStart);
  record.append(fields.join(kFieldSeparator)).append(kRecordEnd);
  return record;
}

bool WorkstationClient::IsEventRecord(const QByteArray& record) {
  static const QByteArray head = QByteArray(1, kRecordStart) + "44" + kFieldSeparator;
  return record.startsWith(head) && record.count(kFieldSeparator) == 13;
}

void WorkstationClient::SendRecord(const QList<QByteArray>& fields) { SendRaw(CommandRecord(fields)); }

void WorkstationClient::SendRaw(const QByteArray& bytes) { socket_.write(bytes); }

QList<QByteArray> WorkstationClient::TakeRecords() { return std::exchange(records_, {}); }

void WorkstationClient::OnConnected() {
  // Without a secret the server asks nothing: the link is ready at once.
  state_ = secret_.isEmpty() ? State::Ready : State::Authenticating;
  if (state_ == State::Ready) emit ready();
}

void WorkstationClient::OnReadyRead() {
  if (!reading_) return;
  framer_.Feed(socket_.readAll());
  while (true) {
    const RecordFramer::Step step = framer_.Next();
    if (step.outcome != RecordFramer::Outcome::Record) break;
    const QByteArray record = step.record.toByteArray();
    if (const auto value = AuthRecordValue(record)) {
      OnAuthRecord(*value);
      continue;
    }
    records_.append(record);
    emit recordReceived(record);
  }
}

void WorkstationClient::OnAuthRecord(const QByteArray& value) {
  if (value == "OK") {
    state_ = State::Ready;
    emit ready();
  } else if (value == "NK") {
    state_ = State::Refused;
    emit refused();
  } else if (!secret_.isEmpty()) {
    QByteArray answer = ChallengeAnswer(secret_, QByteArray::fromHex(value)).toHex();
    if (!name_.isEmpty()) answer += kFieldSeparator + name_;
    SendRaw(AuthRecord(answer));
  }
}

}  // namespace vistrand::ws
