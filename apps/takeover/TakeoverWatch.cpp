/*
 * Follows each DVR from losing its old link to its next log-in, and keeps the times of the first
 * and last return.
 */
#include "takeover/TakeoverWatch.h"

#include <algorithm>

namespace vistrand::takeover {

TakeoverWatch::TakeoverWatch(const std::vector<bool>& onOldHost, qint64 startMs)
    : dvrs_(onOldHost.size()), startMs_(startMs) {
  for (std::size_t i = 0; i < onOldHost.size(); ++i) dvrs_[i].gone = !onOldHost[i];
}

void TakeoverWatch::Look(int dvr, int loggedIn, qint64 nowMs) {
  // Taken before the range check, so a look with an unknown DVR number still counts here.
  mostLoggedIn_ = std::max(mostLoggedIn_, loggedIn);
  if (dvr < 0 || dvr >= static_cast<int>(dvrs_.size())) return;
  Dvr& state = dvrs_[static_cast<std::size_t>(dvr)];
  // A return counts once; later drops leave back_ and the times alone.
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
