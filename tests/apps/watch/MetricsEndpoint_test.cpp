#include "host/watch/MetricsEndpoint.h"

#include <gtest/gtest.h>

#include "support/ProgramFolderFixture.h"
#include "support/ReservedPort.h"
#include "watch/HttpExchange.h"

namespace vistrand::host {
namespace {

const QByteArray kToken = "a-token-of-32-characters-or-so-x";

class MetricsEndpointTest : public test::ProgramFolderFixture {
 protected:
  std::unique_ptr<MetricsEndpoint> Start(bool withToken) {
    MetricsSettings settings;
    settings.port = port_.port();
    if (withToken) {
      writeFile(QStringLiteral("metrics.token"), kToken + "\n");
      settings.tokenFile = pathOf(QStringLiteral("metrics.token"));
    }
    auto endpoint = std::make_unique<MetricsEndpoint>(settings);
    EXPECT_TRUE(endpoint->start());
    return endpoint;
  }
  test::ReservedPort port_;
};

TEST_F(MetricsEndpointTest, AnswersOnlyAWellFormedGetOfTheMetrics) {
  const auto endpoint = Start(false);
  const struct {
    const char* what;
    QByteArray request;
    QByteArray statusLine;
  } cases[] = {
      {"scrape", "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 200 OK"},
      {"scrape with a query", "GET /metrics?x=1 HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK"},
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
  EXPECT_TRUE(test::HttpBody(answer).contains("# TYPE vistrand_event_loop_lag_seconds histogram\n"));
}

TEST_F(MetricsEndpointTest, WithATokenFileOnlyTheRightBearerGetsIn) {
  const auto endpoint = Start(true);
  const struct {
    const char* what;
    QByteArray header;
    QByteArray statusLine;
  } cases[] = {
      {"no token", "", "HTTP/1.1 401"},
      {"wrong token", "Authorization: Bearer nope\r\n", "HTTP/1.1 401"},
      {"token one short", "Authorization: Bearer " + kToken.chopped(1) + "\r\n", "HTTP/1.1 401"},
      {"basic instead", "Authorization: Basic " + kToken + "\r\n", "HTTP/1.1 401"},
      {"right token", "Authorization: Bearer " + kToken + "\r\n", "HTTP/1.1 200 OK"},
      {"any case of the field name", "authorization: Bearer " + kToken + "\r\n", "HTTP/1.1 200 OK"},
  };
  for (const auto& c : cases) {
    const QByteArray answer =
        test::HttpExchange(endpoint->port(), "GET /metrics HTTP/1.1\r\n" + c.header + "\r\n");
    EXPECT_TRUE(answer.startsWith(c.statusLine)) << c.what << ": " << answer.left(200).toStdString();
  }
}

TEST_F(MetricsEndpointTest, AnUnreadableTokenFileStartsNoEndpoint) {
  MetricsSettings settings;
  settings.port = port_.port();
  settings.tokenFile = pathOf(QStringLiteral("missing.token"));
  MetricsEndpoint endpoint(settings);
  EXPECT_FALSE(endpoint.start());
  EXPECT_TRUE(MainLogHas(QStringLiteral("MetricsEndpoint, start")))
      << mainLogLines().join(u'\n').toStdString();
}

}  // namespace
}  // namespace vistrand::host
