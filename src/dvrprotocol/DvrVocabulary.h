/*
 * Holds the element names and answer texts of the DVR protocol as string constants. The variables
 * are inline, so every translation unit that includes the header shares one object for each, and
 * QStringLiteral lays the characters out at compile time instead of on the heap. Both the writing
 * and the comparing side take the text from here, so changing a value changes what goes over the
 * link as well as what is recognised.
 */
#pragma once

#include <QString>
#include <cstdint>

namespace vistrand::dvr_vocabulary {

// The DVR vocabulary, once for every side of the link: the dispatcher
// compares element names and the values of RESPONSE and MESSAGE with these in
// upper case (its traces print the names); the control and the simulator
// write their answers with them.
inline const QString TagResponse = QStringLiteral("RESPONSE");
inline const QString TagEvent = QStringLiteral("EVENT");
inline const QString TagMessage = QStringLiteral("MESSAGE");
inline const QString TagConnect = QStringLiteral("CONNECT");
inline const QString TagClose = QStringLiteral("CLOSE");
// The request word and the answer word are different constants: CREATEVIEW here, VIEWCREATED in
// TagViewCreated further down. DELETEVIEW and VIEWDELETED pair up in the same way.
inline const QString TagCreateView = QStringLiteral("CREATEVIEW");
inline const QString TagMoveView = QStringLiteral("MOVEVIEW");
inline const QString TagBeginLiveStream = QStringLiteral("BEGINLIVESTREAM");
inline const QString TagEndLiveStream = QStringLiteral("ENDLIVESTREAM");
inline const QString TagDeleteView = QStringLiteral("DELETEVIEW");
inline const QString TagTriggerStart = QStringLiteral("TRIGGERSTART");
inline const QString TagTriggerStop = QStringLiteral("TRIGGERSTOP");
// The value lacks the TRIGGER that the constant's name and its two neighbours carry.
inline const QString TagTriggerRecordingEnded = QStringLiteral("RECORDINGENDED");
// SEARCH is also the beginning of SEARCHTERMINATE, so the two can be told apart only by comparing
// the whole word, not a prefix.
inline const QString TagSearch = QStringLiteral("SEARCH");
inline const QString TagPlaybackControl = QStringLiteral("PLAYBACKCONTROL");
inline const QString TagSearchTerminate = QStringLiteral("SEARCHTERMINATE");
inline const QString TagEventPolling = QStringLiteral("EVENTPOLLING");
// A null QString: Qt's == treats it as equal to an empty string, while isNull() still tells the
// two apart.
inline const QString TagBlank = QString();

// The texts from here on may hold spaces, a comma or a slash, but no angle bracket: values travel
// unescaped, and a bracket would break the element around them.
inline const QString TagUnableToFindServer = QStringLiteral("UNABLE TO FIND SERVER");
inline const QString TagAlreadyConnectedOrServerIsNotClosed =
    QStringLiteral("ALREADY CONNECTED OR SERVER IS NOT CLOSED");
inline const QString TagConnectedButLogInFailed = QStringLiteral("CONNECTED BUT LOG IN FAILED");
// Starts with the whole of TagConnectedButLogInFailed, so a prefix test for the shorter text would
// take this answer for that one.
inline const QString TagConnectedButLogInFailedProceedUnsecure =
    QStringLiteral("CONNECTED BUT LOG IN FAILED, PROCEED UNSECURE");
inline const QString TagConnectionFailed = QStringLiteral("CONNECTION FAILED");
inline const QString TagServerNotResponding = QStringLiteral("SERVER NOT RESPONDING");
inline const QString TagServerClosed = QStringLiteral("SERVER CLOSED");
inline const QString TagSizePositionChanged = QStringLiteral("SIZE/POSITION CHANGED");
inline const QString TagNoServerProvided = QStringLiteral("NO SERVER PROVIDED");
inline const QString TagLiveStreamStarted = QStringLiteral("LIVE STREAM STARTED");
inline const QString TagViewDoesNotExist = QStringLiteral("VIEW DOES NOT EXIST");
inline const QString TagEndLiveStreamBeforeDeletingView =
    QStringLiteral("END LIVE STREAM BEFORE DELETING VIEW");
inline const QString TagRequestedFramerateExceedsMaximumAllowed =
    QStringLiteral("REQUESTD FRAMERATE EXCEEDS MAXIMUM ALLOWED");
// Also the last word of CONNECTION FAILED and of CONNECTED BUT LOG IN FAILED, so it has to be
// matched as a whole value.
inline const QString TagFailed = QStringLiteral("FAILED");
inline const QString TagSucceeded = QStringLiteral("SUCCEEDED");
inline const QString TagAccepted = QStringLiteral("ACCEPTED");
inline const QString TagPlaybackNotEnabled = QStringLiteral("PLAYBACK NOT ENABLED");
inline const QString TagCameraReturnedError = QStringLiteral("CAMERA RETURNED ERROR");
inline const QString TagStopped = QStringLiteral("STOPPED");
inline const QString TagPaused = QStringLiteral("PAUSED");
inline const QString TagPlayingInForward = QStringLiteral("PLAYING IN FORWARD");
inline const QString TagShowingNextFrame = QStringLiteral("SHOWING NEXT FRAME");
inline const QString TagShowingPreviousFrame = QStringLiteral("SHOWING PREVIOUS FRAME");
inline const QString TagPlayingInReverse = QStringLiteral("PLAYING IN REVERSE");
inline const QString TagPlayingInFastForward = QStringLiteral("PLAYING IN FAST FORWARD");
inline const QString TagPlayingInFastReverse = QStringLiteral("PLAYING IN FAST REVERSE");
inline const QString TagPastEndOfStream = QStringLiteral("PAST END OF STREAM");
inline const QString TagPastBeginningOfStream = QStringLiteral("PAST BEGINNING OF STREAM");
inline const QString TagConnectedAndLoggedIn = QStringLiteral("CONNECTED AND LOGGED IN");
// Written as one word, unlike LIVE STREAM ENDED below; a space added here would no longer match a
// peer that sends VIEWCREATED.
inline const QString TagViewCreated = QStringLiteral("VIEWCREATED");
inline const QString TagViewDeleted = QStringLiteral("VIEWDELETED");
inline const QString TagLiveStreamEnded = QStringLiteral("LIVE STREAM ENDED");

}  // namespace vistrand::dvr_vocabulary
