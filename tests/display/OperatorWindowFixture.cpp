/*
 * Builds the window that the operator tests act on, drives it and reads back what it did. SetUp
 * fixes the clock, fills in the window's identity and runs the first layout. From then on requests
 * pass through DataStream, which records them on their way to the control. Tests compare the
 * recorded texts with those the text helpers build.
 */
#include "display/OperatorWindowFixture.h"

#include <QPushButton>
#include <QTest>

#include "display/ButtonColors.h"
#include "foundation/Clock.h"
#include "foundation/LogSwitches.h"

namespace vistrand::test {

OperatorTestWindow::OperatorTestWindow() {
  TarsenAPI1 = new TarsenApi(this);
  txtStatus = new QPlainTextEdit(this);
  // Created last, because it is handed references to the control and the status box made above.
  display = std::make_unique<OperatorDisplay>(
      DisplayWindowParts{*this, *this, *TarsenAPI1, *txtStatus, IdParent, DVRName});
}

// Destroys the display while the other members still exist. By declaration order alone, requests
// would be gone before it.
OperatorTestWindow::~OperatorTestWindow() { display.reset(); }

void OperatorTestWindow::DataStream(const DvrRequest& sData) {
  // Recorded before the control sees it, so the list keeps the sending order even if handling one
  // request sends another.
  requests << sData.Text();
  TarsenAPI1->Request(sData.Text());
}

void OperatorWindowFixture::SetUp() {
  ProgramFolderFixture::SetUp();
  Switches().DebugFlags = kDebugFlagAllLevels;
  // 10:25:22 is 36000 + 1500 + 22 = 37522 seconds after midnight, the number in the handles below.
  SetLocalClock([] { return QDateTime(QDate(2026, 3, 2), QTime(10, 25, 22)); });
  window_ = std::make_unique<OperatorTestWindow>();
  window_->ID = QStringLiteral("7");
  window_->DVRIP = QStringLiteral("127.0.0.1");
  window_->sLogicalName = window_->sLogicalNameOrg = QStringLiteral("DVR1");
  window_->TotalPanes = 1;
  window_->TotalCameras = 16;
  // The layout comes after the fields above are filled. If it fails, the test body is not run.
  ASSERT_TRUE(ui().layout.UISetup());
}

void OperatorWindowFixture::TearDown() {
  window_.reset();
  ProgramFolderFixture::TearDown();
}

QStringList OperatorWindowFixture::TakeRequests() { return std::exchange(window_->requests, {}); }

void OperatorWindowFixture::ConfirmViews() {
  for (int i = 0; i < ViewPaneTable::kLivePanes; ++i)
    window_->TarsenViewPaneCurrent.UpdateTarsenViewPaneViewCreated(pane(i).ViewName, true);
}

void OperatorWindowFixture::Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

void OperatorWindowFixture::ClickVideo(int x, int y) {
  QTest::mouseClick(window_->TarsenAPI1, Qt::LeftButton, {}, QPoint(x, y));
}

QStringList OperatorWindowFixture::LogLinesWith(const QString& text) const {
  QStringList lines;
  for (const QString& line : mainLogLines())
    if (line.contains(text)) lines << line;
  return lines;
}

QList<int> OperatorWindowFixture::GreenCameraButtons() {
  QList<int> green;
  // The loaded check comes first, so the colour is read only from buttons that are loaded.
  for (int i = 0; i < static_cast<int>(form().cmdCamera.size()); ++i)
    if (form().CameraButtonLoaded(i) &&
        ButtonColors::BackColor(form().CameraButton(i)) == ButtonColors::Green())
      green << i;
  return green;
}

QString OperatorWindowFixture::CreateViewText(int pane, int top, int left, const QString& width,
                                              const QString& height) {
  // Width and height are texts because a CreateView can carry a fraction, such as
  // 213.333333333333.
  return QStringLiteral(
             "<REQUEST>CreateView</REQUEST><VIEW>DVR1-VIEW-%1</VIEW><TOP>%2</TOP><LEFT>%3</LEFT><WIDTH>%4</"
             "WIDTH>"
             "<HEIGHT>%5</HEIGHT><RESOLUTION>1CIF</RESOLUTION>")
      .arg(pane)
      .arg(top)
      .arg(left)
      .arg(width, height);
}

QString OperatorWindowFixture::MoveViewText(int pane, int top, int left, int width, const QString& height) {
  // One arg(pane) fills both places of %1, the view name and the handle.
  return QStringLiteral(
             "<REQUEST>MoveView</REQUEST><VIEW>DVR1-VIEW-%1</VIEW><HANDLE>DVR1-VIEW-%1-37522</"
             "HANDLE><TOP>%2</TOP>"
             "<LEFT>%3</LEFT><WIDTH>%4</WIDTH><HEIGHT>%5</HEIGHT>")
      .arg(pane)
      .arg(top)
      .arg(left)
      .arg(width)
      .arg(height);
}

QString OperatorWindowFixture::MoveViewMinText(int pane) {
  // Here LEFT precedes TOP and HEIGHT precedes WIDTH, unlike in MoveViewText. The order matters
  // where whole texts are compared.
  return QStringLiteral(
             "<REQUEST>MoveView</REQUEST><VIEW>DVR1-VIEW-%1</VIEW><HANDLE>DVR1-VIEW-%1-37522</"
             "HANDLE><LEFT>0</LEFT>"
             "<TOP>0</TOP><HEIGHT>1</HEIGHT><WIDTH>1</WIDTH>")
      .arg(pane);
}

}  // namespace vistrand::test
