/*
 * Sets up both ends of a DVR link for a test, a simulator on a free port and a control whose
 * Response texts gather in one list in order of arrival. Answers come in only while the event loop
 * runs, so WaitUntil, nextResponse and settle run it by hand. The taken index marks how far a test
 * has read that list.
 */
#include "DvrLinkFixture.h"

#include <QCoreApplication>

#include "foundation/Clock.h"

namespace vistrand::test {

bool WaitUntil(const std::function<bool()>& condition, int milliseconds) {
  QElapsedTimer elapsed;
  elapsed.start();
  // The condition is tested before the time, so one that already holds gives true at once, even
  // with a limit of 0.
  while (!condition()) {
    if (elapsed.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

void DvrLinkFixture::SetUp() {
  ProgramFolderFixture::SetUp();
  DvrSimulatorSettings settings;
  settings.logicalName = QStringLiteral("DVR1");
  settings.users.insert(QStringLiteral("admin"), QStringLiteral("s3cret"));
  settings.keepAliveMs = 0;
  dvr = std::make_unique<DvrSimulator>(settings);
  ASSERT_TRUE(dvr->listen(0));
  control = std::make_unique<TarsenApi>();
  QObject::connect(control.get(), &TarsenApi::Response,
                   [this](const QString& text) { responses.append(text); });
}

void DvrLinkFixture::TearDown() {
  // The control goes first, while the simulator still exists; settle then runs what both left
  // queued before the base fixture is torn down.
  control.reset();
  dvr.reset();
  settle(10);
  ProgramFolderFixture::TearDown();
}

QString DvrLinkFixture::ConnectText(quint16 port, const QString& user, const QString& password,
                                    const QString& vs, const QString& address) {
  return QStringLiteral("<REQUEST>Connect</REQUEST><VS>") + vs +
         QStringLiteral("</VS><VSTYPE>TX8100</VSTYPE><ADDRESS>") + address +
         QStringLiteral("</ADDRESS><PORT>") + QString::number(port) + QStringLiteral("</PORT><USERID>") +
         user + QStringLiteral("</USERID><PASSWORD>") + password + QStringLiteral("</PASSWORD>");
}

QString DvrLinkFixture::connectControl(const QString& password) {
  control->Request(ConnectText(dvr->port(), QStringLiteral("admin"), password));
  return nextResponse();
}

QString DvrLinkFixture::nextResponse(int milliseconds) {
  // With three texts received and taken at 2, the third is returned at once and taken becomes 3. A
  // timeout leaves taken as it is, so a late text goes to the next call.
  if (!WaitUntil([&] { return responses.size() > taken; }, milliseconds)) return {};
  return responses.at(taken++);
}

void DvrLinkFixture::settle(int milliseconds) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (elapsed.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void DvrLinkFixture::freezeMonotonicClock() {
  SetMonotonicClock([this] { return now; });
}

}  // namespace vistrand::test
