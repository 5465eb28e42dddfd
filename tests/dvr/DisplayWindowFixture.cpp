/*
 * Builds and takes down the display window that the window tests share, on top of the
 * program-folder fixture. SetUp creates an unfilled window; FillWindow gives it an identity and
 * enters it in the window table at slot 3. LoadDetachedWindow cuts the control's signal before it
 * loads the window, so that answers come in through Respond, which hands one text over and ticks
 * once. TearDown empties the table before it lets go of the window.
 */
#include "dvr/DisplayWindowFixture.h"

#include <QFile>

#include "components/dvrcontrol/TarsenApi.h"
#include "dvr/DisplayWindows.h"
#include "foundation/Log.h"
#include "foundation/LogSwitches.h"

namespace vistrand::test {

void DisplayWindowFixture::SetUp() {
  ProgramFolderFixture::SetUp();
  Switches().blnUnattended = true;
  Switches().DebugFlags = kDebugFlagAllLevels;
  parent = std::make_shared<RecordingParent>();
  pool = RecordingUserPool();
  window = frmDisplayTemplate::Create();
  // The window gets a bare pointer to a fixture member, so the pool has to outlive it; TearDown
  // resets the window while the pool still exists.
  window->UserPool = &pool;
}

void DisplayWindowFixture::TearDown() {
  ClearDisplayWindows();
  G_blnDisplayForm() = false;
  window.reset();
  ProgramFolderFixture::TearDown();
}

void DisplayWindowFixture::FillWindow(const QString& dvrIp, const QString& livePort) {
  window->ID = QStringLiteral("2-3-900");
  window->IdParent = QStringLiteral("77");
  window->m_DVRCurrent = 3;
  window->blnVistrand = true;
  window->DVRIP = dvrIp;
  window->DVRPortComm = QStringLiteral("4000");
  window->DVRPortLive = livePort;
  window->DVR_ID_DVR_Config = 12;
  window->TotalPanes = 1;
  window->TotalCameras = 16;
  window->DVRName = QStringLiteral("Lobby DVR");
  window->GlobalAddressID = QStringLiteral("$0001000200030");
  window->UserName = QStringLiteral("operator");
  window->Password = QStringLiteral("s3cret!");
  window->sLogicalNameOrg = QStringLiteral("Vistrand-3");
  window->sLogicalName = window->sLogicalNameOrg;
  window->oParent = parent;
  window->oVistrand = parent;
  window->blnDisplayForm = true;
  SetDisplayWindow(3, window);
}

void DisplayWindowFixture::DetachControl() {
  // The null slot drops every connection from Response to this window. Respond still works
  // afterwards because it calls the handler directly.
  QObject::disconnect(window->TarsenAPI1, &TarsenApi::Response, window.get(), nullptr);
}

void DisplayWindowFixture::LoadDetachedWindow() {
  FillWindow(QStringLiteral("127.0.0.1"), QStringLiteral("9"));
  DetachControl();
  window->DvrIpLast = window->DVRIP;
  window->Load();
  window->sConnectedVS = window->sLogicalName;
}

void DisplayWindowFixture::Respond(const QString& text) {
  window->TarsenAPI1_Response(text);
  Tick();
}

QString DisplayWindowFixture::MainLog() const {
  QFile file(MainLogPath());
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

}  // namespace vistrand::test
