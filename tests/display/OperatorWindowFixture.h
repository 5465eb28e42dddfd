#pragma once

#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "components/dvrcontrol/TarsenApi.h"
#include "display/DisplayWindowBase.h"
#include "display/OperatorDisplay.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::test {

// A display window as the DVR link builds it: a widget holding the DVR
// control and the status box, whose requests go to the control. It keeps
// every request text it sent.
class OperatorTestWindow : public QWidget, public DisplayWindowBase {
 public:
  OperatorTestWindow();
  ~OperatorTestWindow() override;

  void DataStream(const DvrRequest& sData) override;
  void DeviceFormCloseStep2() override {}
  void DeviceFormCloseStep3() override {}

  QString IdParent = QStringLiteral("P1");
  QString DVRName = QStringLiteral("Lobby DVR");
  TarsenApi* TarsenAPI1 = nullptr;
  QPlainTextEdit* txtStatus = nullptr;
  std::unique_ptr<OperatorDisplay> display;
  QStringList requests;
};

// A server-mode window of DVR "DVR1" (16 cameras, one pane) after its first
// layout, at 10:25:22, so every move request's handle ends in "-37522".
class OperatorWindowFixture : public ProgramFolderFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  OperatorDisplay& ui() { return *window_->display; }
  DisplayForm& form() { return window_->display->form; }
  LayoutMembers& members() { return window_->display->members; }
  OperatorTestWindow& window() { return *window_; }
  UDTTarsenViewPane& pane(int i) { return window_->TarsenViewPaneCurrent[i]; }

  // The requests sent since the last call.
  QStringList TakeRequests();
  // The DVR confirms that the view of every live pane exists.
  void ConfirmViews();
  // Clicks a widget in the middle, or the DVR control at a pixel position.
  static void Click(QWidget* widget);
  void ClickVideo(int x, int y);
  // Lines of the main log that contain text.
  QStringList LogLinesWith(const QString& text) const;
  // Camera buttons whose back colour is green.
  QList<int> GreenCameraButtons();

  // Request texts of a pane of DVR1.
  static QString CreateViewText(int pane, int top, int left, const QString& width, const QString& height);
  static QString MoveViewText(int pane, int top, int left, int width, const QString& height);
  static QString MoveViewMinText(int pane);

 private:
  std::unique_ptr<OperatorTestWindow> window_;
};

}  // namespace vistrand::test
