/*
 * Drives a real metrics endpoint over loopback sockets and checks what it answers, whom it refuses
 * and what it logs. The fixture replaces the monotonic clock, so deadlines, waits and the age of
 * the rendered text pass only when a test moves nowMs_, while the sockets run in real time. Two
 * loopback addresses play a well-behaved scraper and a hostile peer, since limits and waits are
 * kept per address. Refusals are read from a counter that outlives a single endpoint, so tests
 * compare it with its value at their start.
 */
#include "host/watch/MetricsEndpoint.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTcpSocket>
#include <memory>
#include <vector>

#include "client/EventWait.h"
#include "foundation/Clock.h"
#include "foundation/RepeatLimiter.h"
#include "host/MetricsToken.h"
#include "support/ProgramFolderFixture.h"
#include "support/ReservedPort.h"
#include "support/TestCertificates.h"
#include "watch/HttpExchange.h"
#include "watch/SiteWatch.h"

namespace vistrand::host {
namespace {

// Exactly 32 bytes, the shortest token accepted; chopped(1) makes the 31 bytes that are refused.
const QByteArray kToken = "a-token-of-32-characters-or-so-x";
const QHostAddress kScraper(QStringLiteral("127.0.0.1"));
const QHostAddress kAttacker(QStringLiteral("127.0.0.2"));

// Holds what the tests share: a reserved port, the clock they move, and helpers that start an
// endpoint, scrape it or leave a request unfinished.
class MetricsEndpointTest : public test::ProgramFolderFixture {
 protected:
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    SetMonotonicClock([this] { return nowMs_; });
  }
  void TearDown() override {
    // The clock's function captures this fixture, so it is taken back before the fixture goes.
    SetMonotonicClock({});
    ProgramFolderFixture::TearDown();
  }
  // Adds a newline as an editor would. It does not count towards the length: 31 bytes and the
  // newline make a file of 32 bytes, which is still refused as too short.
  QString writeToken(const QByteArray& token,
                     QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
    writeFile(QStringLiteral("metrics.token"), token + "\n");
    QFile::setPermissions(pathOf(QStringLiteral("metrics.token")), permissions);
    return pathOf(QStringLiteral("metrics.token"));
  }
  std::unique_ptr<MetricsEndpoint> Start(bool withToken) {
    MetricsSettings settings;
    settings.port = port_.port();
    if (withToken) settings.tokenFile = writeToken(kToken);
    auto endpoint = std::make_unique<MetricsEndpoint>(settings);
    EXPECT_TRUE(endpoint->start());
    return endpoint;
  }
  // Sends the token in every case; an endpoint started without a token file answers all the same.
  QByteArray scrape(const QByteArray& method = "GET", const QHostAddress& from = kScraper) {
    return test::HttpExchange(
        port_.port(), method + " /metrics HTTP/1.1\r\nAuthorization: Bearer " + kToken + "\r\n\r\n", from);
  }
  // A connection from from that sends part of a head and then nothing.
  std::unique_ptr<QTcpSocket> trickle(const QHostAddress& from) {
    // The single byte "G" never completes a request head, so the connection holds its slot until
    // the endpoint closes it.
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(from);
    socket->connectToHost(QHostAddress::LocalHost, port_.port());
    ws::WaitUntil([&] { return socket->state() != QAbstractSocket::ConnectingState; }, 5000);
    socket->write("G");
    return socket;
  }
  // Counts by the client's side of each connection. A close by the endpoint shows here only after
  // the event loop has run, hence the waits before each check.
  static int Open(const std::vector<std::unique_ptr<QTcpSocket>>& sockets) {
    return int(std::count_if(sockets.begin(), sockets.end(),
                             [](const auto& s) { return s->state() == QAbstractSocket::ConnectedState; }));
  }
  test::ReservedPort port_;
  qint64 nowMs_ = 1'000'000;
};

TEST_F(MetricsEndpointTest, AnswersOnlyAWellFormedGetOrHeadOfTheMetrics) {
  const auto endpoint = Start(false);
  // The garbage case states its length, 9, because it contains a zero byte at which a plain C
  // string would end. The last case sends 9000 bytes of a field and no blank line, so the endpoint
  // has to answer before the head is complete.
  const struct {
    const char* what;
    QByteArray request;
    QByteArray statusLine;
  } cases[] = {
      {"scrape", "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 200 OK"},
      {"scrape with a query", "GET /metrics?x=1 HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK"},
      {"head of the scrape", "HEAD /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK"},
      {"another method", "POST /metrics HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", "HTTP/1.1 405"},
      {"another path", "GET /../etc/passwd HTTP/1.1\r\n\r\n", "HTTP/1.1 404"},
      {"no HTTP", "GET /metrics\r\n\r\n", "HTTP/1.1 400"},
      {"garbage", QByteArray("\x16\x03\x01\x02\x00\r\n\r\n", 9), "HTTP/1.1 400"},
      {"a head without end", "GET /metrics HTTP/1.1\r\nX: " + QByteArray(9000, 'a'), "HTTP/1.1 431"},
  };
  for (const auto& c : cases) {
    const QByteArray answer = test::HttpExchange(endpoint->port(), c.request);
    EXPECT_TRUE(answer.startsWith(c.statusLine)) << c.what << ": " << answer.left(200).toStdString();
  }
  const QByteArray answer = test::HttpExchange(endpoint->port(), "GET /metrics HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(answer.contains("Content-Type: text/plain; version=0.0.4; charset=utf-8\r\n"));
  const QByteArray body = test::HttpBody(answer);
  EXPECT_TRUE(body.contains("# TYPE vistrand_event_loop_lag_seconds histogram\n"));
  // HEAD: the same head, the body's length, no body.
  const QByteArray head = test::HttpExchange(endpoint->port(), "HEAD /metrics HTTP/1.1\r\n\r\n");
  // The length can be compared because the clock stands still: GET and HEAD are answered from the
  // same rendered text.
  EXPECT_TRUE(head.contains("Content-Length: " + QByteArray::number(body.size()) + "\r\n"))
      << head.toStdString();
  EXPECT_TRUE(head.endsWith("\r\n\r\n")) << head.toStdString();
}

// The order of the checks shows in the pairs: /x gives 401 without the token and 404 with it.
TEST_F(MetricsEndpointTest, WithATokenFileTheTokenComesBeforeAnythingElse) {
  const auto endpoint = Start(true);
  const struct {
    const char* what;
    QByteArray request;
    QByteArray statusLine;
  } cases[] = {
      {"no token", "GET /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 401"},
      {"wrong token", "GET /metrics HTTP/1.1\r\nAuthorization: Bearer nope\r\n\r\n", "HTTP/1.1 401"},
      {"token one short", "GET /metrics HTTP/1.1\r\nAuthorization: Bearer " + kToken.chopped(1) + "\r\n\r\n",
       "HTTP/1.1 401"},
      {"basic instead", "GET /metrics HTTP/1.1\r\nAuthorization: Basic " + kToken + "\r\n\r\n",
       "HTTP/1.1 401"},
      // Without the token a peer learns nothing of the paths and methods served.
      {"another path, no token", "GET /x HTTP/1.1\r\n\r\n", "HTTP/1.1 401"},
      {"another method, no token", "PUT /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 401"},
      {"right token", "GET /metrics HTTP/1.1\r\nAuthorization: Bearer " + kToken + "\r\n\r\n",
       "HTTP/1.1 200 OK"},
      {"any case of the field name", "GET /metrics HTTP/1.1\r\nauthorization: Bearer " + kToken + "\r\n\r\n",
       "HTTP/1.1 200 OK"},
      {"another path, right token", "GET /x HTTP/1.1\r\nAuthorization: Bearer " + kToken + "\r\n\r\n",
       "HTTP/1.1 404"},
  };
  for (const auto& c : cases) {
    nowMs_ +=
        RepeatLimiter::Refusals::kForgetAfterMs + 1;  // each case on its own, not slowed by the one before
    const QByteArray answer = test::HttpExchange(endpoint->port(), c.request);
    EXPECT_TRUE(answer.startsWith(c.statusLine)) << c.what << ": " << answer.left(200).toStdString();
  }
}

// The attacks of a hostile network, each against a real endpoint on loopback:
// the attacker speaks from 127.0.0.2, the scraper from 127.0.0.1.
TEST_F(MetricsEndpointTest, SlowClientsTakeOnlyTheirOwnSlotsAndLoseThemAtTheDeadline) {
  const auto endpoint = Start(true);
  const std::int64_t refusalsBefore = Watch().metricsRefusals.Value();
  std::vector<std::unique_ptr<QTcpSocket>> slow;
  // All 16 come from one address, so those beyond its limit are closed and counted as refusals,
  // while the ones within it stay open.
  for (int i = 0; i < 16; ++i) slow.push_back(trickle(kAttacker));
  ws::WaitUntil([&] { return Open(slow) == MetricsEndpoint::kMaxConnectionsPerAddress; }, 5000);
  EXPECT_EQ(Open(slow), MetricsEndpoint::kMaxConnectionsPerAddress);
  EXPECT_EQ(Watch().metricsRefusals.Value() - refusalsBefore,
            16 - MetricsEndpoint::kMaxConnectionsPerAddress);
  // The scraper is served while they trickle.
  EXPECT_TRUE(scrape().startsWith("HTTP/1.1 200 OK"));

  // Moving the clock fires no timer, so the check that closes late connections is called directly.
  nowMs_ += MetricsEndpoint::kHeadDeadlineMs;
  endpoint->closeLateConnections();
  ws::WaitUntil([&] { return Open(slow) == 0; }, 5000);
  EXPECT_EQ(Open(slow), 0);
  EXPECT_EQ(endpoint->connectionCount(), 0);
  EXPECT_TRUE(MainLogHas(QStringLiteral("connections from 127.0.0.2 are open, refused 127.0.0.2:")))
      << mainLogLines().join(u'\n').toStdString();
  EXPECT_TRUE(MainLogHas(QStringLiteral("no request head from 127.0.0.2:")));
  // Each kind is one line, then one summary a minute with the number held back.
  EXPECT_EQ(mainLogLines().filter(u"connections from 127.0.0.2 are open"_qs).size(), 1);
  // The summaries follow from the limit of 4 connections: 16 - 4 = 12 were refused, one of them
  // logged and 11 held back; the 4 that stayed were late, one logged and 3 held back.
  nowMs_ += 60000;
  endpoint->closeLateConnections();
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("11 more refusals in the last minute: connection limit of 127.0.0.2")))
      << mainLogLines().join(u'\n').toStdString();
  EXPECT_TRUE(MainLogHas(QStringLiteral("3 more refusals in the last minute: late requests from 127.0.0.2")));
}

TEST_F(MetricsEndpointTest, AGuessingAddressIsSlowedAndCountedWhileTheScraperIsServed) {
  const auto endpoint = Start(true);
  const std::int64_t refusalsBefore = Watch().metricsRefusals.Value();
  int unauthorised = 0, closedAtOnce = 0;
  // The clock does not move between the guesses, so a wait once imposed lasts to the end of the
  // loop.
  for (int guess = 0; guess < 8; ++guess) {
    const QByteArray answer = test::HttpExchange(
        endpoint->port(),
        "GET /metrics HTTP/1.1\r\nAuthorization: Bearer guess" + QByteArray::number(guess) + "\r\n\r\n",
        kAttacker);
    unauthorised += answer.startsWith("HTTP/1.1 401");
    closedAtOnce += answer.isEmpty();
  }
  // Three guesses are free; then every connection within the wait is closed unanswered.
  EXPECT_EQ(unauthorised, RepeatLimiter::Refusals::kFree);
  // With 3 free guesses, 3 of the 8 get a 401 and 5 an empty answer; both kinds count as refusals,
  // which makes 8.
  EXPECT_EQ(closedAtOnce, 8 - RepeatLimiter::Refusals::kFree);
  EXPECT_EQ(Watch().metricsRefusals.Value() - refusalsBefore, 8);
  EXPECT_TRUE(scrape().startsWith("HTTP/1.1 200 OK"));
  EXPECT_EQ(mainLogLines().filter(u"missing or wrong bearer token from 127.0.0.2"_qs).size(), 1);
  // The wait runs out: the address may try again.
  nowMs_ += RepeatLimiter::Refusals::kLongestWaitMs;
  // Sent with the right token: a past wait must not shut out an address that now knows it.
  EXPECT_TRUE(scrape("GET", kAttacker).startsWith("HTTP/1.1 200 OK"));
}

TEST_F(MetricsEndpointTest, AScrapeFloodIsServedFromTheTextRenderedOnceASecond) {
  const auto endpoint = Start(false);
  const QByteArray first = test::HttpBody(scrape());
  Watch().metricsRefusals.Add();  // the figures move between scrapes
  // The counter has changed, so a newly rendered text would differ; 20 equal bodies show that the
  // stored one is served, and the unequal one below that it is replaced once its time is over.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(test::HttpBody(scrape()), first) << i;
  nowMs_ += MetricsEndpoint::kRenderedTextMs;
  EXPECT_NE(test::HttpBody(scrape()), first);
}

TEST_F(MetricsEndpointTest, WithACertificateTheScrapeIsHttpsOnly) {
  test::TestCertificates certificates;
  if (!certificates.ok()) GTEST_SKIP() << "openssl could not make the test's certificates";
  MetricsSettings settings;
  settings.port = port_.port();
  settings.tokenFile = writeToken(kToken);
  settings.tlsCertificateFile = certificates.serverCertificate();
  settings.tlsKeyFile = certificates.serverKey();
  MetricsEndpoint endpoint(settings);
  ASSERT_TRUE(endpoint.start());
  const QByteArray scrape = "GET /metrics HTTP/1.1\r\nAuthorization: Bearer " + kToken + "\r\n\r\n";
  // The certificate is verified against the CA that issued it. The same request with another CA
  // has to fail in the handshake, before the token is sent.
  const QByteArray answer = test::HttpsExchange(endpoint.port(), scrape, certificates.ca());
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK")) << answer.left(200).toStdString();
  EXPECT_TRUE(test::HttpBody(answer).contains("vistrand_metrics_refusals_total"));
  // Another CA: the scraper does not trust the endpoint; plain HTTP: no answer in the clear.
  EXPECT_TRUE(test::HttpsExchange(endpoint.port(), scrape, certificates.otherCa()).isEmpty());
  EXPECT_FALSE(test::HttpExchange(endpoint.port(), scrape).startsWith("HTTP/1.1"));
}

TEST_F(MetricsEndpointTest, ATokenFileThatCannotServeStartsNoEndpoint) {
  // Each case gives a token file with one fault and the words that must name it, both in the main
  // log and in the answer of MetricsFault().
  const struct {
    const char* what;
    QByteArray token;
    QFile::Permissions permissions;
    const char* fault;
  } cases[] = {
      {"15 bytes", "fifteen-bytes-x", QFile::ReadOwner | QFile::WriteOwner, "holds fewer than 32 bytes"},
      {"31 bytes", kToken.chopped(1), QFile::ReadOwner | QFile::WriteOwner, "holds fewer than 32 bytes"},
      {"readable by all", kToken, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther,
       "may be read or changed by other users"},
  };
  for (const auto& c : cases) {
    MetricsSettings settings;
    settings.port = port_.port();
    settings.tokenFile = writeToken(c.token, c.permissions);
    MetricsEndpoint endpoint(settings);
    EXPECT_FALSE(endpoint.start()) << c.what;
    EXPECT_TRUE(MainLogHas(QString::fromLatin1(c.fault))) << c.what;
    // MetricsFault() finds the same fault from the settings alone, without an endpoint.
    const auto fault = MetricsFault(settings);
    ASSERT_TRUE(fault.has_value()) << c.what;
    EXPECT_TRUE(fault->contains(QString::fromLatin1(c.fault))) << fault->toStdString();
  }
  MetricsSettings missing;
  missing.port = port_.port();
  missing.tokenFile = pathOf(QStringLiteral("missing.token"));
  // A missing file is a fault too: the endpoint does not fall back to serving without a token.
  EXPECT_FALSE(MetricsEndpoint(missing).start());
  EXPECT_TRUE(MetricsFault(missing).has_value());
}

}  // namespace
}  // namespace vistrand::host
