#pragma once

#include <QDateTime>
#include <memory>

#include "alarms/QtPrinters.h"
#include "dvr/frmDisplayTemplate.h"
#include "dvrsim/DvrSimulator.h"
#include "hostdb/ScratchDatabase.h"
#include "server/ServerFixture.h"
#include "wsprotocol/DvrEventRecord.h"

namespace vistrand::test {

// The whole road of a command and of a DVR event: a workstation client over
// TCP, the socket component, a server object on a host database of the test's
// kind, its display window and the simulated DVR it is logged in to. The
// DVR's cameras 0 to 3 are in the database; the clock stands still until moved.
class WorkstationDvrFixture : public ServerFixture {
 protected:
  explicit WorkstationDvrFixture(DatabaseKind kind) : kind_(kind) {}
  void SetUp() override;
  void TearDown() override;
  QString ConnectionString() const override;
  // Changes the host database once its rows are in, before the server object starts.
  virtual void PrepareHostDatabase(const ScratchDatabase&) {}

  frmDisplayTemplate& Window() const;
  // Sends a record of these fields and waits for its reply (the record, framed).
  QByteArray Command(const QList<QByteArray>& fields);
  // Replies and event records received so far, each list emptied as it is taken.
  QList<QByteArray> TakeReplies();
  QList<QByteArray> TakeEvents();
  // Waits until this many event records arrived.
  bool WaitForEvents(int count);
  // Waits until the DVR received a request holding text.
  bool WaitForRequest(const QString& text);
  // One tick of the window's generate-alarm queue, and the end of the running alarm's duration.
  void QueueTick();
  void DurationElapses();
  // The fields of an event record (field 0 is "44").
  static QStringList EventFields(const QByteArray& record);

  QDateTime now{QDate(2009, 12, 11), QTime(10, 0, 0)};
  std::unique_ptr<DvrSimulator> dvr;
  std::shared_ptr<clsVistrand> server;
  QStringList sCmd;
  std::unique_ptr<ws::WorkstationClient> client;

 private:
  void Collect();

  DatabaseKind kind_;
  std::unique_ptr<ScratchDatabase> scratch_;
  QList<QByteArray> replies_;
  QList<QByteArray> events_;
};

}  // namespace vistrand::test
