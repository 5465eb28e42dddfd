/*
 * Plays one log-in against a DVR and reports its outcome once. start() opens the connection,
 * onConnected() sends the connect request, and onReadyRead() waits for the line that answers it.
 * Socket errors, the timeout and the answer all end in report(), which lets only the first of them
 * through. A probe is therefore good for one start().
 */
#include "host/DvrLoginProbe.h"

#include "dvrprotocol/DvrElement.h"
#include "dvrprotocol/DvrElementReader.h"
#include "dvrprotocol/DvrRequest.h"
#include "dvrprotocol/DvrVocabulary.h"
#include "foundation/ControlCharacters.h"

namespace vistrand::host {
namespace {

void Wipe(QString& text) {
  text.fill(u'\0');
  text.clear();
}

}  // namespace

DvrLoginProbe::DvrLoginProbe(QObject* parent) : QObject(parent) {
  timeout_.setSingleShot(true);
  connect(&timeout_, &QTimer::timeout, this, &DvrLoginProbe::onTimeout);
  connect(&socket_, &QTcpSocket::connected, this, &DvrLoginProbe::onConnected);
  connect(&socket_, &QTcpSocket::readyRead, this, &DvrLoginProbe::onReadyRead);
  connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
    // The order matters to the reader of the result: a refusal has an outcome of its own, and a
    // close counts as a missing answer only once the connection stood.
    if (error == QAbstractSocket::ConnectionRefusedError)
      report(Outcome::ConnectionRefused, QStringLiteral("connection refused"));
    else if (error == QAbstractSocket::RemoteHostClosedError && connected_)
      report(Outcome::Other, QStringLiteral("the DVR closed the connection without an answer"));
    else
      report(Outcome::Other, socket_.errorString());
  });
}

DvrLoginProbe::~DvrLoginProbe() { Wipe(target_.password); }

void DvrLoginProbe::start(Target target, int timeoutMs) {
  target_ = std::move(target);
  timeoutMs_ = timeoutMs;
  // One timer covers connecting and logging in together: with 3000 ms, a connection that takes
  // 2000 leaves 1000 for the answer.
  timeout_.start(timeoutMs);
  socket_.connectToHost(target_.address, target_.port);
}

void DvrLoginProbe::onConnected() {
  connected_ = true;
  UDTTarsenViewPane pane;
  pane.LogicalName = target_.logicalName;
  pane.IP = target_.address;
  pane.PortLiveVideo = target_.port;
  pane.UserName = target_.user;
  pane.Password = target_.password;
  const DvrRequest request = DvrRequest::Connect(pane);
  Wipe(pane.Password);
  Wipe(target_.password);
  // A value that would break the line is never sent: the DVR would read another request.
  if (request.UnsafeElement()) {
    report(Outcome::Other,
           QStringLiteral("the login's user name or password holds \"<\", \">\" or a line end"));
    return;
  }
  QString text = request.Text();
  socket_.write(text.toUtf8() + '\n');
  Wipe(text);
}

void DvrLoginProbe::onReadyRead() {
  // The bytes go through lines_ because the DVR's answer may arrive in several pieces, or several
  // lines in one.
  for (const QString& line : lines_.take(socket_.readAll())) {
    const auto elements = ReadDvrElements(line);
    // A line that cannot be read as elements is passed over; the timeout bounds the wait if
    // nothing better follows.
    if (!elements) continue;
    const QString message = DvrElementValue(*elements, dvr_vocabulary::TagMessage);
    if (message.isEmpty()) continue;  // a keep-alive or a report: not the answer
    if (message == dvr_vocabulary::TagConnectedAndLoggedIn) {
      // The session ends at once, as a server object's closing ends it.
      socket_.write(DvrRequest::Close(target_.logicalName).Text().toUtf8() + '\n');
      socket_.disconnectFromHost();
      report(Outcome::LoggedIn, QStringLiteral("logged in as %1").arg(target_.user));
    } else if (message == dvr_vocabulary::TagUnableToFindServer) {
      report(Outcome::UnknownName, message);
    } else if (message.startsWith(dvr_vocabulary::TagConnectedButLogInFailed)) {
      // Matched by its beginning only, so a refusal with further text after the tag still counts
      // as one; the two cases above need the exact message.
      report(Outcome::LogInRefused, message);
    } else {
      report(Outcome::Other,
             QStringLiteral("the DVR answered \"%1\"").arg(CaretEscaped(ShortSample(message))));
    }
    // The first line with a message decides, and whatever follows it in the same read is ignored.
    return;
  }
  if (lines_.overflowed())
    report(Outcome::Other, QStringLiteral("the DVR's answer is no line of its protocol"));
}

void DvrLoginProbe::onTimeout() {
  report(Outcome::NoAnswer, connected_
                                ? QStringLiteral("no answer to the log-in within %1 ms").arg(timeoutMs_)
                                : QStringLiteral("no answer within %1 ms").arg(timeoutMs_));
}

void DvrLoginProbe::report(Outcome outcome, const QString& detail) {
  // Later events, such as the DVR closing the connection after a log-in, find the outcome already
  // given.
  if (reported_) return;
  reported_ = true;
  timeout_.stop();
  // abort() throws away unsent bytes, and after a log-in the close request may still be among
  // them; that path has already asked for an orderly disconnect.
  if (outcome != Outcome::LoggedIn) socket_.abort();
  emit finished(outcome, detail);
}

}  // namespace vistrand::host
