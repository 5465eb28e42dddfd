/*
 * Links the display window to a DVR simulator over a local socket. The simulator has to listen
 * before FillWindow runs, because the window needs the port it was given. Pumping alternates event
 * processing with a parse tick until the caller's condition holds. Its limit runs on real time,
 * since the monotonic clock stands still until a test raises now.
 */
#include "dvr/DvrLinkFixture.h"

#include <QCoreApplication>
#include <QDateTime>

#include "components/dvrcontrol/TarsenApi.h"
#include "foundation/Clock.h"

namespace vistrand::test {

namespace {
constexpr qint64 kPumpLimitMs = 5000;
}

void DvrLinkFixture::SetUp() {
  DisplayWindowFixture::SetUp();
  DvrSimulatorSettings settings;
  settings.logicalName = QStringLiteral("Vistrand-3");
  settings.users.insert(QStringLiteral("operator"), QStringLiteral("s3cret!"));
  settings.keepAliveMs = 0;
  dvr = std::make_unique<DvrSimulator>(settings);
  ASSERT_TRUE(dvr->listen());
  FillWindow(QStringLiteral("127.0.0.1"), QString::number(dvr->port()));
  SetMonotonicClock([this] { return now; });
}

void DvrLinkFixture::TearDown() {
  // The timer stops and the simulator goes while the window still exists; the base TearDown resets
  // it.
  window->TimerParseXml.stop();
  dvr.reset();
  DisplayWindowFixture::TearDown();
}

void DvrLinkFixture::PumpStart() { pumpStarted_ = QDateTime::currentMSecsSinceEpoch(); }

bool DvrLinkFixture::PumpExpired() const {
  return QDateTime::currentMSecsSinceEpoch() - pumpStarted_ > kPumpLimitMs;
}

void DvrLinkFixture::PumpOnce() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  Tick();
}

bool DvrLinkFixture::Requested(const QString& start) const { return RequestCount(start) > 0; }

int DvrLinkFixture::RequestCount(const QString& start) const {
  int n = 0;
  for (const QString& text : dvr->requests()) n += text.startsWith(start) ? 1 : 0;
  return n;
}

bool DvrLinkFixture::ConnectedAndPolling() {
  return Pump([&] {
    return window->blnVistrandConnected && Requested(QStringLiteral("<REQUEST>EventPolling</REQUEST>"));
  });
}

void DvrLinkFixture::PassResponseTimeout() {
  // The clock moves first, one millisecond past the limit, so the handler called next finds the
  // time-out already over.
  now += TarsenApi::kDefaultResponseTimeoutMs + 1;
  window->TarsenAPI1->onResponseTimeout();
}

}  // namespace vistrand::test
