#pragma once

#include <QString>
#include <memory>

#include "dvr/DisplayWindowFixture.h"
#include "dvrsim/DvrSimulator.h"

namespace vistrand::test {

// A server-mode display window with its real DVR control, talking over TCP on
// 127.0.0.1 to a simulated TX8100 that knows the window's login. The monotonic
// clock is the test's, so that time-outs are driven by hand.
class DvrLinkFixture : public DisplayWindowFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the event loop and the parse timer's handler until done() holds (at most 5 s).
  template <typename Done>
  bool Pump(Done done) {
    for (PumpStart(); !PumpExpired();) {
      PumpOnce();
      if (done()) return true;
    }
    return false;
  }
  bool Requested(const QString& start) const;
  int RequestCount(const QString& start) const;
  // Connected, logged in and event polling asked for.
  bool ConnectedAndPolling();
  // Lets the control's response time-out pass, so that an unanswered request is settled.
  void PassResponseTimeout();

  qint64 now = 1'000'000;
  std::unique_ptr<DvrSimulator> dvr;

 private:
  void PumpStart();
  bool PumpExpired() const;
  void PumpOnce();
  qint64 pumpStarted_ = 0;
};

}  // namespace vistrand::test
