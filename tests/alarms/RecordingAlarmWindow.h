#pragma once

#include <QStringList>
#include <vector>

#include "alarms/GenerateAlarmWindow.h"
#include "foundation/FailureTrap.h"
#include "wsprotocol/DvrEventRecord.h"

namespace vistrand::test {

// A display window as the generate-alarm queue sees it: it records the
// requests and event records sent, and can be told to fail where a window can.
class RecordingAlarmWindow : public GenerateAlarmWindow {
 public:
  void DataStream(const DvrRequest& sData) override {
    if (failRequests) Raise(QStringLiteral("Object variable not set: TarsenAPI1"));
    requests << sData.Text();
  }
  AlarmDvrIdentity AlarmDvr() const override { return identity; }
  bool DvrConnected() const override {
    if (failConnectedQuery)
      Raise(QStringLiteral("Object doesn't support this property or method: Connected"));
    return connected;
  }
  bool ClosingBegun() const override { return closing; }
  void SendEventRecord() override {
    if (failEvents) Raise(QStringLiteral("Object variable not set: oParent"));
    events.push_back(UDTDVREvent());
  }

  AlarmDvrIdentity identity{QStringLiteral("5-2-8101"),        QStringLiteral("DVR1"),
                            QStringLiteral("Lobby"),           QStringLiteral("127.0.0.1"),
                            QStringLiteral("A10020030040050"), 1};
  bool connected = true;
  bool closing = false;
  bool failEvents = false;
  bool failRequests = false;
  bool failConnectedQuery = false;
  QStringList requests;
  std::vector<DvrEventRecord> events;
};

}  // namespace vistrand::test
