/*
 * Works through a DVR's answers about alarm triggers and SearchTerminate, mostly to log them.
 * Handle picks a method by the value of element 0, and that method walks the elements from 0 to
 * UBound inclusive, comparing names and messages in upper case. What a method knows it traces,
 * logs or passes over; the rest goes to CaseElse with a code such as P34 that differs at each
 * call, so a log line leads back to its branch. The class keeps no state of its own: the one
 * change it makes directly is to the window's GenerateAlarms, on a TriggerStop answer.
 */
#include "dvr/TriggerResponses.h"

#include "dvr/frmDisplayTemplate.h"
#include "dvrprotocol/DvrVocabulary.h"

namespace vistrand {

using namespace response_cases;
using namespace dvr_vocabulary;

namespace {
// Kept in upper case because element names are upper-cased before they are compared; a lower-case
// letter here would never match.
const QString kVS = QStringLiteral("VS");
const QString kChannel = QStringLiteral("CHANNEL");
const QString kFrameRate = QStringLiteral("FRAMERATE");
const QString kView = QStringLiteral("VIEW");
}  // namespace

// The match is exact, with no upper-casing as in Handle, so the value must come in the
// vocabulary's own case. Keep the list in step with Handle: a value added only here would end in
// its last branch and be treated as a SearchTerminate answer.
bool TriggerResponses::HandlesResponse(const QString& responseValue) const {
  return responseValue == TagTriggerStart || responseValue == TagTriggerStop ||
         responseValue == TagTriggerRecordingEnded || responseValue == TagSearch ||
         responseValue == TagPlaybackControl || responseValue == TagSearchTerminate;
}

bool TriggerResponses::Handle(frmDisplayTemplate& window, const ResponseElements& sResult,
                              const QString& sResponseOrg) {
  const QString value = sResult.Value(0).toUpper();
  if (value == TagTriggerStart) {
    TriggerStartAnswer(window, sResult, sResponseOrg);
  } else if (value == TagTriggerStop) {
    TriggerStopAnswer(window, sResult, sResponseOrg);
  } else if (value == TagTriggerRecordingEnded) {
    RecordingEndedAnswer(window, sResult, sResponseOrg);
  } else if (value == TagSearch || value == TagPlaybackControl) {
    // No Search or PlaybackControl request is ever sent: an answer to one is passed over silently.
  } else {
    // No test of its own: of the values HandlesResponse accepts, only TagSearchTerminate is left
    // by now.
    SearchTerminateAnswer(window, sResult, sResponseOrg);
  }
  // True even for an error message or an unknown element; those are logged, not reported to the
  // caller.
  return true;
}

void TriggerResponses::TriggerStartAnswer(frmDisplayTemplate& window, const ResponseElements& sResult,
                                          const QString& sResponseOrg) {
  // A failed trigger changes nothing: the alarm's duration timer still sends its TriggerStop.
  for (int k = 0; k <= sResult.UBound(); ++k) {
    const QString index = QString::number(k);
    // Traced before any check and with the name and value as received, so the trace also shows the
    // original letter case.
    TraceLine(window, QStringLiteral(") , Case TagTriggerStart, TAG-sResult(0, ") + index +
                          QStringLiteral(")=") + sResult.Name(k) + QStringLiteral(", VALUE-sResult(1, ") +
                          index + QStringLiteral(")=") + sResult.Value(k));
    const QString name = sResult.Name(k).toUpper();
    if (name == TagMessage) {
      const QString message = sResult.Value(k).toUpper();
      // Success needs no action, but the empty branch must stay, or each successful start would be
      // reported through CaseElse. The same holds for the empty branch for names below.
      if (message == TagSucceeded) {
      } else if (message == TagRequestedFramerateExceedsMaximumAllowed) {
        MainLogLine(window,
                    QStringLiteral(
                        ") ??? Error ###, Case TagTriggerStart, TagRequestedFramerateExceedsMaximumAllowed"));
      } else if (message == TagFailed) {
        MainLogLine(window, QStringLiteral(") ??? Error ###, Case TagTriggerStart, TagFailed"));
      } else {
        CaseElse(window, QStringLiteral("TagTriggerStart, TagMessage"), sResult, k, sResponseOrg,
                 QStringLiteral("P34"));
      }
    } else if (name == kChannel || name == kFrameRate || name == kVS) {
    } else if (name == TagResponse) {
      TraceLine(window, QStringLiteral(") , Case TagTriggerStart, TagResponse"));
    } else {
      CaseElse(window, QStringLiteral("TagTriggerStart"), sResult, k, sResponseOrg, QStringLiteral("P35"));
    }
  }
}

// TriggerStopAnswered is called once, ahead of the loop, so an answer with an unknown message or
// with none at all still releases the alarm generator.
void TriggerResponses::TriggerStopAnswer(frmDisplayTemplate& window, const ResponseElements& sResult,
                                         const QString& sResponseOrg) {
  // Whatever its message, the answer frees the DVR for the next generated alarm.
  window.GenerateAlarms.TriggerStopAnswered();
  for (int k = 0; k <= sResult.UBound(); ++k) {
    const QString name = sResult.Name(k).toUpper();
    if (name == TagMessage) {
      if (sResult.Value(k).toUpper() == TagSucceeded) {
        TraceLine(window, QStringLiteral(") , Case TagTriggerStop, TagSucceeded"));
      } else {
        CaseElse(window, QStringLiteral("TagTriggerStop, TagMessage"), sResult, k, sResponseOrg,
                 QStringLiteral("P39"));
      }
    } else if (name == TagResponse || name == kVS) {
    } else {
      CaseElse(window, QStringLiteral("TagTriggerStop"), sResult, k, sResponseOrg, QStringLiteral("P40"));
    }
  }
}

// Nothing is passed over here: each element goes to CaseElse, so a report with UBound 2 gives
// three calls, P43 for a MESSAGE and P44 for any other name.
void TriggerResponses::RecordingEndedAnswer(frmDisplayTemplate& window, const ResponseElements& sResult,
                                            const QString& sResponseOrg) {
  for (int k = 0; k <= sResult.UBound(); ++k) {
    if (sResult.Name(k).toUpper() == TagMessage) {
      CaseElse(window, QStringLiteral("TagTriggerRecordingEnded, TagMessage"), sResult, k, sResponseOrg,
               QStringLiteral("P43"));
    } else {
      CaseElse(window, QStringLiteral("TagTriggerRecordingEnded"), sResult, k, sResponseOrg,
               QStringLiteral("P44"));
    }
  }
}

void TriggerResponses::SearchTerminateAnswer(frmDisplayTemplate& window, const ResponseElements& sResult,
                                             const QString& sResponseOrg) {
  TraceLine(window, QStringLiteral(") , Case TagSearchTerminate, UBound(sResult, 2)=") +
                        QString::number(sResult.UBound()));
  for (int k = 0; k <= sResult.UBound(); ++k) {
    const QString index = QString::number(k);
    TraceLine(window, QStringLiteral(") Case TagSearchTerminate, sResult(0, ") + index +
                          QStringLiteral(")=") + sResult.Name(k) + QStringLiteral(", sResult(1, ") + index +
                          QStringLiteral(")=") + sResult.Value(k));
    const QString name = sResult.Name(k).toUpper();
    if (name == TagMessage) {
      // The one message known here; any other value is reported as P61, while an unknown element
      // name gives P62.
      if (sResult.Value(k).toUpper() == TagViewDoesNotExist) {
        TraceLine(window, QStringLiteral(") , Case TagSearchTerminate, TagViewDoesNotExist"));
      } else {
        CaseElse(window, QStringLiteral("TagSearchTerminate, TagMessage"), sResult, k, sResponseOrg,
                 QStringLiteral("P61"));
      }
    } else if (name == TagResponse || name == kVS || name == kView || name == kChannel) {
    } else {
      CaseElse(window, QStringLiteral("TagSearchTerminate"), sResult, k, sResponseOrg, QStringLiteral("P62"));
    }
  }
}

}  // namespace vistrand
