#pragma once

#include <QString>
#include <QStringView>
#include <initializer_list>

#include "components/dvrcontrol/DvrElements.h"

namespace vistrand {

// Messages of the DVR vocabulary that the control and the simulator give themselves.
namespace dvrmessage {
inline const QString ConnectedAndLoggedIn = QStringLiteral("CONNECTED AND LOGGED IN");
inline const QString AlreadyConnected = QStringLiteral("ALREADY CONNECTED OR SERVER IS NOT CLOSED");
inline const QString LogInFailed = QStringLiteral("CONNECTED BUT LOG IN FAILED");
inline const QString UnableToFindServer = QStringLiteral("UNABLE TO FIND SERVER");
inline const QString ConnectionFailed = QStringLiteral("CONNECTION FAILED");
inline const QString ServerNotResponding = QStringLiteral("SERVER NOT RESPONDING");
inline const QString ServerClosed = QStringLiteral("SERVER CLOSED");
inline const QString NoServerProvided = QStringLiteral("NO SERVER PROVIDED");
inline const QString ViewCreated = QStringLiteral("VIEWCREATED");
inline const QString SizePositionChanged = QStringLiteral("SIZE/POSITION CHANGED");
inline const QString ViewDeleted = QStringLiteral("VIEWDELETED");
inline const QString ViewDoesNotExist = QStringLiteral("VIEW DOES NOT EXIST");
inline const QString EndLiveStreamBeforeDeletingView = QStringLiteral("END LIVE STREAM BEFORE DELETING VIEW");
inline const QString LiveStreamStarted = QStringLiteral("LIVE STREAM STARTED");
inline const QString LiveStreamEnded = QStringLiteral("LIVE STREAM ENDED");
inline const QString FramerateExceedsMaximum = QStringLiteral("REQUESTD FRAMERATE EXCEEDS MAXIMUM ALLOWED");
inline const QString CameraReturnedError = QStringLiteral("CAMERA RETURNED ERROR");
inline const QString Succeeded = QStringLiteral("SUCCEEDED");
inline const QString Failed = QStringLiteral("FAILED");
}  // namespace dvrmessage

// The request name of a request text's elements: the value of its first
// element when that is REQUEST, empty otherwise.
QString RequestName(const DvrElements& request);

// An answer: "<RESPONSE>" + the request name in upper case + "</RESPONSE>",
// then those of the request's elements named in echo that it holds, in the
// order given, then "<MESSAGE>" + message + "</MESSAGE>".
QString DvrAnswerText(const DvrElements& request, std::initializer_list<QStringView> echo,
                      const QString& message);

// The answer to a request that no link to a DVR can carry: Close is answered
// "SERVER CLOSED" and EndLiveStream "LIVE STREAM ENDED", because their outcome
// is certain without a DVR; every other request "NO SERVER PROVIDED".
QString NoLinkAnswer(const DvrElements& request);

// The answer to a Connect request that never reached a DVR.
QString ConnectFailureAnswer(const DvrElements& request, const QString& message);

}  // namespace vistrand
