/*
 * Turns the DVR control's connect, close and blank answers into the link state of a display
 * window. Handle picks a step by the first value; the connect and close steps then look for the
 * TagMessage pair and act on its text. The state lives in the window, where a later answer relies
 * on what an earlier one set, such as iCloseRequests or blnVistrandConnected. Refused log-ins and
 * lost links go to ConnectRetry: Report first, then AttemptFailed or LinkLost, because Report
 * reads the handover mark that the other two clear.
 */
#include "dvr/ConnectionResponses.h"

#include "dvr/DvrTable.h"
#include "dvr/frmDisplayTemplate.h"
#include "dvrprotocol/DvrVocabulary.h"
#include "dvrprotocol/PasswordMask.h"
#include "foundation/Clock.h"
#include "foundation/Cursor.h"
#include "foundation/MsgBoxSafe.h"
#include "foundation/Trace.h"
#include "wsprotocol/DvrEventRecord.h"

namespace vistrand {

using namespace response_cases;
using namespace dvr_vocabulary;

// Compares exactly, without the toUpper that Handle applies, so the caller must pass the value in
// the tags' own case.
bool ConnectionResponses::HandlesResponse(const QString& responseValue) const {
  return responseValue == TagConnect || responseValue == TagClose || responseValue == TagBlank;
}

bool ConnectionResponses::Handle(frmDisplayTemplate& window, const ResponseElements& sResult,
                                 const QString& sResponseOrg) {
  const QString value = sResult.Value(0).toUpper();
  if (value == TagConnect) {
    ConnectAnswer(window, sResult, sResponseOrg);
  } else if (value == TagClose) {
    CloseAnswer(window, sResult, sResponseOrg);
  } else {
    BlankAnswer(window, sResponseOrg);
  }
  return true;
}

// Walks the pairs up to the first TagMessage; earlier ones other than VS and TagResponse go to
// CaseElse, later ones are not read. With TagResponse at 0, VS at 1 and TagMessage at 2, the loop
// stops at k = 2 and CaseElse is not called.
void ConnectionResponses::ConnectAnswer(frmDisplayTemplate& window, const ResponseElements& sResult,
                                        const QString& sResponseOrg) {
  int k = 0;
  for (; k <= sResult.UBound(); ++k) {
    const QString name = sResult.Name(k).toUpper();
    if (name == TagMessage) break;
    if (name != QStringLiteral("VS") && name != TagResponse)
      CaseElse(window, QStringLiteral("TagConnect"), sResult, k, sResponseOrg, QStringLiteral("P20"));
  }
  // Without a TagMessage pair k ends one past UBound and the window stays as it was,
  // blnConnectOutstanding included.
  if (k > sResult.UBound()) return;
  TraceLine(window, QStringLiteral(") Case TagConnect, TagMessage, sResult(0, ") + QString::number(k) +
                        QStringLiteral(")=") + sResult.Name(k) + QStringLiteral(", sResult(1, ") +
                        QString::number(k) + QStringLiteral(")=") + sResult.Value(k));
  const QString& sMessage = sResult.Value(k);
  const QString message = sMessage.toUpper();
  window.blnConnectOutstanding = false;
  // Read before the branches call into the window, so the check at the end rests on the state in
  // which the answer arrived.
  const bool closeAwaitsConnect = window.blnCloseAwaitsConnect;
  if (message == TagConnectedAndLoggedIn) {
    if (window.ClosingUnderway()) {
      ConnectedWhileClosing(window);
      // ConnectedWhileClosing has already continued the close; falling through could continue it a
      // second time.
      return;
    }
    ConnectedAndLoggedIn(window);
  } else if (message == TagAlreadyConnectedOrServerIsNotClosed) {
    // Logged only: Connected, DvrIpLast and the retry state keep their values.
    MainLogLine(window,
                QStringLiteral(") ??? Error ###, Case TagConnect, TagAlreadyConnectedOrServerIsNotClosed"));
  } else if (message == TagConnectedButLogInFailed) {
    TraceLine(window,
              TraceFields(QStringLiteral(")??? Error ###, Case TagConnect, TagConnectedButLogInFailed"))(
                  u"UserName", window.UserName)(u"Password", kPasswordMask)(
                  u"blnExplorer", window.blnExplorer)(u"blnConnectOnly", window.blnConnectOnly)(
                  u"sLogicalName", window.sLogicalName)(u"sLogicalNameOrg", window.sLogicalNameOrg)(
                  u"DVRIP", window.DVRIP)(u"DvrIpLast", window.DvrIpLast)
                  .text());
    ShowNormalCursor();
    LogInRefused(window, sMessage);
  } else if (message == TagConnectedButLogInFailedProceedUnsecure) {
    window.ConnectionFailedReset(QStringLiteral("TagConnectedButLogInFailedProceedUnsecure"), sMessage, true);
  } else if (message == TagUnableToFindServer) {
    window.ConnectionFailedReset(QStringLiteral("TagUnableToFindServer"), sMessage, false);
  } else if (message == TagConnectionFailed) {
    window.ConnectionFailedReset(QStringLiteral("TagConnectionFailed"), sMessage, false);
  } else if (message == TagServerNotResponding) {
    window.ConnectionFailedReset(QStringLiteral("TagServerNotResponding"), sMessage, false);
  } else {
    // An unknown text is reported and then treated as a refusal, so it too closes the link and
    // reaches the retry policy.
    CaseElse(window, QStringLiteral("TagConnect, TagMessage"), sResult, k, sResponseOrg,
             QStringLiteral("P12"));
    LogInRefused(window, sMessage);
  }
  if (closeAwaitsConnect) window.ContinueClosingAfterConnectAnswer();
}

// Unlike ConnectedAndLoggedIn, this neither tells oParent nor calls ConnectRetry.Accepted, and it
// leaves iCloseRequests alone.
void ConnectionResponses::ConnectedWhileClosing(frmDisplayTemplate& window) {
  // The host has asked for the close: no event polling, no event 10322, no
  // live video; the session is recorded only so that it can be closed again.
  MainLogLine(window, TraceFields(QStringLiteral(") Case TagConnect, the connection was accepted while the "
                                                 "window closes, it is closed again"))(
                          u"DVRIP", window.DVRIP)(u"DVRName", window.DVRName)
                          .text());
  window.DvrIpLast = window.DVRIP;
  window.sConnectedVS = window.sLogicalName;
  window.Connected = true;
  window.blnConnectionFailed = false;
  window.ContinueClosingAfterConnectAnswer();
}

void ConnectionResponses::ConnectedAndLoggedIn(frmDisplayTemplate& window) {
  if (window.oParent) window.oParent->SetConnected(true);
  if (window.blnVistrand) window.blnVistrandConnected = true;
  // ConnectRetry empties DvrIpLast when no connection stands, so that MakeConnection sends a
  // Connect; here it takes the address of the link that now stands.
  window.DvrIpLast = window.DVRIP;
  window.sConnectedVS = window.sLogicalName;
  window.Connected = true;
  window.blnConnectionFailed = false;
  // Closes still counted belong to an earlier session. Carried over, one would make CloseAnswer
  // take the loss of this link for a close of ours, and no reconnect would follow.
  window.iCloseRequests = 0;
  // Stops a waiting retry, resets the backoff and forgets the messages already told, so the same
  // failure counts as news in the next outage.
  window.ConnectRetry.Accepted();
  WatchedDvrs().DvrStateChanged(window.ID, DvrLinkState::LoggedIn);
  if (!window.blnVistrand) {
    if (!window.blnConnectOnly) window.TarsenViewPaneCurrent.LiveStream();
    return;
  }
  window.EventPollingEnable();
  TraceLine(window, TraceFields(QStringLiteral(") , Case TagConnect, Vistrand"))(u"blnVistrand", true)(
                        u"DVRIP", window.DVRIP)(u"DVRName", window.DVRName)(u"GlobalAddressID",
                                                                            window.GlobalAddressID)
                        .text());
  // A fresh record: nothing of an earlier event rides along.
  NewDvrEvent(kEventConnectionAccepted, CurrentLocalTime(), window.GlobalAddressID, window.DVRName,
              window.DVRIP);
  // Must follow NewDvrEvent, which fills the record; without oParent nothing is sent from here.
  if (window.oParent) window.oParent->IDVR_DVRSendEvent();
}

void ConnectionResponses::LogInRefused(frmDisplayTemplate& window, const QString& sMessage) {
  // Unattended nobody sees the message box: a wrong DVR password must reach the log and the host.
  MainLogLine(window,
              TraceFields(QStringLiteral(") ??? Error ###, Case TagConnect, the DVR refused the connection"))(
                  u"sMessage", sMessage)(u"DVRIP", window.DVRIP)(u"DVRName", window.DVRName)(
                  u"UserName", window.UserName)(u"Password", kPasswordMask)
                  .text());
  window.Connected = false;
  window.sConnectedVS = window.sLogicalName;
  window.blnConnectionFailed = true;
  // Runs while sConnectedVS still holds the logical name; both names are emptied only afterwards.
  // The retry timer refills an empty sLogicalName from sLogicalNameOrg.
  window.ConnectionClose();
  window.sLogicalName.clear();
  window.sConnectedVS.clear();
  // In server mode a message is told at most once per outage, ignoring case. A second equal
  // refusal shows no box, yet AttemptFailed still schedules the next attempt unless the window is
  // closing.
  const bool report = window.ConnectRetry.Report(sMessage);
  if (report) MsgBoxSafe(sMessage, kMsgBoxCritical, QStringLiteral("ERROR!"), window.DVRIP, window.DVRName);
  window.ConnectRetry.AttemptFailed(sMessage, report);
}

void ConnectionResponses::CloseAnswer(frmDisplayTemplate& window, const ResponseElements& sResult,
                                      const QString& sResponseOrg) {
  int k = 0;
  while (k <= sResult.UBound() && sResult.Name(k).toUpper() != TagMessage) ++k;
  if (k > sResult.UBound()) return;
  // Each Close of ours gets one answer; any other SERVER CLOSED means the DVR
  // or the network ended the link, and the host must hear of it.
  const bool closedByUs = window.iCloseRequests > 0;
  // Counted down before the text is checked, so an unexpected close message uses up a request too.
  // With iCloseRequests at 1, the first answer is ours and leaves 0; a second SERVER CLOSED is a
  // lost link.
  if (closedByUs) --window.iCloseRequests;
  if (sResult.Value(k).toUpper() != TagServerClosed) {
    CaseElse(window, QStringLiteral("TagClose, TagMessage"), sResult, k, sResponseOrg, QStringLiteral("P14"));
    return;
  }
  TraceLine(window, TraceFields(QStringLiteral(") Case TagServerClosed"))(
                        u"blnDeviceFormCloseStep3", window.blnDeviceFormCloseStep3)(u"(oParent Is Nothing)",
                                                                                    window.oParent == nullptr)
                        .text());
  // After a handover the end of the link is expected, so no error line is written. The mark is
  // still set here because LinkLost clears it further down.
  if (!closedByUs && !window.ConnectRetry.handedOver()) {
    MainLogLine(
        window,
        TraceFields(QStringLiteral(") ??? Error ###, Case TagServerClosed, the DVR ended the connection"))(
            u"DVRIP", window.DVRIP)(u"DVRName", window.DVRName)
            .text());
  }
  if (window.oParent) {
    // The parent hears SetConnected(false) only if blnVistrandConnected was already false;
    // otherwise this answer just clears that flag.
    if (window.blnVistrandConnected) {
      window.blnVistrandConnected = false;
    } else {
      window.oParent->SetConnected(false);
    }
  }
  if (!closedByUs) {
    // A lost link: the host hears of it once per outage, and the reconnect policy takes over.
    const bool report = window.ConnectRetry.Report(sResult.Value(k));
    // Called even when nothing was reported, since it schedules the reconnect. Before Report it
    // would clear the handover mark, and the host would be told of a planned end.
    window.ConnectRetry.LinkLost(sResult.Value(k), report);
  }
  if (window.blnDeviceFormCloseStep3) {
    // Cleared before the calls below, so a further SERVER CLOSED does not repeat this step.
    // blnDisConnectedOnly then chooses a new connection over the last close step.
    window.blnDeviceFormCloseStep3 = false;
    if (window.blnDisConnectedOnly) {
      window.MakeConnection();
    } else {
      window.DeviceFormCloseStep4();
    }
  }
}

// Changes no link field but blnVistrandConnected and schedules no retry. With that flag false, a
// following SERVER CLOSED reaches the parent's SetConnected(false).
void ConnectionResponses::BlankAnswer(frmDisplayTemplate& window, const QString& sResponseOrg) {
  DvrLine(window, QStringLiteral("answers without a name"),
          QStringLiteral(") \r\n??? ERROR ###, TagBlank") + RequestAndResponse(window, sResponseOrg));
  ShowNormalCursor();
  if (window.blnVistrand) window.blnVistrandConnected = false;
}

}  // namespace vistrand
