#pragma once

#include <memory>

#include "dvr/RecordingParent.h"
#include "dvr/frmDisplayTemplate.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::test {

// A server-mode display window filled as the server object fills it, with a
// recording parent and login pool, every trace level on and the process unattended.
class DisplayWindowFixture : public ProgramFolderFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The window as the server object's Connect leaves it (not yet loaded).
  void FillWindow(const QString& dvrIp, const QString& livePort);
  // Cuts the control's answers off, so that only the texts a test hands in arrive.
  void DetachControl();
  // The filled window loaded with its control cut off, as if its DVR had accepted the connection.
  void LoadDetachedWindow();
  // A DVR text arriving through the control's event, then parsed by one tick.
  void Respond(const QString& text);
  bool Tick() { return window->TimerParseXml_Timer(); }
  QString MainLog() const;  // the main log as one text, entries joined by CR LF

  std::shared_ptr<RecordingParent> parent;
  RecordingUserPool pool;
  std::shared_ptr<frmDisplayTemplate> window;
};

}  // namespace vistrand::test
