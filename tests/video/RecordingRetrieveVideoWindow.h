#pragma once

#include <QString>
#include <vector>

#include "foundation/FailureTrap.h"
#include "video/RetrieveVideoWindow.h"

namespace vistrand::test {

// A display window as the retrieve-video queue sees it: a grant holds the DVR
// as the server object's does, and is recorded; it can be told to fail.
class RecordingRetrieveVideoWindow : public RetrieveVideoWindow {
 public:
  struct Grant {
    std::int16_t reply;  // 45 recorded video, 51 video list, as the server answers
    std::int16_t iIndex;
    RetrieveVideoSlot request;
  };
  QString QueueWindowID() const override { return QStringLiteral("2-3-8101"); }
  bool VideoRequestGranted() const override { return free; }
  void SetVideoRequestGranted(bool value) override { free = value; }
  bool RetrieveVideoTimerRearms() const override { return serverWindow && !closing; }
  void GrantRecordedVideo(std::int16_t iIndex, const RetrieveVideoSlot& request) override {
    Record(45, iIndex, request);
  }
  void GrantVideoList(std::int16_t iIndex, const RetrieveVideoSlot& request) override {
    Record(51, iIndex, request);
  }
  QStringList GrantedBeginTimes() const {
    QStringList times;
    for (const Grant& grant : grants) times << grant.request.BeginTime;
    return times;
  }

  bool free = true;
  bool serverWindow = true;
  bool closing = false;
  bool failGrants = false;
  std::vector<Grant> grants;

 private:
  void Record(std::int16_t reply, std::int16_t iIndex, const RetrieveVideoSlot& request) {
    if (failGrants) Raise(QStringLiteral("Object variable not set: oSocket"));
    grants.push_back({reply, iIndex, request});
    free = false;
  }
};

}  // namespace vistrand::test
