#pragma once

#include <memory>

#include "com/HostObject.h"
#include "host/HostEventLog.h"

namespace vistrand::host {

// The host's extension object: receives the event records that the server
// objects hand to the host (IDVR_Callback) and records each one.
class HostExtensionObject : public HostObject {
 public:
  explicit HostExtensionObject(std::shared_ptr<HostEventLog> log) : log_(std::move(log)) {}

  void IDVR_Callback(std::int16_t eventType, std::int16_t eventId, const QString& text,
                     std::int16_t separatorCode) override;

 private:
  std::shared_ptr<HostEventLog> log_;
};

// The fields of a framed event record (start, fields split by the separator,
// end); empty when the text is not one whole record.
QStringList EventRecordFields(const QString& text);

}  // namespace vistrand::host
