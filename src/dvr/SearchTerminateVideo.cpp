/*
 * Ends a playback at the DVR: it builds a SearchTerminate request for the playback pane, colours
 * the shown form's Stop button green and its Play button neutral, then sends the request through
 * DataStream, all inside the failure trap.
 */
#include <QCoreApplication>
#include <QPushButton>

#include "display/ButtonColors.h"
#include "display/OperatorDisplay.h"
#include "dvr/frmDisplayTemplate.h"
#include "foundation/FailureTrap.h"
#include "foundation/Trace.h"

namespace vistrand {

void frmDisplayTemplate::SearchTerminateVideo() {
  Trap(ProcedureText(kDisplayWindowModule, u"SearchTerminateVideo", ID), [&] {
    // Built before processEvents, so the request keeps the connection and pane values of this
    // moment even if a handler run there changes them.
    const DvrRequest sSearchTerminate =
        DvrRequest::SearchTerminate(sConnectedVS, TarsenViewPaneCurrent[ViewPaneTable::kPlaybackView]);
    // Playback is an operator's: the buttons it colours are the shown form's.
    DisplayForm& form = Form().form;
    ButtonColors::SetBackColor(*form.cmdPlay, ButtonColors::ButtonFace());
    ButtonColors::SetBackColor(*form.cmdStop, ButtonColors::Green());
    // Lets the new button colours be painted before the request goes out.
    QCoreApplication::processEvents();
    DataStream(sSearchTerminate);
  });
}

}  // namespace vistrand
