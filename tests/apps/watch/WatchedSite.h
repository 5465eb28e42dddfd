#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <memory>
#include <vector>

#include "dvrsim/DvrSimulator.h"
#include "support/ProgramFolderFixture.h"
#include "support/ReservedPort.h"

namespace vistrand::test {

// A site for `vistrand run` in the test's program folder: a SQLite host
// database and key file, and three DVRs — "Lobby" on a simulated DVR that
// logs it in, "Yard" at a port where nothing listens (retrying), and "Gate"
// on a simulated DVR that refuses its login (retrying, refused); or "Lobby"
// and "Dock", two simulated DVRs that log them in.
class WatchedSite : public ProgramFolderFixture {
 public:
  enum Dvrs { kLobbyOnly, kAllThree, kLobbyAndDock };

 protected:
  // Writes the database (at connection, initialised there) and vistrand.ini; extra is appended to the file.
  void build(Dvrs dvrs, const QByteArray& extra = {},
             const QString& connection = QStringLiteral("sqlite:host.db"));
  // Starts `vistrand run` on the file, with environment additions.
  void startService(const QProcessEnvironment& additions = {});
  // Runs the event loop until the service has said text (or the time is up).
  bool serviceSaid(const QString& text, int timeoutMs);
  QString serviceOutput();
  // Runs `vistrand status` with arguments while the test's simulators keep answering.
  struct StatusRun {
    int exitCode = -1;
    QString out;
    QString err;
  };
  StatusRun status(const QStringList& arguments = {});
  // Runs `vistrand` with arguments (another command beside the service) the same way.
  StatusRun tool(const QStringList& arguments);
  QProcessEnvironment environment() const;
  // The alarm set and reset of Lobby's channels first to last (one row each),
  // each sent once the service's link polls for events.
  void reportAlarms(int first, int last);
  void stopService();
  void TearDown() override;

  std::vector<std::unique_ptr<DvrSimulator>> simulators_;
  std::unique_ptr<ReservedPort> nothingListens_;
  std::vector<std::unique_ptr<ReservedPort>> listenPorts_;
  QProcess service_;
  QString output_;
};

}  // namespace vistrand::test
