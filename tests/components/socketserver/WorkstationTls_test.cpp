/*
 * Runs the socket server component behind TLS on loopback and checks which peers get a record
 * through, when a stalled handshake is dropped, and how a certificate or a secret decides who a
 * workstation is. Each test starts the server with its own settings, connects peers and judges
 * them mainly by the reply to a small framed record. That record goes from the peer through the
 * server to the sink's event handler, which answers with CommandDone, so a reply proves the whole
 * path in both directions. An empty reply means the peer was turned away somewhere on that path.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>

#include "client/ClientTls.h"
#include "client/EventWait.h"
#include "components/socketserver/SocketServerFixture.h"
#include "foundation/Clock.h"
#include "support/TestCertificates.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;
using ws::WorkstationClient;

// The workstation link inside TLS, against a real component on loopback with
// certificates openssl made for the test; the peers are our own client, a
// plain one, and openssl s_client as an outside one.
class WorkstationTlsTest : public SocketServerFixture {
 protected:
  // The skip leaves SetUp early and the test body is then not run, so a machine where openssl
  // could not make certificates reports skipped tests instead of failed ones. TearDown still runs
  // after a skip.
  void SetUp() override {
    SocketServerFixture::SetUp();
    if (!certificates_.ok()) GTEST_SKIP() << "openssl could not make the test's certificates";
    // The server object as it answers: every record gets CODE OK.
    sink->onEvent = [this](const RecordingSink::Event& event) {
      // Only arriving data is answered. The event text still carries its framing: mid(1) drops the
      // leading \x18 and chopped(1) the trailing \x19, so a record holding 41 is answered with 41,
      // \x1a and OK.
      if (event.type != kSocketEventDataArrival) return;
      server->CommandDone(event.index, event.text.mid(1).chopped(1) + QStringLiteral("\x1aOK"));
    };
  }
  // An empty function takes away a test's own clock. The one set in the deadline test captures
  // this, so leaving it in place would let later code call into a destroyed fixture.
  void TearDown() override {
    SocketServerFixture::TearDown();
    SetMonotonicClock({});
  }
  // With clientCertificates the CA file is set too and the server demands a certificate that CA
  // signed; with an empty CA path clients connect without one.
  bool StartTls(bool clientCertificates) {
    SocketServerSettings settings;
    settings.tls = {certificates_.serverCertificate(), certificates_.serverKey(),
                    clientCertificates ? certificates_.ca() : QString()};
    return Start(settings);
  }
  // Connects (through TLS when configuration is given) and sends a ping; the reply, or empty.
  QByteArray Ping(const std::optional<QSslConfiguration>& configuration) {
    // The client lives only for this call, so its connection ends on return and the server sees it
    // leave shortly afterwards. Tests that count clients must wait for that.
    WorkstationClient client;
    if (configuration) client.UseTls(*configuration);
    client.ConnectTo(QHostAddress::LocalHost, port);
    WaitUntil([&] { return client.IsReady() || client.state() == WorkstationClient::State::Disconnected; });
    if (!client.IsReady()) return {};
    // Two records: more bytes than a TLS record's head, so a TLS peer knows at once they are none.
    client.SendRaw(
        "\x18"
        "41\x19\x18"
        "41\x19");
    // A refused peer ends the wait by losing its connection, so the 3000 ms pass in full only if
    // neither a record nor a disconnect comes. Only the first of the two replies is returned,
    // without its framing bytes.
    WaitUntil([&] { return client.RecordCount() > 0 || !client.IsConnected(); }, 3000);
    const QList<QByteArray> records = client.TakeRecords();
    return records.isEmpty() ? QByteArray() : records.first().mid(1).chopped(1);
  }
  // Joins a certificate and its key into one PEM file and returns its path. The file is named
  // after the certificate, so a second call for the same certificate rewrites the same content,
  // while two certificates with equal base names would overwrite each other. The QFile closes on
  // return, which puts the data on disk before a client reads it.
  QString Combined(const QString& certificate, const QString& key) {
    // One file for each certificate: a table's cases are all made before the first runs.
    QFile out(pathOf(QFileInfo(certificate).baseName() + QStringLiteral(".pem")));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    for (const QString& part : {certificate, key}) {
      QFile in(part);
      EXPECT_TRUE(in.open(QIODevice::ReadOnly));
      out.write(in.readAll());
    }
    return out.fileName();
  }
  TestCertificates certificates_;
  qint64 now = 500000;  // the monotonic clock of a test that sets it
};

TEST_F(WorkstationTlsTest, OnlyAPeerThatSpeaksTlsAndTrustsTheServerGetsThrough) {
  ASSERT_TRUE(StartTls(false));
  const struct {
    const char* what;
    std::optional<QSslConfiguration> configuration;
    QByteArray reply;
  } cases[] = {
      {"TLS, the site's CA", ws::ClientTlsConfiguration(certificates_.ca(), {}), "41\x1aOK"},
      {"TLS, another CA: the client refuses the server",
       ws::ClientTlsConfiguration(certificates_.otherCa(), {}), ""},
      {"plain TCP against the TLS port", std::nullopt, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Ping(c.configuration), c.reply) << c.what;
  // The server may log the failure after the client has already given up, so the log is polled
  // rather than read once.
  ASSERT_TRUE(
      WaitUntil([&] { return MainLogHas(QStringLiteral("??? ERROR, TLS handshake failed, Index=")); }));
  EXPECT_EQ(sink->TextsOf(kSocketEventDataArrival).size(), 2);  // the two pings of the TLS peer alone
}

// The third row shows that the CA's signature decides, not whose certificate it is: the server's
// own certificate is accepted from a client because the same CA signed it.
TEST_F(WorkstationTlsTest, WithACaOnlyAClientWithACertificateItSignedGetsThrough) {
  ASSERT_TRUE(StartTls(true));
  const struct {
    const char* what;
    QString certificate;
    QByteArray reply;
  } cases[] = {
      {"no client certificate", {}, ""},
      {"a certificate the CA signed", Combined(certificates_.clientCertificate(), certificates_.clientKey()),
       "41\x1aOK"},
      {"the server's own certificate as a client's",
       Combined(certificates_.serverCertificate(), certificates_.serverKey()), "41\x1aOK"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Ping(ws::ClientTlsConfiguration(certificates_.ca(), c.certificate)), c.reply) << c.what;
}

TEST_F(WorkstationTlsTest, APeerThatNeverFinishesTheHandshakeIsDroppedAtTheDeadlineAndItsPlaceFreed) {
  // The test clock must be in place before the server starts and takes the time of a connection.
  // From here time moves only when now is changed, so the deadline can be checked to the
  // millisecond without waiting.
  SetMonotonicClock([this] { return now; });
  SocketServerSettings settings;
  settings.tls = {certificates_.serverCertificate(), certificates_.serverKey(), {}};
  settings.maxClients = 1;  // without a secret nothing else would ever take the stalled peer's place
  ASSERT_TRUE(Start(settings));
  const struct {
    const char* what;
    // The second row gives its length, 5, because its last byte is zero; without a length the
    // constructor would stop there and keep only 4 bytes.
    QByteArray sent;
  } cases[] = {
      {"connects and sends nothing", {}},
      {"sends the head of a ClientHello and stops", QByteArray("\x16\x03\x01\x02\x00", 5)},
  };
  for (const auto& c : cases) {
    // The previous round's ping has disconnected, but the server frees the place only once it has
    // handled that. With maxClients at 1, going on too early would get the stalled peer refused.
    ASSERT_TRUE(WaitUntil([&] { return server->ClientCount() == 0; }))
        << c.what << ": the last ping has left";
    QTcpSocket stalled;
    stalled.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(stalled.waitForConnected(3000)) << c.what;
    if (!c.sent.isEmpty()) stalled.write(c.sent);
    // waitForConnected returns once the system has made the connection, which can be before the
    // server has accepted it, so the count is awaited separately.
    ASSERT_TRUE(WaitUntil([&] { return server->ClientCount() == 1; })) << c.what;
    EXPECT_EQ(Ping(ws::ClientTlsConfiguration(certificates_.ca(), {})), "")
        << c.what << ": the place is taken";
    // Checks both sides of the limit. With the 5000 ms named in the log text, a peer accepted at
    // 500000 is kept at 504999 and dropped at 505000.
    now += settings.handshakeDeadlineMs - 1;
    server->CloseLateClients();
    EXPECT_EQ(server->ClientCount(), 1) << c.what << ": still within the deadline";
    now += 1;
    server->CloseLateClients();
    EXPECT_EQ(server->ClientCount(), 0) << c.what;
    EXPECT_TRUE(WaitUntil([&] { return stalled.state() == QAbstractSocket::UnconnectedState; })) << c.what;
    EXPECT_EQ(Ping(ws::ClientTlsConfiguration(certificates_.ca(), {})), "41\x1aOK")
        << c.what << ": the place is free";
    now += 60000;  // past the refusals' minute and the slowing down of the address
  }
  EXPECT_TRUE(
      MainLogHas(QStringLiteral(" did not finish the TLS handshake within 5000 ms, connection closed")));
  // The pings left after a whole session: no failed handshake of theirs.
  EXPECT_FALSE(MainLogHas(QStringLiteral("??? ERROR, TLS handshake failed")));
}

TEST_F(WorkstationTlsTest, AClientCertificateTheClientsFileNamesIsTheWorkstationsIdentity) {
  SocketServerSettings settings;
  settings.tls = {certificates_.serverCertificate(), certificates_.serverKey(), certificates_.ca()};
  settings.clientsFile = pathOf(QStringLiteral("workstations.clients"));
  writeFile(QStringLiteral("workstations.clients"),
            "front-desk operator certificate:desk-1\nlocal administrator a-secret-of-the-local-desk\n");
  QFile::setPermissions(settings.clientsFile, QFile::ReadOwner | QFile::WriteOwner);
  ASSERT_TRUE(Start(settings));
  QStringList identities;
  // Replaces the handler from SetUp: the reply is the same, but the identity is noted for each
  // record while its client is still connected.
  sink->onEvent = [&](const RecordingSink::Event& event) {
    if (event.type != kSocketEventDataArrival) return;
    identities << server->ClientIdentity(event.index);
    server->CommandDone(event.index, event.text.mid(1).chopped(1) + QStringLiteral("\x1aOK"));
  };
  const struct {
    const char* what;
    QString certificate;
    QByteArray reply;
  } cases[] = {
      {"the certificate of desk-1, named in the file",
       Combined(certificates_.clientCertificate(), certificates_.clientKey()), "41\x1aOK"},
      {"a certificate the CA signed for a name the file does not give, and no secret",
       Combined(certificates_.serverCertificate(), certificates_.serverKey()), ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Ping(ws::ClientTlsConfiguration(certificates_.ca(), c.certificate)), c.reply) << c.what;
  // The two pings of desk-1, whose identity the file gives by its certificate's name.
  ASSERT_EQ(identities.size(), 2);
  for (const QString& identity : identities)
    EXPECT_TRUE(identity.endsWith(u"(front-desk)")) << identity.toStdString();
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? ERROR, authentication failed, Index=")));
  // A workstation the file names by its secret still answers the challenge, whatever certificate it shows.
  WorkstationClient local("a-secret-of-the-local-desk", "local");
  local.UseTls(ws::ClientTlsConfiguration(
      certificates_.ca(), Combined(certificates_.serverCertificate(), certificates_.serverKey())));
  local.ConnectTo(QHostAddress::LocalHost, port);
  ASSERT_TRUE(WaitUntil([&] { return local.state() == WorkstationClient::State::Ready; }));
  local.SendRaw(
      "\x18"
      "41\x19");
  EXPECT_TRUE(WaitUntil([&] { return local.RecordCount() > 0; }));
  EXPECT_TRUE(identities.value(2).endsWith(u"(local)")) << identities.value(2).toStdString();
  // Certificates that nothing verifies prove nothing: without a CA the file is refused.
  server->DeviceFormClose();
  // Only the CA file changes from the settings that started before, so the refusal can come from
  // nothing else.
  settings.tls.caFile.clear();
  EXPECT_FALSE(Start(settings));
  EXPECT_TRUE(MainLogHas(QStringLiteral(" names workstations by certificate, which needs a TLS CA file")));
}

TEST_F(WorkstationTlsTest, TheChallengeTravelsInsideTls) {
  SocketServerSettings settings;
  settings.tls = {certificates_.serverCertificate(), certificates_.serverKey(), {}};
  settings.secretFile = WriteSecret("a shared secret of the site");
  ASSERT_TRUE(Start(settings));
  const struct {
    const char* what;
    QByteArray secret;
    bool ready;
  } cases[] = {{"the right secret", "a shared secret of the site", true},
               {"a wrong secret", "not the secret at all", false}};
  for (const auto& c : cases) {
    WorkstationClient client(c.secret);
    client.UseTls(ws::ClientTlsConfiguration(certificates_.ca(), {}));
    client.ConnectTo(QHostAddress::LocalHost, port);
    // A wrong secret ends in Refused, so the wait watches for that state as well as for readiness
    // and need not run to its time limit.
    WaitUntil([&] { return client.IsReady() || client.state() == WorkstationClient::State::Refused; });
    EXPECT_EQ(client.IsReady(), c.ready) << c.what;
    if (!client.IsReady()) continue;
    client.SendRaw(
        "\x18"
        "41\x19");
    EXPECT_TRUE(WaitUntil([&] { return client.RecordCount() > 0; })) << c.what;
  }
}

TEST_F(WorkstationTlsTest, OpensslAsAnOutsidePeerSpeaksTheSameRecordsInsideTls) {
  if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) GTEST_SKIP() << "no openssl";
  ASSERT_TRUE(StartTls(false));
  QProcess peer;
  // -verify_return_error makes s_client give up if the server's certificate does not verify, and
  // -verify_ip also requires it to be valid for 127.0.0.1. -quiet keeps session details out of
  // standard output, which is searched for the replies below.
  peer.start(
      QStringLiteral("openssl"),
      {QStringLiteral("s_client"), QStringLiteral("-connect"), QStringLiteral("127.0.0.1:%1").arg(port),
       QStringLiteral("-CAfile"), certificates_.ca(), QStringLiteral("-verify_return_error"),
       QStringLiteral("-verify_ip"), QStringLiteral("127.0.0.1"), QStringLiteral("-quiet")});
  ASSERT_TRUE(peer.waitForStarted());
  // The literals are split after \x18 because a hex escape takes in every hex digit that follows:
  // "\x1841" would be read as one escape, not as a byte and the text 41.
  peer.write(
      "\x18"
      "41\x19\x18"
      "39\x19");
  QByteArray said;
  EXPECT_TRUE(WaitUntil(
      [&] {
        // Output can come in pieces, so it is gathered over the polls and searched for both
        // replies instead of being compared whole.
        said += peer.readAllStandardOutput();
        return said.contains(
                   "\x18"
                   "41\x1aOK\x19") &&
               said.contains(
                   "\x18"
                   "39\x1aOK\x19");
      },
      10000))
      << said.toStdString() << peer.readAllStandardError().toStdString();
  // s_client would go on waiting for input, so it is killed, and waited for so that the QProcess
  // is not destroyed while its process still runs.
  peer.kill();
  peer.waitForFinished();
}

}  // namespace
}  // namespace vistrand::test
