#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

namespace vistrand::host {

// One call that the system made on a host object, as the host records it.
struct HostEvent {
  QDateTime when;
  QString object;  // "extension", or "callback " + the server object's ID
  QString call;    // the member called: IDVR_Callback, CallbackTarsen
  std::vector<std::pair<QString, QVariant>> arguments;
  QStringList fields;  // the fields of an event record the call carried, if any

  QString argumentText(const QString& name) const {
    for (const auto& [key, value] : arguments)
      if (key == name) return value.toString();
    return {};
  }
};

}  // namespace vistrand::host
