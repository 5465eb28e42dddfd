#include "dvr/ResponseCases.h"

#include "dvr/frmDisplayTemplate.h"
#include "foundation/Log.h"
#include "foundation/Trace.h"

namespace vistrand::response_cases {

namespace {

// "Tarsen, frmDisplayTemplate, ProcessResponse(ID", the line going on with ")" and where it was.
QString Head(const frmDisplayTemplate& window) {
  return ProcedureText(kDisplayWindowModule, u"ProcessResponse") + u'(' + window.ID;
}

}  // namespace

void TraceLine(const frmDisplayTemplate& window, const QString& text) {
  Trace(8, [&] { return Head(window) + text + u';'; });
}

void MainLogLine(const frmDisplayTemplate& window, const QString& text) {
  LogAlwaysEventFile(Head(window) + text + u';');
}

void CaseElse(frmDisplayTemplate& window, const QString& sTitle, const ResponseElements& sResult, int k,
              const QString& sResponseOrg, const QString& sID) {
  window.LogCaseElseMessage(sTitle, window.sRequestData, sResponseOrg, sResult.Name(k), sResult.Value(k),
                            sID);
}

QString RequestAndResponse(const frmDisplayTemplate& window, const QString& sResponseOrg) {
  return QStringLiteral("\r\nsRequestData=") + window.MaskedRequestData() +
         QStringLiteral("\r\nsResponseOrg=") + sResponseOrg;
}

}  // namespace vistrand::response_cases
