/*
 * Plays the unit's side of one TCP connection: received bytes become request lines, each handled
 * request is recorded, and an answer is built and sent unless a fault prevents it. handleRequest
 * decides whether to answer, answer picks the reply and changes the log-in and polling state, and
 * deliver sends it at once or after a delay. Requests other than CONNECT and CLOSE need a log-in
 * first. Settings and faults are read from the DVR as requests arrive, so changes reach open
 * links.
 */
#include "dvrsim/DvrSimulatorLink.h"

#include <QTcpSocket>
#include <QTimer>

#include "dvrprotocol/DvrAnswers.h"
#include "dvrprotocol/DvrElementReader.h"
#include "dvrprotocol/DvrElementWriter.h"
#include "dvrprotocol/DvrVocabulary.h"
#include "dvrprotocol/PasswordMask.h"
#include "dvrsim/DvrSimulator.h"
#include "foundation/NumberText.h"

namespace vistrand {

DvrSimulatorLink::DvrSimulatorLink(QTcpSocket* socket, DvrSimulator& dvr)
    : QObject(&dvr), socket_(socket), dvr_(dvr), received_(dvr.settings().maximumLineBytes) {
  socket_->setParent(this);
  peer_ = socket_->peerAddress().toString() + u':' + QString::number(socket_->peerPort());
  connect(socket_, &QTcpSocket::readyRead, this, &DvrSimulatorLink::onReadyRead);
  connect(socket_, &QTcpSocket::disconnected, this, &DvrSimulatorLink::finish);
  connect(socket_, &QTcpSocket::errorOccurred, this, &DvrSimulatorLink::finish);
}

// The socket is a child and is destroyed after this body has run; its signals must no longer reach
// a link that is half gone.
DvrSimulatorLink::~DvrSimulatorLink() { socket_->disconnect(this); }

void DvrSimulatorLink::sendLine(const QString& text) { sendBytes(text.toUtf8() + '\n'); }

void DvrSimulatorLink::sendBytes(const QByteArray& bytes) {
  if (!ended_) socket_->write(bytes);
}

qint64 DvrSimulatorLink::bytesToWrite() const { return socket_->bytesToWrite(); }

void DvrSimulatorLink::drop() {
  if (ended_) return;
  socket_->abort();
  // abort may already have called finish through disconnected; the direct call covers a socket
  // that emits nothing, and ended_ makes a second call do nothing.
  finish();
}

void DvrSimulatorLink::finish() {
  if (ended_) return;
  // Set before the signal so that a nested call returns at once. A receiver must not delete the
  // link inside ended, because onReadyRead goes on using it after a drop.
  ended_ = true;
  emit ended(this);
}

void DvrSimulatorLink::onReadyRead() {
  received_.setMaximumLineBytes(dvr_.settings().maximumLineBytes);
  for (const QString& line : received_.take(socket_->readAll())) {
    if (ended_) return;
    handleRequest(line);
  }
  if (received_.overflowed() && !ended_) {
    dvr_.note(peer_ + QStringLiteral(": request line longer than ") +
              QString::number(received_.maximumLineBytes()) + QStringLiteral(" bytes, link dropped"));
    drop();
  }
}

void DvrSimulatorLink::handleRequest(const QString& text) {
  // Recorded before the faults apply, so dropped and unanswered requests are kept too.
  dvr_.recordRequest(text, peer_);
  const DvrSimulatorFaults& faults = dvr_.faults();
  if (faults.dropOnRequest) {
    dvr_.note(peer_ + QStringLiteral(": link dropped on request (fault)"));
    drop();
    return;
  }
  if (closing_ || faults.silent) return;
  const auto request = ReadDvrElements(text);
  if (!request || RequestName(*request).isEmpty()) {
    // What a unit says to a text it cannot read: an answer to nothing.
    deliver(DvrElementText(u"RESPONSE", u"") + DvrElementText(u"MESSAGE", dvr_vocabulary::TagFailed), false);
    return;
  }
  const bool close = RequestName(*request).toUpper() == u"CLOSE";
  // closing_ holds back requests that follow CLOSE while its answer is still waiting or going out.
  if (close) closing_ = true;
  deliver(answer(*request), close);
  // The fault starts with the next handled request on a polling link, not when it is switched on.
  // unending_ keeps it to one timer per link; the opened CHANNEL element is never closed, and
  // slices of digits follow.
  if (eventPolling_ && faults.unendingLine && !unending_) {
    dvr_.note(peer_ + QStringLiteral(": a line that never ends (fault)"));
    sendBytes(DvrElementText(u"EVENT", u"EventPolling").toUtf8() +
              DvrElementText(u"VS", dvr_.logicalName()).toUtf8() + "<CHANNEL>");
    unending_ = new QTimer(this);
    connect(unending_, &QTimer::timeout, this, &DvrSimulatorLink::sendUnendingSlice);
    unending_->start(kUnendingSliceMs);
  }
}

void DvrSimulatorLink::sendUnendingSlice() {
  // What the peer has not taken waits in the socket: the unit writes no faster than it reads.
  if (socket_->bytesToWrite() < kUnendingSliceBytes) sendBytes(QByteArray(kUnendingSliceBytes, '7'));
}

void DvrSimulatorLink::deliver(const QString& answer, bool thenClose) {
  QString text = answer;
  // sendLine still adds the line feed, so the peer receives a complete line whose content is cut
  // short.
  if (dvr_.faults().malformed && !text.isEmpty()) text.chop(1);
  const auto send = [this, text, thenClose] {
    sendLine(text);
    if (thenClose && !ended_) socket_->disconnectFromHost();
  };
  // answer has already changed the link's state, so a delay holds back only the text and the
  // closing. Passing this as the context cancels the call if the link is destroyed first.
  if (dvr_.faults().slowMs > 0) {
    QTimer::singleShot(dvr_.faults().slowMs, this, send);
  } else {
    send();
  }
}

QString DvrSimulatorLink::answer(const DvrElements& request) {
  const QString name = RequestName(request).toUpper();
  if (name == u"CONNECT") return answerConnect(request);
  if (name == u"CLOSE") {
    loggedIn_ = false;
    eventPolling_ = false;
    return DvrAnswerText(request, {u"VS"}, dvr_vocabulary::TagServerClosed);
  }
  if (!loggedIn_) return DvrAnswerText(request, {u"VS", u"VIEW"}, dvr_vocabulary::TagNoServerProvided);
  const QString channel = DvrElementValue(request, u"CHANNEL");
  if (name == u"BEGINLIVESTREAM") {
    return DvrAnswerText(request, {u"VIEW", u"VS", u"CHANNEL"},
                         channelUsable(channel) ? dvr_vocabulary::TagLiveStreamStarted
                                                : dvr_vocabulary::TagCameraReturnedError);
  }
  if (name == u"ENDLIVESTREAM")
    return DvrAnswerText(request, {u"VIEW", u"VS", u"CHANNEL"}, dvr_vocabulary::TagLiveStreamEnded);
  if (name == u"TRIGGERSTART") return answerTriggerStart(request);
  if (name == u"TRIGGERSTOP") {
    return DvrAnswerText(request, {u"VS"},
                         channelUsable(channel) ? dvr_vocabulary::TagSucceeded : dvr_vocabulary::TagFailed);
  }
  if (name == u"EVENTPOLLING") {
    const QString command = DvrElementValue(request, u"COMMAND");
    // An unknown COMMAND fails without touching eventPolling_.
    if (command.compare(u"Enable", Qt::CaseInsensitive) != 0 &&
        command.compare(u"Disable", Qt::CaseInsensitive) != 0) {
      return DvrAnswerText(request, {u"VS", u"COMMAND"}, dvr_vocabulary::TagFailed);
    }
    eventPolling_ = command.compare(u"Enable", Qt::CaseInsensitive) == 0;
    return DvrAnswerText(request, {u"VS", u"COMMAND"}, dvr_vocabulary::TagSucceeded);
  }
  // No search runs here, so there is nothing to terminate.
  if (name == u"SEARCHTERMINATE") {
    return DvrAnswerText(request, {u"VS", u"VIEW", u"CHANNEL"}, dvr_vocabulary::TagViewDoesNotExist);
  }
  // Views are the control's business; anything else is unknown to the unit.
  return DvrAnswerText(request, {u"VS", u"VIEW"}, dvr_vocabulary::TagFailed);
}

// The checks go from link to DVR name to password, and the first that fails gives the answer. A
// log-in under a wrong DVR name is therefore not counted as empty, whatever user and password it
// carries.
QString DvrSimulatorLink::answerConnect(const DvrElements& request) {
  if (loggedIn_)
    return DvrAnswerText(request, {u"VS"}, dvr_vocabulary::TagAlreadyConnectedOrServerIsNotClosed);
  const DvrSimulatorSettings& settings = dvr_.settings();
  if (DvrElementValue(request, u"VS").compare(settings.logicalName, Qt::CaseInsensitive) != 0) {
    return DvrAnswerText(request, {u"VS"}, dvr_vocabulary::TagUnableToFindServer);
  }
  const QString user = DvrElementValue(request, u"USERID");
  if (user.isEmpty() || DvrElementValue(request, u"PASSWORD").isEmpty()) dvr_.countEmptyLogIn();
  // contains is needed because value gives an empty text for an unknown user, which would equal an
  // empty password.
  const bool known =
      settings.users.contains(user) && settings.users.value(user) == DvrElementValue(request, u"PASSWORD");
  if (!known || dvr_.faults().refuseLogin) {
    dvr_.note(peer_ + QStringLiteral(": log-in of ") + user + QStringLiteral(" refused"));
    return DvrAnswerText(request, {u"VS"}, dvr_vocabulary::TagConnectedButLogInFailed);
  }
  loggedIn_ = true;
  user_ = user;
  dvr_.countLogIn(user);
  dvr_.note(peer_ + QStringLiteral(": ") + user + QStringLiteral(" logged in"));
  return DvrAnswerText(request, {u"VS"}, dvr_vocabulary::TagConnectedAndLoggedIn);
}

QString DvrSimulatorLink::answerTriggerStart(const DvrElements& request) {
  const auto framerate = NumericValue(DvrElementValue(request, u"FRAMERATE"));
  QString message = dvr_vocabulary::TagSucceeded;
  // A request that is wrong in itself is answered first, so triggerFails affects only otherwise
  // good ones. With a maximum of 30, a framerate of 0 fails, 30 succeeds and 31 gets the answer
  // for exceeding it.
  if (!channelUsable(DvrElementValue(request, u"CHANNEL")) || !framerate || *framerate <= 0) {
    message = dvr_vocabulary::TagFailed;
  } else if (*framerate > dvr_.settings().maximumFramerate) {
    message = dvr_vocabulary::TagRequestedFramerateExceedsMaximumAllowed;
  } else if (dvr_.faults().triggerFails) {
    message = dvr_vocabulary::TagFailed;
  }
  return DvrAnswerText(request, {u"VS", u"CHANNEL", u"FRAMERATE"}, message);
}

// With 16 channels, 1 and 16 pass while 0, 17 and 2.5 do not; the comparison with the int cast
// refuses fractions.
bool DvrSimulatorLink::channelUsable(const QString& text) const {
  const auto channel = NumericValue(text);
  return channel && *channel == static_cast<int>(*channel) && *channel >= 1 &&
         *channel <= dvr_.settings().channels;
}

}  // namespace vistrand
