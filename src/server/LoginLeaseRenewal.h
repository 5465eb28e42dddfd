#pragma once

#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

namespace vistrand {

class frmDisplayTemplate;

// Renews, every lease period, the lease on the DVR login that a server
// object's display window holds, so that the pool keeps it for this holder
// and hands it to another only after the holder is gone for three periods.
// One statement per renewal, run on the event loop.
class LoginLeaseRenewal {
 public:
  using WindowLookup = std::function<std::shared_ptr<frmDisplayTemplate>()>;
  explicit LoginLeaseRenewal(WindowLookup window);

  // Starts renewing every periodSeconds; serverId names the server object in the log.
  void Start(const QString& serverId, std::int32_t periodSeconds);
  void Stop();
  bool IsActive() const { return timer_.isActive(); }

  // The timer's handler, callable directly: renews the lease on the window's
  // login while it holds one. A lease found lost is logged once and the
  // login counted as given back, so it is neither renewed nor released again.
  void TimerLeaseRenewal();

 private:
  WindowLookup window_;
  QString serverId_;
  QTimer timer_;
};

}  // namespace vistrand
