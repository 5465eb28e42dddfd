#include "dvr/ResponseCases.h"

#include "dvr/frmDisplayTemplate.h"
#include "foundation/ControlCharacters.h"
#include "foundation/Log.h"
#include "foundation/Trace.h"

namespace vistrand::response_cases {

namespace {

constexpr qsizetype kLoggedLineLimit = 2 * kLoggedOutsideTextLimit;

// "Tarsen, frmDisplayTemplate, ProcessResponse(ID", the line going on with ")" and where it was.
QString Head(const frmDisplayTemplate& window) {
  return ProcedureText(kDisplayWindowModule, u"ProcessResponse") + u'(' + window.ID;
}

// A dispatcher line quotes the DVR's elements as they came: cut, so that a DVR's
// huge field costs the log a bounded line (the values are cut on their own too).
QString Bounded(const QString& text) { return ShortSample(text, kLoggedLineLimit); }

}  // namespace

void TraceLine(const frmDisplayTemplate& window, const QString& text) {
  Trace(kDispatcherTraceLevel, [&] { return Head(window) + Bounded(text) + u';'; });
}

void MainLogLine(const frmDisplayTemplate& window, const QString& text) {
  LogAlwaysEventFile(Head(window) + Bounded(text) + u';');
}

void DvrLine(frmDisplayTemplate& window, const QString& kind, const QString& text) {
  window.LogDvrLine(kind, Head(window) + Bounded(text) + u';');
}

void CaseElse(frmDisplayTemplate& window, const QString& sTitle, const ResponseElements& sResult, int k,
              const QString& sResponseOrg, const QString& sID) {
  window.LogCaseElseMessage(sTitle, window.sRequestData, sResponseOrg, sResult.Name(k), sResult.Value(k),
                            sID);
}

QString RequestAndResponse(const frmDisplayTemplate& window, const QString& sResponseOrg) {
  return QStringLiteral("\r\nsRequestData=") + window.MaskedRequestData() +
         QStringLiteral("\r\nsResponseOrg=") + ShortSample(sResponseOrg, kLoggedOutsideTextLimit);
}

}  // namespace vistrand::response_cases
