/*
 * Plays the workstations of a load run: it opens one local TCP connection per port, cuts the
 * incoming bytes into records and passes those that are events to a callback. The work is driven
 * by readyRead, so nothing arrives unless the owner's event loop runs, and Connect returns before
 * the connections are up; Connected tells how many are.
 */
#include "load/WorkstationEvents.h"

#include <QTcpSocket>

#include "echo-floor/RecordScanner.h"

namespace vistrand::load {

// Each connection has its own scanner, so bytes from different sockets are never mixed within a
// record.
struct WorkstationEvents::Workstation {
  QTcpSocket socket;
  floor::RecordScanner scanner;
};

WorkstationEvents::WorkstationEvents(OnEvent onEvent, QObject* parent)
    : QObject(parent), onEvent_(std::move(onEvent)) {}

WorkstationEvents::~WorkstationEvents() { Close(); }

bool WorkstationEvents::EventOf(const QByteArray& record, QString& dvrAddress, QString& eventId,
                                QString& text) {
  if (record.size() < 2) return false;
  // The first and last bytes frame the record and are cut off before splitting. Seven fields are
  // required because the text is read from index 6.
  const QList<QByteArray> fields = record.mid(1, record.size() - 2).split(floor::RecordScanner::kSeparator);
  if (fields.size() < 7 || fields[0] != "44") return false;
  eventId = QString::fromLatin1(fields[1]);
  dvrAddress = QString::fromLatin1(fields[5]);
  text = QString::fromLatin1(fields[6]);
  return true;
}

void WorkstationEvents::Connect(const std::vector<quint16>& ports) {
  for (const quint16 port : ports) {
    auto workstation = std::make_unique<Workstation>();
    // The pointer stays valid when the unique_ptr moves into the vector, since the Workstation
    // itself does not move.
    Workstation* raw = workstation.get();
    connect(&raw->socket, &QTcpSocket::readyRead, this, [this, raw] {
      const QByteArray bytes = raw->socket.readAll();
      raw->scanner.Feed(
          std::string_view(bytes.constData(), std::size_t(bytes.size())), [&](std::string_view record) {
            QString address, eventId, text;
            if (EventOf(QByteArray(record.data(), qsizetype(record.size())), address, eventId, text))
              onEvent_(address, eventId, text);
          });
    });
    raw->socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    workstations_.push_back(std::move(workstation));
  }
}

int WorkstationEvents::Connected() const {
  int connected = 0;
  for (const auto& workstation : workstations_)
    connected += workstation->socket.state() == QAbstractSocket::ConnectedState ? 1 : 0;
  return connected;
}

void WorkstationEvents::Close() {
  for (const auto& workstation : workstations_) workstation->socket.abort();
  workstations_.clear();
}

}  // namespace vistrand::load
