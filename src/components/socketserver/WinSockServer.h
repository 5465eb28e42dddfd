#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <memory>
#include <optional>

#include "components/socketserver/SocketComponent.h"
#include "components/socketserver/SocketServerSettings.h"
#include "components/socketserver/WorkstationClients.h"
#include "components/socketserver/WorkstationConnection.h"
#include "eventloop/SharedTimer.h"
#include "foundation/ListeningSocket.h"
#include "foundation/RepeatLimiter.h"

namespace vistrand {

// The socket component: a TCP server for the workstations of one server
// object. It authenticates them, cuts their bytes into records, hands every
// record to the server object's Callback and sends the server object's replies
// and events back. The wire format is in docs/workstation-protocol.md.
class WinSockServer : public QObject,
                      public SocketComponent,
                      public std::enable_shared_from_this<WinSockServer> {
  Q_OBJECT

 public:
  explicit WinSockServer(SocketServerSettings settings = {});
  ~WinSockServer() override;

  // Makes the component creatable by its ProgID with these settings.
  static void Register(SocketServerSettings settings = {});

  std::int16_t m_DVRCurrent() const override { return dvrCurrent_; }
  void set_m_DVRCurrent(std::int16_t value) override { dvrCurrent_ = value; }
  bool Connect(std::weak_ptr<SocketEventSink> server, const QString& sRemoteHost, std::uint16_t ServerPort,
               const QString& dvrAddress, std::int32_t LogLevelMask, bool blnDebugMode) override;
  void CommandDone(std::int16_t Index, const QString& sReply) override;
  void CurrentVideoFile(std::int16_t Index, const QString& sReply) override;
  QString ClientIdentity(std::int16_t Index) const override;
  void SendCommand(const QString& text) override;
  void DebugModeOnOff(bool blnDebugMode, std::int32_t DebugFlags) override;
  void UpdateMainForm(const QString& text) override;
  void DeviceFormClose() override;

  // Closes the clients that did not finish the TLS handshake or authenticate in
  // time and writes the refusal summaries that are due; the housekeeping timer runs it.
  void CloseLateClients();

  bool IsListening() const { return listener_.IsListening(); }
  // Paused by a shortage of descriptors.
  bool IsAcceptPaused() const { return listener_.IsPaused(); }
  quint16 ListeningPort() const { return listener_.Port(); }
  bool AuthenticationRequired() const { return !secret_.isEmpty() || identities_.size() > 0; }
  int ClientCount() const { return static_cast<int>(clients_.size()); }
  QList<std::int16_t> ClientIndexes() const { return clients_.keys(); }
  const QString& MainFormText() const { return mainFormText_; }
  bool DebugMode() const { return debugMode_; }
  std::int32_t DebugFlags() const { return debugFlags_; }
  // The deadlines' check: every 500 ms while there are clients or refusals to sum up.
  static constexpr int kHousekeepingMs = 500;

 private:
  using Client = std::shared_ptr<WorkstationConnection>;

  QString Head(QStringView procedure) const;
  void Accept(int descriptor);
  // Why a new connection from address must be refused now; empty when it may come in.
  QString RefusalOf(const QString& address, QString* kind) const;
  int AuthenticatedCount() const;
  int PendingCount(const QString& address = {}) const;
  // A refusal or failure line: the first of its kind, then one a minute with the number held back.
  void LogLimited(const QString& kind, const QString& line);
  std::int16_t NextIndex();
  void Drain(const Client& client);
  void HandleAuthAnswer(const Client& client, const QByteArray& record);
  // After the handshake: a client certificate the clients file names authenticates at once, else the
  // challenge.
  void OnHandshakeDone(const Client& client);
  void SendChallenge(const Client& client);
  // Lets an authenticated client in as identity (null: the shared secret), within the client limit.
  void Admit(const Client& client, const WorkstationIdentity* identity);
  void Deliver(const Client& client, QByteArrayView record);
  // True when the client's role lets it send the command of code; otherwise it is answered NK,
  // logged (once a minute per client) and audited.
  bool Permitted(const Client& client, std::int32_t code, QByteArrayView record);
  void Audit(const Client& client, std::int32_t code, const QString& outcome, QByteArrayView record = {});
  void SendFramed(std::int16_t index, const QString& text, QStringView procedure);
  // A reply leaves at once; an event record (atEndOfPass) with the others of this pass, in one write.
  void Send(const Client& client, const QByteArray& bytes, bool atEndOfPass = false);
  void OnPeerClosed(const Client& client);
  void EndPeerClosed(const Client& client);
  // Takes the client out of service; graceful lets its last output go first.
  void Close(const Client& client, bool graceful, bool report);
  // Tells the server object how many workstations are connected and authenticated.
  void ReportWorkstations();

  SocketServerSettings settings_;
  ListeningSocket listener_{QStringLiteral("workstation port")};
  SharedTimer housekeeping_{kHousekeepingMs};
  QHash<std::int16_t, Client> clients_;
  RepeatLimiter failures_ = RepeatLimiter::ForRefusals();
  RepeatLimiter refusals_;
  std::weak_ptr<SocketEventSink> server_;
  QByteArray secret_;
  WorkstationClients identities_;
  std::optional<QSslConfiguration> tls_;
  QString remoteHost_;
  QString dvrAddress_;
  QString mainFormText_;
  std::int32_t logLevelMask_ = 0;
  std::int32_t debugFlags_ = 0;
  std::int16_t dvrCurrent_ = 0;
  std::int16_t nextIndex_ = 1;
  bool debugMode_ = false;
  bool serving_ = false;
};

}  // namespace vistrand
