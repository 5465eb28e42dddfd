/*
 * Routes each parsed DVR text to one group of cases, chosen by the text's first element.
 * ProcessResponse wraps Dispatch in a Trap, so a failure raised in a group ends as false with the
 * request and response added to its description. A text that no group takes is logged through
 * CaseElse and still counts as handled.
 */
#include "dvr/ResponseDispatcher.h"

#include "dvr/ConnectionResponses.h"
#include "dvr/EventReports.h"
#include "dvr/TriggerResponses.h"
#include "dvr/ViewResponses.h"
#include "dvr/frmDisplayTemplate.h"
#include "dvrprotocol/DvrVocabulary.h"
#include "foundation/FailureTrap.h"
#include "foundation/Trace.h"

namespace vistrand {

using namespace response_cases;

// The order matters: ForResponse and ForEvent return the first group that accepts, so a group
// added later never sees what an earlier one claims.
ResponseDispatcher::ResponseDispatcher() {
  AddCases(std::make_unique<ConnectionResponses>());
  AddCases(std::make_unique<ViewResponses>());
  AddCases(std::make_unique<TriggerResponses>());
  AddCases(std::make_unique<EventReports>());
}

void ResponseDispatcher::AddCases(std::unique_ptr<ResponseCases> cases) {
  cases_.push_back(std::move(cases));
}

ResponseCases* ResponseDispatcher::ForResponse(const QString& value) const {
  for (const auto& cases : cases_) {
    if (cases->HandlesResponse(value)) return cases.get();
  }
  return nullptr;
}

ResponseCases* ResponseDispatcher::ForEvent() const {
  for (const auto& cases : cases_) {
    if (cases->HandlesEvent()) return cases.get();
  }
  return nullptr;
}

bool ResponseDispatcher::ProcessResponse(frmDisplayTemplate& window, const ResponseElements& sResult,
                                         const QString& sResponseOrg) {
  return Trap([&] { return kDisplayWindowModule + QStringLiteral(", ProcessResponse-") + window.ID; }, false,
              [&] { return Dispatch(window, sResult, sResponseOrg); },
              [&](CaughtFailure& failure) {
                failure.description =
                    QStringLiteral("\r\n") + failure.description + RequestAndResponse(window, sResponseOrg);
              });
}

bool ResponseDispatcher::Dispatch(frmDisplayTemplate& window, const ResponseElements& sResult,
                                  const QString& sResponseOrg) {
  // An empty response raises here, inside the Trap, so ProcessResponse returns false for it.
  const QString& first = sResult.Name(0);
  TraceLine(window, [&] {
    return TraceFields(QStringLiteral(") BEGIN"))(u"sResult(0, 0)", first)(u"sResponseOrg", sResponseOrg)
        .text();
  });
  if (first == dvr_vocabulary::TagResponse) {
    // Upper case is what HandlesResponse expects of its argument.
    const QString value = sResult.Value(0).toUpper();
    // An answer to event polling is finished here, before any group is asked and without a Case
    // Else line.
    if (value == dvr_vocabulary::TagEventPolling) return true;
    if (ResponseCases* cases = ForResponse(value)) return cases->Handle(window, sResult, sResponseOrg);
    CaseElse(window, QStringLiteral("TagResponse"), sResult, 0, sResponseOrg, QStringLiteral("P51"));
    return true;
  }
  if (first == dvr_vocabulary::TagEvent) {
    if (ResponseCases* cases = ForEvent()) return cases->Handle(window, sResult, sResponseOrg);
  }
  // Reached for an unknown first element, and for an EVENT when no group handles events.
  CaseElse(window, first, sResult, 0, sResponseOrg, QStringLiteral("P500"));
  return true;
}

}  // namespace vistrand
