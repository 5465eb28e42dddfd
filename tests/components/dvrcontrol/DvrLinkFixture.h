#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>

#include "components/dvrcontrol/TarsenApi.h"
#include "dvrsim/DvrSimulator.h"
#include "support/ProgramFolderFixture.h"

// Failure messages show texts as they read.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace vistrand::test {

// Runs the event loop until the condition holds or the time is up; true when it held.
bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 5000);

// A simulated DVR named DVR1 with the user "admin" on a free port of
// 127.0.0.1, and a control whose Response texts are collected.
class DvrLinkFixture : public ProgramFolderFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  static QString ConnectText(quint16 port, const QString& user = QStringLiteral("admin"),
                             const QString& password = QStringLiteral("s3cret"),
                             const QString& vs = QStringLiteral("DVR1"),
                             const QString& address = QStringLiteral("127.0.0.1"));
  // Sends Connect and waits for its answer.
  QString connectControl(const QString& password = QStringLiteral("s3cret"));
  // Waits for the next Response text not yet taken; empty when none came.
  QString nextResponse(int milliseconds = 5000);
  // Lets the event loop run a moment, for tests that something does not happen.
  static void settle(int milliseconds = 50);
  // A monotonic clock that tests move by hand.
  void freezeMonotonicClock();

  std::unique_ptr<DvrSimulator> dvr;
  std::unique_ptr<TarsenApi> control;
  QStringList responses;
  qsizetype taken = 0;
  qint64 now = 1'000'000;
};

}  // namespace vistrand::test
