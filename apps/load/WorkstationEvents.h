#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QTcpSocket;

namespace vistrand::load {

// One workstation on each DVR's workstation port that takes the event records
// the service broadcasts and hands on the fields that name an event.
class WorkstationEvents : public QObject {
  Q_OBJECT

 public:
  // DVR address, host event number and event text of one event record.
  using OnEvent = std::function<void(const QString& dvrAddress, const QString& eventId, const QString& text)>;

  explicit WorkstationEvents(OnEvent onEvent, QObject* parent = nullptr);
  ~WorkstationEvents() override;

  void Connect(const std::vector<quint16>& ports);
  int Connected() const;
  void Close();

  // The address, event number and text of an event record ("44", EventID,
  // DataTime, Address, DVRName, DVRIP, Text, ...), or false for any other record.
  static bool EventOf(const QByteArray& record, QString& dvrAddress, QString& eventId, QString& text);

 private:
  struct Workstation;
  OnEvent onEvent_;
  std::vector<std::unique_ptr<Workstation>> workstations_;
};

}  // namespace vistrand::load
