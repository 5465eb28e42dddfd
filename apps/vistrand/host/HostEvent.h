#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

namespace vistrand::host {

// The object of the event records sent to the workstations.
inline const QString kWorkstationsObject = QStringLiteral("workstations");

// One call that the system made on a host object, as the host records it.
struct HostEvent {
  QDateTime when;
  QString object;  // "extension", "callback" or "workstations"
  QString call;    // the member called: IDVR_Callback, CallbackTarsen
  std::vector<std::pair<QString, QVariant>> arguments;
  QStringList fields;  // the fields of an event record the call carried, if any
  QString dvr;         // the server object's ID; empty when no server object made the call

  // What the line names: the object, then the DVR ("callback 1-0-9001").
  QString subject() const { return dvr.isEmpty() ? object : object + u' ' + dvr; }
  QString argumentText(const QString& name) const {
    for (const auto& [key, value] : arguments)
      if (key == name) return value.toString();
    return {};
  }
};

}  // namespace vistrand::host
