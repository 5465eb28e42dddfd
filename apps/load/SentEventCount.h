#pragma once

#include <QString>

namespace vistrand::load {

// The event records the service has sent its workstations, counted in its
// host event log (one "DVRSendEvent(" line each, whether or not a workstation
// was connected): how the burst counts the host events of DVRs that no
// workstation of the load tool watches. Reads on from where it stopped.
class SentEventCount {
 public:
  explicit SentEventCount(QString path) : path_(std::move(path)) {}
  // The records written since the first call (which counts none).
  qint64 Advance();

 private:
  QString path_;
  qint64 offset_ = -1;  // the end of the last whole line read
  qint64 counted_ = 0;
};

}  // namespace vistrand::load
