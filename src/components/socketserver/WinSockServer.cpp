/*
 * Accepts workstation connections over TCP, with or without TLS, admits them by challenge or
 * client certificate, or at once when no authentication is required, and carries records between
 * them and the server object. Bytes pass from Drain through the framer to HandleAuthAnswer until
 * the client is admitted, then to Deliver and the server's Callback; replies return through
 * CommandDone or CurrentVideoFile, SendFramed and Send. Once in the shared clients_ table, a
 * connection ends through Close. Connect must come first, as it loads the secrets and starts the
 * listener, and DeviceFormClose ends the service again.
 */
#include "components/socketserver/WinSockServer.h"

#include <QHostAddress>
#include <QVarLengthArray>

#include "com/ComponentFactory.h"
#include "components/socketserver/ChallengeAuth.h"
#include "components/socketserver/CommandAudit.h"
#include "components/socketserver/SecretFile.h"
#include "components/socketserver/WorkstationSocket.h"
#include "components/socketserver/WorkstationTlsSocket.h"
#include "foundation/Clock.h"
#include "foundation/Constants.h"
#include "foundation/FailureTrap.h"
#include "foundation/Latin1Text.h"
#include "foundation/Trace.h"
#include "watch/SiteWatch.h"

namespace vistrand {
namespace {

// Has to stay above the two names below: constants of one source file are initialised in the order
// they are written, and both are built from this one.
const QString kModule = QStringLiteral("MorvaneWinSockServer, clsWinSockServer");
// Trap names of the calls made for every record, made once.
const QString kDataArrivalProcedure = kModule + QStringLiteral(", DataArrival");
const QString kCloseProcedure = kModule + QStringLiteral(", Close");
constexpr int kTraceLevel = 8;
// Both the size of the read buffer and the mark by which Drain tells a full read from one that
// emptied the kernel.
constexpr qint64 kReadChunk = 64 * 1024;
// How long a graceful Close lets a socket go on sending its remaining output, such as the NK of a
// failed authentication.
constexpr int kLingerMs = 5000;
// Before authentication the only record a client may send is its answer.
constexpr std::int32_t kAnswerRecordLimit = 256;

// Where every component of the thread reads its workstations' bytes before the framer takes
// them: one buffer, not one a client, since a read is over before the next begins.
char* ReadBuffer() {
  // Thread-local, so components on different threads do not write over each other's bytes. What is
  // read here must be fed to a framer before control can reach another read.
  thread_local char buffer[kReadChunk];
  return buffer;
}

}  // namespace

WinSockServer::WinSockServer(SocketServerSettings settings) : settings_(std::move(settings)) {
  // Indexes are 16-bit and run to 32767, hence the upper bound; the lower bound of 1 keeps a zero
  // or negative setting from refusing everyone.
  settings_.maxClients = std::clamp(settings_.maxClients, 1, 32767);
  settings_.maxPendingAuthentications = std::clamp(settings_.maxPendingAuthentications, 1, 32767);
  settings_.maxPendingPerAddress = std::clamp(settings_.maxPendingPerAddress, 1, 32767);
  // Three bytes are the start character, one character of text and the end character, the smallest
  // record with any content.
  settings_.maxRecordBytes = std::max(settings_.maxRecordBytes, 3);
  // After this line the pointer is never null, which Accept and RefusalOf rely on. The component
  // does not own the count, so it must outlive the component.
  if (!settings_.unauthenticated) settings_.unauthenticated = &UnauthenticatedConnections::Process();
  connect(&listener_, &ListeningSocket::accepted, this, &WinSockServer::Accept);
  // One tick for the components of every DVR (a deadline is kept to within one interval).
  housekeeping_.callOnTimeout([this] { CloseLateClients(); });
}

WinSockServer::~WinSockServer() {
  // Overwrites the key bytes in memory before they are released; the workstations' own secrets go
  // the same way through Wipe.
  if (!secret_.isEmpty()) secret_.fill('\0');
  identities_.Wipe();
}

void WinSockServer::Register(SocketServerSettings settings) {
  // The settings are captured by value: each component made gets its own copy, and later changes
  // to the caller's settings do not reach it.
  ComponentFactory::Register(kSocketServerProgId,
                             [settings] { return std::make_shared<WinSockServer>(settings); });
}

QString WinSockServer::Head(QStringView procedure) const {
  return TraceHead(kModule, procedure, QString::number(dvrCurrent_));
}

bool WinSockServer::Connect(std::weak_ptr<SocketEventSink> server, const QString& sRemoteHost,
                            std::uint16_t ServerPort, const QString& dvrAddress, std::int32_t LogLevelMask,
                            bool blnDebugMode) {
  return Trap(kModule + QStringLiteral(", Connect"), false, [&] {
    // Held weakly, so this component does not keep its server object alive. Each use locks it
    // first and does without the server when it is gone.
    server_ = std::move(server);
    remoteHost_ = sRemoteHost;
    dvrAddress_ = dvrAddress;
    logLevelMask_ = LogLevelMask;
    debugMode_ = blnDebugMode;
    if (ServerPort == 0) Raise(QStringLiteral("ServerPort=0 is not a port, not listening"));
    // QHostAddress parses literal IPv4 or IPv6 addresses and looks up no names, so a host name in
    // the setting raises here.
    QHostAddress address;
    if (!address.setAddress(settings_.listenAddress))
      Raise(QStringLiteral("listen address ") + settings_.listenAddress +
            QStringLiteral(" is not an address"));
    // The files are read into locals first. A secret, clients or certificate file that raises
    // leaves the tls_, secret_ and identities_ of an earlier Connect in use.
    const QByteArray secret =
        settings_.secretFile.isEmpty() ? QByteArray() : ReadSecretFile(settings_.secretFile);
    WorkstationClients identities = settings_.clientsFile.isEmpty()
                                        ? WorkstationClients()
                                        : WorkstationClients::Read(settings_.clientsFile);
    // Without a CA file the TLS configuration does not verify clients, so no certificate could
    // ever stand for a workstation.
    if (identities.NamesCertificates() && settings_.tls.caFile.isEmpty())
      Raise(QStringLiteral("the clients file ") + settings_.clientsFile +
            QStringLiteral(" names workstations by certificate, which needs a TLS CA file, not listening"));
    if (secret.isEmpty() && identities.size() == 0 && !address.isLoopback())
      Raise(QStringLiteral("listening on ") + settings_.listenAddress +
            QStringLiteral(" needs a shared secret file, not listening"));
    std::optional<QSslConfiguration> tls;
    if (settings_.tls.enabled()) tls = ServerTlsConfiguration(settings_.tls);
    // An empty optional is what makes Accept create plain sockets, so the new value also replaces
    // TLS that an earlier Connect had turned on.
    tls_ = std::move(tls);
    secret_ = secret;
    identities_.Wipe();
    identities_ = std::move(identities);
    serving_ = true;
    // A repeated Connect to the same address and port keeps the listener and the clients already
    // connected; the new secrets and TLS settings apply to authentications and connections from
    // now on.
    if (listener_.IsListening() && QHostAddress(listener_.Address()) == address &&
        listener_.Port() == ServerPort)
      return true;
    if (!listener_.ListenTcp(settings_.listenAddress, ServerPort))
      Raise(QStringLiteral("cannot listen on ") + settings_.listenAddress + u':' +
            QString::number(ServerPort) + QStringLiteral(", ") + listener_.ErrorString());
    // Started only once listening has succeeded. The early return above needs no start, because
    // the listener it finds was opened by an earlier pass through here.
    housekeeping_.start();
    LogDebug(Head(u"Connect") + QStringLiteral("Listening=") + settings_.listenAddress + u':' +
                 QString::number(ServerPort) + QStringLiteral(", Authentication=") +
                 BoolText(AuthenticationRequired()) + QStringLiteral(", Clients file=") +
                 QString::number(identities_.size()) + QStringLiteral(", sRemoteHost=") + remoteHost_ +
                 QStringLiteral(", DVR=") + dvrAddress_ + u';',
             kTraceLevel);
    return true;
  });
}

// Counts from the table each time instead of keeping a counter, so no path that admits or closes a
// client has a number to keep in step.
int WinSockServer::AuthenticatedCount() const {
  return static_cast<int>(std::count_if(clients_.cbegin(), clients_.cend(),
                                        [](const Client& c) { return c->authenticated && !c->closed; }));
}

// An empty address matches every waiting connection, which gives the total; otherwise only those
// from that address count.
int WinSockServer::PendingCount(const QString& address) const {
  return static_cast<int>(std::count_if(clients_.cbegin(), clients_.cend(), [&](const Client& c) {
    return !c->authenticated && !c->closed && (address.isEmpty() || c->address == address);
  }));
}

// Returns the reason to refuse a new connection, or an empty string to let it in. The connection
// being judged is not in clients_ yet, so reaching a limit is enough: with maxPendingPerAddress at
// 4 and four waiting from one address, the fifth is refused. kind is set only on refusal and is
// the key under which LogLimited groups repeats; only the per-address limit puts the address in
// it.
QString WinSockServer::RefusalOf(const QString& address, QString* kind) const {
  if (AuthenticatedCount() >= settings_.maxClients) {
    *kind = QStringLiteral("client limit");
    return QStringLiteral("client limit of ") + QString::number(settings_.maxClients) +
           QStringLiteral(" reached");
  }
  // The limits below concern connections waiting to authenticate, and without authentication there
  // are none.
  if (!AuthenticationRequired()) return {};
  if (PendingCount() >= settings_.maxPendingAuthentications) {
    *kind = QStringLiteral("authentication limit");
    return QString::number(settings_.maxPendingAuthentications) +
           QStringLiteral(" connections are waiting to authenticate");
  }
  if (settings_.unauthenticated->Count() >= settings_.unauthenticated->Limit()) {
    *kind = QStringLiteral("unauthenticated connection limit");
    return QString::number(settings_.unauthenticated->Limit()) +
           QStringLiteral(
               " connections of the process are waiting to authenticate (half its descriptor limit)");
  }
  if (PendingCount(address) >= settings_.maxPendingPerAddress) {
    *kind = QStringLiteral("authentication limit of ") + address;
    return QString::number(settings_.maxPendingPerAddress) + QStringLiteral(" connections from ") + address +
           QStringLiteral(" are waiting to authenticate");
  }
  return {};
}

// Writes the line at once or only counts it, as the limiter decides for its kind. A line written
// after seven were held back ends in "(and 7 more in the last minute)"; counts that no later line
// picks up are written by CloseLateClients.
void WinSockServer::LogLimited(const QString& kind, const QString& line) {
  const RepeatLimiter::Decision decision = refusals_.Note(kind, MonotonicMilliseconds());
  housekeeping_.Wake();  // its summary is the housekeeping's
  if (!decision.write) return;
  LogAlwaysEventFile(decision.heldBack > 0
                         ? line + QStringLiteral(" (and ") + QString::number(decision.heldBack) +
                               QStringLiteral(" more in the last minute)")
                         : line);
}

// Takes over a freshly accepted descriptor. The limits and the waiting time after failures are
// checked before an index is given out, so a refused connection never enters clients_ and needs no
// Close.
void WinSockServer::Accept(int descriptor) {
  WorkstationLink* socket =
      tls_ ? static_cast<WorkstationLink*>(new WorkstationTlsSocket(descriptor, *tls_, this))
           : new WorkstationSocket(descriptor, this);
  const QString& address = socket->PeerAddress();
  const QString peer = address + u':' + QString::number(socket->PeerPort());
  // One reading of the clock serves both the waiting time and connectedMs, from which both
  // deadlines in CloseLateClients are measured.
  const qint64 now = MonotonicMilliseconds();
  QString kind;
  if (const QString why = RefusalOf(address, &kind); !why.isEmpty()) {
    LogLimited(kind,
               Head(u"Accept") + QStringLiteral("??? ERROR, ") + why + QStringLiteral(", refused ") + peer);
    socket->Abort();
    return;
  }
  // A failed handshake is a failed try too, so TLS slows an address down without a secret as well.
  if ((AuthenticationRequired() || tls_) && failures_.WaitBeforeNextTry(address, now) > 0) {
    // Traced and not logged as an error: the failures that led to the wait have had their own log
    // lines.
    Trace(kTraceLevel, [&] {
      return Head(u"Accept") + QStringLiteral("refused ") + peer + QStringLiteral(", failures=") +
             QString::number(failures_.RefusalsOf(address)) + QStringLiteral(", wait=") +
             QString::number(failures_.WaitBeforeNextTry(address, now)) + u';';
    });
    socket->Abort();
    return;
  }
  const std::int16_t index = NextIndex();
  // Until Admit raises it, the framer's limit is 256 bytes, so an unauthenticated peer cannot make
  // it collect a record of the full size.
  auto client = std::make_shared<WorkstationConnection>(
      index, socket, AuthenticationRequired() ? kAnswerRecordLimit : settings_.maxRecordBytes);
  client->address = address;
  client->peer = peer;
  client->connectedMs = now;
  // Without authentication the client counts as admitted from the start, and its first record
  // already goes to Deliver.
  client->authenticated = !AuthenticationRequired();
  client->identity = QStringLiteral("none");
  // The place taken in the shared count is handed to the client's slot, which gives it back in
  // Admit or Close, whichever comes first.
  if (!client->authenticated && settings_.unauthenticated->TryTake())
    client->unauthenticated = UnauthenticatedSlot(settings_.unauthenticated);
  clients_.insert(index, client);
  housekeeping_.Wake();
  // The handlers hold the connection weakly: a signal that comes after the last owner has let go
  // finds nothing and does nothing, and the socket does not keep its own connection object alive.
  std::weak_ptr<WorkstationConnection> weak = client;
  connect(socket, &WorkstationLink::readyRead, this, [this, weak] {
    if (const auto c = weak.lock()) Drain(c);
  });
  connect(socket, &WorkstationLink::peerGone, this, [this, weak] {
    if (const auto c = weak.lock()) OnPeerClosed(c);
  });
  Trace(kTraceLevel, [&] {
    return Head(u"Accept") + QStringLiteral("Index=") + QString::number(index) +
           QStringLiteral(", RemoteHost=") + peer + QStringLiteral(", Clients=") +
           QString::number(clients_.size()) + u';';
  });
  // When certificates may name workstations, the challenge waits for the handshake, since
  // OnHandshakeDone may admit the client without one.
  if (AuthenticationRequired() && tls_ && identities_.NamesCertificates()) {
    // The certificate is known once the handshake is done; it may stand for the answer.
    connect(socket, &WorkstationLink::handshakeDone, this, [this, weak] {
      if (const auto c = weak.lock()) OnHandshakeDone(c);
    });
  } else if (AuthenticationRequired()) {
    SendChallenge(client);
  } else {
    // A client that needs no authentication is not passed to Admit, so the new number is reported
    // here.
    ReportWorkstations();
  }
}

// Tells the server object the current number of admitted clients. It has to be called after the
// table or a client's state has changed, as it counts what is there now.
void WinSockServer::ReportWorkstations() {
  const auto server = server_.lock();
  if (!server) return;
  int connected = 0;
  for (const Client& client : std::as_const(clients_)) connected += client->authenticated && !client->closed;
  server->WorkstationsChanged(connected);
}

// Hands out the next free index and moves on past it. With nextIndex_ at 5 and clients 5 and 6
// connected, it returns 7 and leaves 8 for the next call; after 32767 it starts at 1 again. An
// index just freed is thus not given out again at once, and a late reply to it is unlikely to
// reach a newcomer.
std::int16_t WinSockServer::NextIndex() {
  // Client 0 reads as an empty slot in the queues, so indexes run 1 to 32767.
  while (clients_.contains(nextIndex_) || nextIndex_ < 1)
    nextIndex_ = nextIndex_ >= 32767 ? 1 : nextIndex_ + 1;
  const std::int16_t index = nextIndex_;
  nextIndex_ = nextIndex_ >= 32767 ? 1 : nextIndex_ + 1;
  return index;
}

// Alternates between taking complete records out of the framer and reading more bytes, until the
// kernel has no more or the client is closed. One call can authenticate a client and go on to
// deliver the records that came in behind its answer.
void WinSockServer::Drain(const Client& client) {
  if (client->closed) return;
  // The running call further up the stack still works on this client's framer and record, so a
  // nested one must not read or feed anything.
  if (client->delivering) {
    // A Callback runs an event loop of its own: the bytes wait in the kernel until it returns.
    client->readPaused = true;
    // Without this the read notifier would fire again and again for bytes that nobody takes.
    if (client->socket) client->socket->SetReading(false);
    return;
  }
  const auto keepAlive = weak_from_this().lock();  // a Callback may drop this component
  client->delivering = true;
  // A read that leaves room in the buffer took all the kernel held: what comes
  // later wakes the read notifier again, so no second read looks for it now.
  bool kernelEmptied = false;
  while (!client->closed && client->socket) {
    // Asked before each read, so records already buffered are handled first, in the order they
    // came, and the framer does not pile up input.
    const RecordFramer::Step step = client->framer.Next();
    if (step.dropped > 0)
      Trace(kTraceLevel, [&] {
        return Head(u"Drain") + QStringLiteral("Index=") + QString::number(client->index) +
               QStringLiteral(", dropped bytes outside a record=") + QString::number(step.dropped) + u';';
      });
    if (step.outcome == RecordFramer::Outcome::Record) {
      // Looked at again for each record, because the one before it may have been the answer that
      // admitted the client.
      if (client->authenticated)
        Deliver(client, step.record);
      else
        HandleAuthAnswer(client, step.record.toByteArray());
      continue;
    }
    // Both branches close the connection. An admitted client is cut off and reported to the server
    // object; one still authenticating counts as a failed try.
    if (step.outcome == RecordFramer::Outcome::Oversized) {
      Watch().recordsRefused.Add();
      const QString line = Head(u"Drain") + QStringLiteral("??? ERROR, record longer than ") +
                           QString::number(client->framer.Limit()) + QStringLiteral(" bytes from Index=") +
                           QString::number(client->index) + QStringLiteral(", RemoteHost=") + client->peer +
                           QStringLiteral(", connection closed");
      if (client->authenticated) {
        // A client that reconnects is a new one: the lines are limited per address.
        LogLimited(QStringLiteral("oversized records from ") + client->address, line);
        Close(client, false, true);
        break;
      }
      // An overlong answer is a wrong answer: the client is told so before the close.
      failures_.NoteRefusal(client->address, MonotonicMilliseconds());
      LogLimited(QStringLiteral("authentication failed from ") + client->address, line);
      Send(client, AuthRecord("NK"));
      // Graceful, so that the NK just written can still leave; an abort would throw it away.
      Close(client, true, false);
      break;
    }
    if (kernelEmptied) break;
    const qsizetype count = client->socket->Read(ReadBuffer(), kReadChunk);
    if (count == 0) break;
    // For example, a read of 100 bytes is below 65536 and ends the loop once its records are
    // handled, while a read of exactly 65536 is followed by another.
    kernelEmptied = count < kReadChunk;
    client->framer.Feed(QByteArrayView(ReadBuffer(), count));
  }
  // Cleared before reading resumes, so that the next readyRead runs a full Drain and does not
  // pause the socket again.
  client->delivering = false;
  if (client->readPaused && client->socket) {
    client->readPaused = false;
    client->socket->SetReading(true);
  }
  // The peer left while records were still being handled: its end was only noted in peerGone and
  // is carried out now, after the last of them.
  if (client->peerGone && !client->closed) EndPeerClosed(client);
}

// The nonce is kept with the client, as HandleAuthAnswer computes the expected answer from it; on
// the wire it travels as hex digits.
void WinSockServer::SendChallenge(const Client& client) {
  client->nonce = NewChallengeNonce();
  Send(client, AuthRecord(client->nonce.toHex()));
}

// A certificate name that belongs to a workstation admits the client straight away; any other
// falls back to the challenge, where a secret can still admit it.
void WinSockServer::OnHandshakeDone(const Client& client) {
  if (client->closed || client->authenticated || !client->socket) return;
  if (const WorkstationIdentity* identity =
          identities_.FindByCertificate(client->socket->PeerCertificateName()))
    Admit(client, identity);
  else
    SendChallenge(client);
}

// Makes a client a full one after a right answer or a known certificate. identity is null for the
// shared secret.
void WinSockServer::Admit(const Client& client, const WorkstationIdentity* identity) {
  // Waiting connections are not counted in the client limit when accepted, so it is checked again
  // here. With 63 of 64 places taken and two clients answering, the first becomes number 64 and
  // the second is turned away.
  if (AuthenticatedCount() >= settings_.maxClients) {
    // The others filled the limit while this one answered: a right answer, so no failure.
    LogLimited(QStringLiteral("client limit"), Head(u"Authenticate") +
                                                   QStringLiteral("??? ERROR, client limit of ") +
                                                   QString::number(settings_.maxClients) +
                                                   QStringLiteral(" reached, refused ") + client->peer);
    Close(client, false, false);
    return;
  }
  client->authenticated = true;
  client->unauthenticated.Release();
  client->nonce.clear();
  client->identity = identity ? identity->name : QStringLiteral("shared secret");
  // Under the shared secret role stays unset, which Permitted takes as leave for every command.
  if (identity) client->role = identity->role;
  // Raised from 256 bytes to the full record size before Drain asks the framer for the next
  // record.
  client->framer.SetLimit(settings_.maxRecordBytes);
  // One success clears the address's failures, and with them the waiting time Accept would impose
  // on its next connection.
  failures_.Forget(client->address);
  Send(client, AuthRecord("OK"));
  ReportWorkstations();
  Trace(kTraceLevel, [&] {
    return Head(u"Authenticate") + QStringLiteral("Index=") + QString::number(client->index) +
           QStringLiteral(", RemoteHost=") + client->peer + QStringLiteral(", authenticated as ") +
           client->identity + u';';
  });
}

// Checks the one answer a client may give to its challenge. A malformed record, an unknown
// workstation and a wrong answer all end in the same NK and close, so the peer does not learn
// which it was; each counts as a failure of its address.
void WinSockServer::HandleAuthAnswer(const Client& client, const QByteArray& record) {
  auto value = AuthRecordValue(record);
  // With a clients file the answer names its workstation: ANSWER, separator, NAME.
  const WorkstationIdentity* identity = nullptr;
  if (value && identities_.size() > 0) {
    const qsizetype separator = value->indexOf(kFieldSeparator);
    identity = separator < 0 ? nullptr : identities_.Find(QString::fromLatin1(value->mid(separator + 1)));
    // An answer without a separator or with an unknown name loses its value here and fails the
    // checks below.
    value = identity ? std::optional(value->left(separator)) : std::nullopt;
  }
  // With a clients file only its secrets count, never a shared one.
  const QByteArray none;
  // The named workstation's secret, or the shared one when there is no clients file. An unknown
  // name gets the empty key, which the test below rejects.
  const QByteArray& key = identity ? identity->secret : identities_.size() > 0 ? none : secret_;
  // Each nonce byte takes two hex digits, and an answer of another length becomes empty, which
  // cannot match.
  const QByteArray answer =
      value && value->size() == 2 * kChallengeNonceBytes ? QByteArray::fromHex(*value) : QByteArray();
  // QByteArray::fromHex skips characters that are not hex digits, so the value is turned back and
  // compared: "A1" gives "a1" and passes, "zz" gives an empty text and does not.
  const bool hexOnly = value && QByteArray::fromHex(*value).toHex() == value->toLower();
  if (!client->nonce.isEmpty() && hexOnly && !key.isEmpty() &&
      AnswerMatches(ChallengeAnswer(key, client->nonce), answer)) {
    Admit(client, identity);
    return;
  }
  // Noted before the log line is built, so the number of failures written there includes this one.
  failures_.NoteRefusal(client->address, MonotonicMilliseconds());
  Watch().authenticationFailures.Add();
  LogLimited(QStringLiteral("authentication failed from ") + client->address,
             Head(u"Authenticate") + QStringLiteral("??? ERROR, authentication failed, Index=") +
                 QString::number(client->index) + QStringLiteral(", RemoteHost=") + client->peer +
                 QStringLiteral(", failures=") + QString::number(failures_.RefusalsOf(client->address)) +
                 QStringLiteral(", connection closed"));
  Send(client, AuthRecord("NK"));
  Close(client, true, false);
}

// Hands one record of an admitted client to the server object. The Callback runs inside this call,
// so replies it causes pass through CommandDone before it returns, and the audit entry depends on
// that.
void WinSockServer::Deliver(const Client& client, QByteArrayView record) {
  if (debugMode_)
    Trace(kTraceLevel, [&] {
      return Head(u"DataArrival") + QStringLiteral("Index=") + QString::number(client->index) +
             QStringLiteral(", Bytes=") + QString::number(record.size()) + u';';
    });
  const auto server = server_.lock();
  // After DeviceFormClose, or once the server object is gone, records are dropped without a reply.
  if (!server || !serving_) return;
  const std::optional<std::int32_t> code = RecordCode(record);
  if (code && !Permitted(client, *code, record)) return;
  const bool audited = code && AuditedCommand(*code);
  if (audited) {
    // Opens the window in which CommandDone watches for this command's reply. If none comes before
    // the Callback returns, the entry keeps "no reply".
    client->auditCode = *code;
    client->auditOutcome = QStringLiteral("no reply");
  }
  // Latin-1 turns each byte into exactly one character, so nothing in the record is lost or
  // merged.
  Trap(kDataArrivalProcedure,
       [&] { server->Callback(kSocketEventDataArrival, client->index, QString::fromLatin1(record)); });
  if (audited) {
    // Closes the window first: a later reply with the same code must not change an outcome already
    // written.
    client->auditCode = -1;
    Audit(client, *code, client->auditOutcome, record);
  }
}

// Decides whether the client's role may give this command; a client without a role may give them
// all. A refusal is logged, audited and answered with the code, the separator and NK, so the
// workstation is not left waiting for a reply.
bool WinSockServer::Permitted(const Client& client, std::int32_t code, QByteArrayView record) {
  if (!client->role || RoleAllows(*client->role, code)) return true;
  LogLimited(QStringLiteral("commands refused to Index=") + QString::number(client->index),
             Head(u"DataArrival") + QStringLiteral("??? ERROR, command ") + QString::number(code) +
                 QStringLiteral(" refused to ") + client->identity + u' ' + RoleName(*client->role) +
                 QStringLiteral(", Index=") + QString::number(client->index) +
                 QStringLiteral(", RemoteHost=") + client->peer);
  Audit(client, code, QStringLiteral("refused: ") + RoleName(*client->role), record);
  SendFramed(client->index, QString::number(code) + QChar(kFieldSeparator) + QStringLiteral("NK"),
             u"DataArrival");
  return false;
}

// Writes one entry to the audit trail. Without an ID from the server object the DVR is named by
// dvrCurrent_ less one, so 3 gives "2"; the role follows the identity only where there is one.
void WinSockServer::Audit(const Client& client, std::int32_t code, const QString& outcome,
                          QByteArrayView record) {
  const auto server = server_.lock();
  const QString id = server ? server->DvrId() : QString();
  WriteAuditEntry({(id.isEmpty() ? QString::number(dvrCurrent_ - 1) : id) + u' ' + dvrAddress_, client->peer,
                   client->role ? client->identity + u' ' + RoleName(*client->role) : client->identity, code,
                   outcome, ClaimedNames(code, record)});
}

// Sends a reply to one client and, on the way, picks up what the audit needs from it.
void WinSockServer::CommandDone(std::int16_t Index, const QString& sReply) {
  // An index with no client skips the audit part; SendFramed then traces the reply as dropped.
  if (const Client client = clients_.value(Index)) {
    // Replies to 41 and the like pass here at full rate: only an audited one is looked at.
    const int code =
        sReply.size() > 2 && sReply[2] == QChar(kFieldSeparator) && sReply[0].isDigit() && sReply[1].isDigit()
            ? sReply[0].digitValue() * 10 + sReply[1].digitValue()
            : -1;
    // While an audited command runs, the first field after its code becomes the outcome: a reply
    // of the code, OK and further fields is recorded as "OK". The separator in the comparison
    // keeps a code from matching a longer one that starts with the same digits.
    if (client->auditCode >= 0 &&
        sReply.startsWith(QString::number(client->auditCode) + QChar(kFieldSeparator)))
      client->auditOutcome = sReply.section(QChar(kFieldSeparator), 1, 1);
    else if (GrantReply(code))
      Audit(client, code, QStringLiteral("granted"));
  }
  SendFramed(Index, sReply, u"CommandDone");
}

// Adds the address and identity while the client is in the table. Close removes it first, so
// afterwards, even during the Callback that reports the close, only "client 3" is left.
QString WinSockServer::ClientIdentity(std::int16_t Index) const {
  const QString client = SocketComponent::ClientIdentity(Index);
  const auto at = clients_.constFind(Index);
  if (at == clients_.constEnd()) return client;
  const QString identity =
      (*at)->identity.isEmpty() ? QString() : QStringLiteral(" (") + (*at)->identity + u')';
  return client + QStringLiteral(" at ") + (*at)->peer + identity;
}

void WinSockServer::CurrentVideoFile(std::int16_t Index, const QString& sReply) {
  SendFramed(Index, sReply, u"CurrentVideoFile");
}

// Puts the start and end characters around a reply for one client. A reply to a client that has
// gone or is not yet admitted is dropped with a trace, since commands may finish after their
// sender has left.
void WinSockServer::SendFramed(std::int16_t index, const QString& text, QStringView procedure) {
  const Client client = clients_.value(index);
  if (!client || !client->authenticated) {
    Trace(kTraceLevel, [&] {
      return Head(procedure) + QStringLiteral("no client Index=") + QString::number(index) +
             QStringLiteral(", reply dropped;");
    });
    return;
  }
  // One buffer for the framed record.
  QByteArray bytes;
  // Room for one byte per character, plus the start and end characters.
  bytes.reserve(text.size() + 2);
  bytes.append(kRecordStart);
  AppendLatin1(bytes, text);
  bytes.append(kRecordEnd);
  Send(client, bytes);
}

// Sends the text to every admitted client. Unlike SendFramed it adds no start or end character, so
// the caller's text goes out exactly as given.
void WinSockServer::SendCommand(const QString& text) {
  // One buffer for every client: each socket holds it until the kernel has it.
  const QByteArray bytes = Latin1Bytes(text);
  // A send may close a client and so change the table: the clients of now, without a heap list for a few.
  QVarLengthArray<Client, 8> clients;
  for (const Client& client : std::as_const(clients_))
    if (client->authenticated && !client->closed) clients.append(client);
  // Written at the end of the pass, unlike a direct reply, which Send writes at once.
  for (const Client& client : clients) Send(client, bytes, true);
}

// Queues bytes for a client, or closes it when its unsent output would pass the cap. With a cap of
// 1048576 bytes and 1048000 waiting, another 1000 make 1049000 and close it; exactly the cap is
// still accepted. Callers must expect the client to be closed on return.
void WinSockServer::Send(const Client& client, const QByteArray& bytes, bool atEndOfPass) {
  if (client->closed || !client->socket) return;
  if (client->socket->BytesToWrite() + bytes.size() > settings_.outputCapBytes) {
    LogAlwaysEventFile(Head(u"Send") + QStringLiteral("??? ERROR, client Index=") +
                       QString::number(client->index) + QStringLiteral(", RemoteHost=") + client->peer +
                       QStringLiteral(" does not read, ") + QString::number(client->socket->BytesToWrite()) +
                       QStringLiteral(" bytes unsent, connection closed"));
    // An abort, since waiting for output to drain is no use with a peer that does not read.
    Close(client, false, true);
    return;
  }
  if (atEndOfPass)
    client->socket->WriteAtEndOfPass(bytes);
  else
    client->socket->Write(bytes);
}

// Marks the end and lets Drain work through what had already arrived; Drain then calls
// EndPeerClosed unless a record closed the client first.
void WinSockServer::OnPeerClosed(const Client& client) {
  if (client->closed) return;
  client->peerGone = true;
  Drain(client);  // the records already received still count; inside a delivery the running Drain ends it
}

// Sorts out why the peer left: a failed handshake, leaving before the challenge was answered, or
// an ordinary end. The first two count as failed tries, which lengthen the wait of the address in
// Accept.
void WinSockServer::EndPeerClosed(const Client& client) {
  if (const QString failure = client->socket ? client->socket->HandshakeFailure() : QString();
      !failure.isEmpty()) {
    // A peer without a valid certificate, or one that speaks no TLS: a failed try like a wrong answer.
    failures_.NoteRefusal(client->address, MonotonicMilliseconds());
    LogLimited(QStringLiteral("TLS handshakes failed from ") + client->address,
               Head(u"Accept") + QStringLiteral("??? ERROR, TLS handshake failed, Index=") +
                   QString::number(client->index) + QStringLiteral(", RemoteHost=") + client->peer +
                   QStringLiteral(", ") + failure + QStringLiteral(", connection closed"));
    Close(client, false, false);
    return;
  }
  if (!client->authenticated && AuthenticationRequired()) {
    // Leaving before the answer is a failed try, or silent connections would cost an attacker nothing.
    failures_.NoteRefusal(client->address, MonotonicMilliseconds());
    LogLimited(QStringLiteral("authentication failed from ") + client->address,
               Head(u"Authenticate") + QStringLiteral("??? ERROR, client Index=") +
                   QString::number(client->index) + QStringLiteral(", RemoteHost=") + client->peer +
                   QStringLiteral(" closed before it answered the challenge, failures=") +
                   QString::number(failures_.RefusalsOf(client->address)));
  }
  // Bytes without an end character never became a record and are lost with the connection, so only
  // the trace tells of them.
  if (client->framer.PendingBytes() > 0)
    Trace(kTraceLevel, [&] {
      return Head(u"Close") + QStringLiteral("Index=") + QString::number(client->index) +
             QStringLiteral(", closed inside a record, dropped bytes=") +
             QString::number(client->framer.PendingBytes()) + u';';
    });
  Close(client, false, true);
}

// The single way out for a client in the table, and harmless when called twice. graceful lets
// pending output leave first; report passes the close on to the server object, for admitted
// clients only. Callers need a Client of their own, not a reference into clients_, because the
// entry is removed here while client is still in use.
void WinSockServer::Close(const Client& client, bool graceful, bool report) {
  if (client->closed) return;
  // Set before anything that can lead back here, so nested calls return at once and a Drain still
  // running ends its loop.
  client->closed = true;
  client->unauthenticated.Release();
  clients_.remove(client->index);
  Trace(kTraceLevel, [&] {
    return Head(u"Close") + QStringLiteral("Index=") + QString::number(client->index) +
           QStringLiteral(", RemoteHost=") + client->peer + QStringLiteral(", Clients=") +
           QString::number(clients_.size()) + u';';
  });
  if (WorkstationLink* socket = client->socket) {
    // No readyRead or peerGone may reach this component any more, while the socket may live on to
    // send its remaining output.
    socket->disconnect(this);
    if (graceful)
      socket->CloseAfterOutput(kLingerMs);
    else
      socket->Abort();
  }
  // The client is out of the table by now, so the number reported no longer includes it.
  if (client->authenticated) ReportWorkstations();
  if (!report || !client->authenticated || !serving_) return;
  if (const auto server = server_.lock())
    Trap(kCloseProcedure, [&] { server->Callback(kSocketEventClientClosed, client->index, client->peer); });
}

// The housekeeping tick: closes clients past their deadlines, writes the summaries of held-back
// log lines, and rests when neither is needed.
void WinSockServer::CloseLateClients() {
  const qint64 now = MonotonicMilliseconds();
  // A copy, since Close takes entries out of clients_ during the loop.
  const auto clients = clients_.values();
  for (const Client& client : clients) {
    if (client->closed) continue;
    // Checked whether or not the client is authenticated, because without required authentication
    // it counts as admitted before its handshake is done. Connected at 1000 with a deadline of
    // 5000 ms, it is closed by the first tick at 6000 or later.
    if (client->socket && !client->socket->HandshakeDone() &&
        now - client->connectedMs >= settings_.handshakeDeadlineMs) {
      failures_.NoteRefusal(client->address, now);
      LogLimited(QStringLiteral("TLS handshakes failed from ") + client->address,
                 Head(u"CloseLateClients") + QStringLiteral("??? ERROR, client Index=") +
                     QString::number(client->index) + QStringLiteral(", RemoteHost=") + client->peer +
                     QStringLiteral(" did not finish the TLS handshake within ") +
                     QString::number(settings_.handshakeDeadlineMs) +
                     QStringLiteral(" ms, connection closed"));
      Close(client, false, false);
      continue;
    }
    // Also measured from the moment of connecting, so time spent on the TLS handshake comes off
    // the time to authenticate.
    if (client->authenticated || now - client->connectedMs < settings_.authDeadlineMs) continue;
    failures_.NoteRefusal(client->address, now);
    LogLimited(QStringLiteral("authentication failed from ") + client->address,
               Head(u"CloseLateClients") + QStringLiteral("??? ERROR, client Index=") +
                   QString::number(client->index) + QStringLiteral(", RemoteHost=") + client->peer +
                   QStringLiteral(" did not authenticate within ") +
                   QString::number(settings_.authDeadlineMs) + QStringLiteral(" ms, connection closed"));
    Close(client, false, false);
  }
  // Covers kinds that have gone quiet: with no new line to carry their count, it would otherwise
  // never be written.
  for (const auto& due : refusals_.TakeDue(now))
    LogAlwaysEventFile(Head(u"Accept") + QStringLiteral("??? ERROR, ") + QString::number(due.heldBack) +
                       QStringLiteral(" more refusals in the last minute: ") + due.key);
  // No client and nothing to sum up (the DVR's server mostly, ten thousand of them): it rests, off
  // the shared tick, until a client connects or a refusal is counted.
  if (clients_.isEmpty() && refusals_.Empty()) housekeeping_.Rest();
}

// Only debugMode_ has an effect on records here: it makes Deliver trace the size of each one.
void WinSockServer::DebugModeOnOff(bool blnDebugMode, std::int32_t DebugFlags) {
  debugMode_ = blnDebugMode;
  debugFlags_ = DebugFlags;
  Trace(kTraceLevel, [&] {
    return TraceFields(Head(u"DebugModeOnOff"))(u"blnDebugMode", blnDebugMode)(u"DebugFlags", DebugFlags)
        .end();
  });
}

void WinSockServer::UpdateMainForm(const QString& text) {
  mainFormText_ = text;
  Trace(kTraceLevel, [&] { return Head(u"UpdateMainForm") + text; });
}

// Stops the service; a later Connect can start it again. The order matters: serving_ goes first,
// so no record or close is passed to the server object from here on, and the listener closes
// before the clients, so none can join meanwhile.
void WinSockServer::DeviceFormClose() {
  Trace(kTraceLevel, [&] {
    return Head(u"DeviceFormClose") + QStringLiteral("Clients=") + QString::number(clients_.size()) + u';';
  });
  serving_ = false;
  listener_.Close();
  housekeeping_.stop();
  const auto clients = clients_.values();
  // Graceful, so replies already queued can still leave within the linger time.
  for (const Client& client : clients) Close(client, true, false);
  // Released last, because each Close above still reports the falling number of workstations
  // through it.
  server_.reset();
}

}  // namespace vistrand
