#pragma once

#include <QString>
#include <type_traits>

#include "dvr/ResponseElements.h"
#include "foundation/Log.h"

namespace vistrand {

class frmDisplayTemplate;

// One group of cases of the response dispatcher: the answers to some requests,
// or the DVR's own EVENT reports. The dispatcher asks each group in turn.
class ResponseCases {
 public:
  virtual ~ResponseCases() = default;

  // True when this group handles a RESPONSE with this value (upper case; may be empty).
  virtual bool HandlesResponse(const QString& responseValue) const { return false; }
  // True when this group handles EVENT reports.
  virtual bool HandlesEvent() const { return false; }

  // Handles one parsed text; false when a step it called failed. A failure
  // raised here ends the dispatch through the dispatcher's error path.
  virtual bool Handle(frmDisplayTemplate& window, const ResponseElements& sResult,
                      const QString& sResponseOrg) = 0;
};

// Helpers that every group's cases share.
namespace response_cases {

inline constexpr int kDispatcherTraceLevel = 8;

// Writes a dispatcher trace line at level 8: "Tarsen, frmDisplayTemplate,
// ProcessResponse(" + ID, the head of every dispatcher line, + text + ";".
void TraceLine(const frmDisplayTemplate& window, const QString& text);
// The same with the text built only when the level is on: a line of every
// report then costs one test while it is off.
template <typename BuildText>
requires std::is_invocable_r_v<QString, BuildText>
void TraceLine(const frmDisplayTemplate& window, BuildText&& buildText) {
  if (DebugLevelEnabled(kDispatcherTraceLevel)) TraceLine(window, buildText());
}
// Writes a dispatcher line to the main log: head + text + ";".
void MainLogLine(const frmDisplayTemplate& window, const QString& text);
// A dispatcher line that the DVR's text caused, limited per window (the first
// of its kind, then one summary a minute): head + text + ";".
void DvrLine(frmDisplayTemplate& window, const QString& kind, const QString& text);
// The Case Else of a case: element k logged with the case title and its position code.
void CaseElse(frmDisplayTemplate& window, const QString& sTitle, const ResponseElements& sResult, int k,
              const QString& sResponseOrg, const QString& sID);
// CR LF "sRequestData=" … CR LF "sResponseOrg=" …, the tail of the dispatcher's error lines.
QString RequestAndResponse(const frmDisplayTemplate& window, const QString& sResponseOrg);

}  // namespace response_cases
}  // namespace vistrand
