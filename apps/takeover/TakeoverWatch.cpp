#include "takeover/TakeoverWatch.h"

#include <algorithm>

namespace vistrand::takeover {

TakeoverWatch::TakeoverWatch(int dvrs, qint64 startMs)
    : dvrs_(static_cast<std::size_t>(dvrs)), startMs_(startMs) {}

void TakeoverWatch::Look(int dvr, int loggedIn, qint64 nowMs) {
  mostLoggedIn_ = std::max(mostLoggedIn_, loggedIn);
  if (dvr < 0 || dvr >= static_cast<int>(dvrs_.size())) return;
  Dvr& state = dvrs_[static_cast<std::size_t>(dvr)];
  if (state.back) return;
  if (loggedIn == 0) {
    state.gone = true;
    return;
  }
  if (!state.gone) return;
  state.back = true;
  ++back_;
  if (firstBackMs_ < 0) firstBackMs_ = nowMs;
  lastBackMs_ = nowMs;
}

}  // namespace vistrand::takeover
