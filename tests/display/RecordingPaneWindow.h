#pragma once

#include <QStringList>

#include "display/DisplayWindowBase.h"

namespace vistrand::test {

// A display window for the pane table alone: it keeps every request text and
// counts the closing steps that the pane operations advance.
class RecordingPaneWindow : public DisplayWindowBase {
 public:
  RecordingPaneWindow() {
    ID = QStringLiteral("2-3-900");
    TotalPanes = 1;
    sLogicalName = QStringLiteral("DVR1");
    sLogicalNameOrg = QStringLiteral("DVR1");
    sConnectedVS = QStringLiteral("DVR1");
    for (int i = 0; i < ViewPaneTable::kViews; ++i) {
      TarsenViewPaneCurrent[i].ViewName = QStringLiteral("DVR1-VIEW-") + QString::number(i);
      TarsenViewPaneCurrent[i].blnEndLiveStream = true;
    }
  }

  void DataStream(const DvrRequest& sData) override { requests << sData.Text(); }
  void DeviceFormCloseStep2() override { ++step2; }
  void DeviceFormCloseStep3() override { ++step3; }

  QStringList requests;
  int step2 = 0;
  int step3 = 0;
};

}  // namespace vistrand::test
