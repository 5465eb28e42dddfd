#pragma once

#include <QByteArray>
#include <QList>
#include <map>
#include <memory>
#include <vector>

#include "dvr/frmDisplayTemplate.h"
#include "server/ServerFixture.h"

namespace vistrand::test {

// A server object with its real display window and three workstations on
// real loopback connections. The window's queue timers are driven by the test.
class RecordedMaterialFixture : public ServerFixture {
 protected:
  void SetUp() override;

  // The record a reply or grant arrives as: start, fields joined by the separator, end.
  static QByteArray Record(const QList<QByteArray>& fields);
  // Sends one command record and returns the one reply to it.
  QByteArray Ask(ws::WorkstationClient& client, const QList<QByteArray>& fields);
  // The records that reach the client within a short wait.
  QList<QByteArray> Arrived(ws::WorkstationClient& client, int atLeast = 1);
  bool NothingArrives(ws::WorkstationClient& client);
  // The records addressed to the client that arrived so far and were not yet
  // taken; the event records that every client gets (such as 10316 while the
  // test's DVR is not there) are left out.
  QList<QByteArray>& Pending(ws::WorkstationClient& client);
  void TickVideo() { window->TimerRetrieveVideoQueue_Timer(); }
  void TickAlarmLists() { window->TimerAlarmListQueue_Timer(); }
  bool Held() const { return !window->blnVideoRequestGranted; }

  std::shared_ptr<clsVistrand> server;
  QStringList sCmd;
  std::shared_ptr<frmDisplayTemplate> window;
  // Connected in turn, so they are the clients of indexes 1, 2 and 3.
  std::vector<std::unique_ptr<ws::WorkstationClient>> ws;

 private:
  std::map<const ws::WorkstationClient*, QList<QByteArray>> pending_;
};

}  // namespace vistrand::test
