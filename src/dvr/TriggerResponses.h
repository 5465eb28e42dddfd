#pragma once

#include "dvr/ResponseCases.h"

namespace vistrand {

// The answers to the alarm triggers and to SearchTerminate, and the DVR's
// report that an alarm recording ended: checked and traced; a TriggerStop
// answer frees the DVR for the next generated alarm. Answers to Search and
// PlaybackControl, requests never sent, are taken and passed over.
class TriggerResponses : public ResponseCases {
 public:
  bool HandlesResponse(const QString& responseValue) const override;
  bool Handle(frmDisplayTemplate& window, const ResponseElements& sResult,
              const QString& sResponseOrg) override;

 private:
  static void TriggerStartAnswer(frmDisplayTemplate& window, const ResponseElements& sResult,
                                 const QString& sResponseOrg);
  static void TriggerStopAnswer(frmDisplayTemplate& window, const ResponseElements& sResult,
                                const QString& sResponseOrg);
  static void RecordingEndedAnswer(frmDisplayTemplate& window, const ResponseElements& sResult,
                                   const QString& sResponseOrg);
  static void SearchTerminateAnswer(frmDisplayTemplate& window, const ResponseElements& sResult,
                                    const QString& sResponseOrg);
};

}  // namespace vistrand
