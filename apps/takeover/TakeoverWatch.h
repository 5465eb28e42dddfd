#pragma once

#include <QtGlobal>
#include <vector>

namespace vistrand::takeover {

// When each DVR is served again after the live host went, from what the DVRs
// say at every look (how many links are logged in on each): a DVR is taken
// over once its old link is gone (none logged in) and one is logged in again.
// The takeover is the moment the last DVR is back, counted from the start
// (the kill or the signal); a DVR the old host served that never lost its
// link (the old host still closing) is not back yet. A DVR the survivor
// served already (its share) is back once it is seen logged in.
class TakeoverWatch {
 public:
  // onOldHost: for each DVR, whether the host that went served it.
  TakeoverWatch(const std::vector<bool>& onOldHost, qint64 startMs);

  // What DVR dvr showed at nowMs: loggedIn links logged in.
  void Look(int dvr, int loggedIn, qint64 nowMs);

  bool Done() const { return back_ == static_cast<int>(dvrs_.size()); }
  // From the start to the last DVR's return; -1 until every DVR is back.
  qint64 TakeoverMs() const { return Done() ? lastBackMs_ - startMs_ : -1; }
  // From the start to the first DVR's return; -1 until one is back.
  qint64 FirstBackMs() const { return firstBackMs_ < 0 ? -1 : firstBackMs_ - startMs_; }
  int BackCount() const { return back_; }
  // The most links seen logged in at one look on one DVR.
  int MostLoggedIn() const { return mostLoggedIn_; }

 private:
  struct Dvr {
    bool gone = false;
    bool back = false;
  };
  std::vector<Dvr> dvrs_;
  qint64 startMs_;
  qint64 firstBackMs_ = -1;
  qint64 lastBackMs_ = -1;
  int back_ = 0;
  int mostLoggedIn_ = 0;
};

}  // namespace vistrand::takeover
