/*
 * Runs a real server on a reserved loopback port, connects test clients to it and turns the event
 * loop until the recording sink shows what a test expects. Start must come before Connected,
 * because it creates the server and sets the port that clients dial.
 */
#include "components/socketserver/SocketServerFixture.h"

#include "client/EventWait.h"
#include "foundation/LogSwitches.h"

namespace vistrand::test {

QList<QString> RecordingSink::TextsOf(std::int16_t type) const {
  QList<QString> texts;
  for (const Event& e : events)
    if (e.type == type) texts.append(e.text);
  return texts;
}

void SocketServerFixture::TearDown() {
  // The server may be null here, when a test never started one or dropped it itself.
  if (server) server->DeviceFormClose();
  server.reset();
  ProgramFolderFixture::TearDown();
}

bool SocketServerFixture::Start(SocketServerSettings settings) {
  server = std::make_shared<WinSockServer>(std::move(settings));
  server->set_m_DVRCurrent(1);
  port = reservedPort.port();
  return server->Connect(sink, QStringLiteral("HOST"), port, QStringLiteral("10.1.1.20"), 0, false);
}

std::unique_ptr<ws::WorkstationClient> SocketServerFixture::Connected(const QByteArray& secret) {
  auto client = std::make_unique<ws::WorkstationClient>(secret);
  client->ConnectTo(QHostAddress::LocalHost, port);
  // Taken before the wait turns the event loop, so clients from earlier calls cannot satisfy the
  // condition; only one more connection does.
  const int before = server->ClientCount();
  // Ready on the client's side and known to the server: a record sent now is served.
  if (!ws::WaitUntil([&] { return client->IsReady() && server->ClientCount() > before; })) return nullptr;
  return client;
}

bool SocketServerFixture::WaitForEvents(std::int16_t type, int count, int timeoutMs) {
  return ws::WaitUntil([&] { return sink->TextsOf(type).size() >= count; }, timeoutMs);
}

QString SocketServerFixture::WriteSecret(const QByteArray& secret) {
  writeFile(QStringLiteral("workstation.secret"), secret);
  return pathOf(QStringLiteral("workstation.secret"));
}

}  // namespace vistrand::test
