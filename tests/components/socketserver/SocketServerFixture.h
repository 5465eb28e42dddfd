#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "client/WorkstationClient.h"
#include "components/socketserver/WinSockServer.h"
#include "support/ProgramFolderFixture.h"
#include "support/ReservedPort.h"

namespace vistrand::test {

// The server object as the tests see it: every Callback it receives.
class RecordingSink : public SocketEventSink {
 public:
  struct Event {
    std::int16_t type;
    std::int16_t index;
    QString text;
  };
  void Callback(std::int16_t iEventType, std::int16_t iEventID, const QString& sEventDescription) override {
    events.append({iEventType, iEventID, sEventDescription});
    if (onEvent) onEvent(events.last());
  }
  QList<QString> TextsOf(std::int16_t type) const;
  std::function<void(const Event&)> onEvent;
  QList<Event> events;
};

// A socket component listening on a reserved loopback port for a recording sink.
class SocketServerFixture : public ProgramFolderFixture {
 protected:
  void TearDown() override;

  // Creates and starts the component; false when it did not start listening.
  bool Start(SocketServerSettings settings = {});
  // A client connected (and authenticated when secret is given), or null.
  std::unique_ptr<ws::WorkstationClient> Connected(const QByteArray& secret = {});
  // Runs the event loop until the sink holds count events of type.
  bool WaitForEvents(std::int16_t type, int count, int timeoutMs = 5000);
  QString WriteSecret(const QByteArray& secret);

  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  std::shared_ptr<WinSockServer> server;
  // Held for the whole test, so no other test's socket takes it before the listen.
  ReservedPort reservedPort;
  quint16 port = 0;
};

}  // namespace vistrand::test
