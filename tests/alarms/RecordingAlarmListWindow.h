#pragma once

#include <QString>
#include <vector>

#include "alarms/AlarmListWindow.h"
#include "foundation/FailureTrap.h"

namespace vistrand::test {

// A display window as the alarm-list queue sees it: a grant holds the DVR as
// the server object's does, and is recorded; it can be told to fail.
class RecordingAlarmListWindow : public AlarmListWindow {
 public:
  struct Grant {
    std::int16_t iIndex;
    AlarmListSlot request;
  };
  QString QueueWindowID() const override { return QStringLiteral("2-3-8101"); }
  bool VideoRequestGranted() const override { return free; }
  void GrantAlarmList(std::int16_t iIndex, const AlarmListSlot& request) override {
    if (failGrants) Raise(QStringLiteral("Object variable not set: oParent"));
    grants.push_back({iIndex, request});
    free = false;
  }
  // The holder is done.
  void Release() { free = true; }
  // The begin times granted, in order.
  QStringList GrantedBeginTimes() const {
    QStringList times;
    for (const Grant& grant : grants) times << grant.request.BeginTime;
    return times;
  }

  bool free = true;
  bool failGrants = false;
  std::vector<Grant> grants;
};

}  // namespace vistrand::test
