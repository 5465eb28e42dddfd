#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "dvrsim/DvrSimulatorSettings.h"

class QTcpServer;

namespace vistrand {

class DvrSimulatorLink;

// One simulated Tarsen TX8100 on a loopback address, speaking the control's link
// (docs/dvr-protocol.md): log-in, live streams, triggers, event polling,
// event reports and keep-alives, and the faults of DvrSimulatorFaults.
class DvrSimulator : public QObject {
  Q_OBJECT

 public:
  // Requests kept for inspection; older ones are forgotten.
  static constexpr qsizetype kKeptRequests = 10000;

  explicit DvrSimulator(DvrSimulatorSettings settings, QObject* parent = nullptr);
  ~DvrSimulator() override;

  // Listens on its loopback address; port 0 takes a free one. Listening again after
  // stopListening reuses the port of the first listen.
  bool listen(quint16 port = 0);
  // Stops taking links and drops those there are, like a unit switched off.
  void stopListening();
  bool isListening() const;
  quint16 port() const { return port_; }
  QString logicalName() const { return settings_.logicalName; }
  QString address() const { return settings_.listenAddress; }

  DvrSimulatorSettings& settings() { return settings_; }
  DvrSimulatorFaults& faults() { return faults_; }
  void setKeepAliveMs(int milliseconds);

  // An EVENT report to every link that polls events, time-stamped now by the
  // local clock. type is Alarm, VideoLoss or Motion; status as the unit says it.
  // Gives the number of links that were told.
  int reportEvent(const QString& type, int channel, const QString& status);
  // A line to every link, as it stands.
  void sendToAll(const QString& text);
  // Bytes without any line end, to see a peer cope with a line that never ends.
  void floodAll(qsizetype bytes);
  void dropLinks();
  // Alarm reports (Set and Reset in turn over the unit's channels) to every
  // link that polls events, perSecond of them a second for seconds, in batches
  // every kStormBatchMs; a new storm replaces one under way, 0 stops it.
  // fieldBytes > 0: each report's TIMESTAMP carries that many more digits (a
  // report with a huge field), and a link with kStormWaitingBytes not yet
  // written is passed over, as a unit's send buffer would be full.
  void startStorm(int perSecond, int seconds, int fieldBytes = 0);
  static constexpr qint64 kStormWaitingBytes = 4 * 1024 * 1024;
  // The storm timer's handler: the batch that is due.
  void sendStormBatch();
  static constexpr int kStormBatchMs = 10;
  // The keep-alive timer's handler.
  void sendKeepAlives();

  int linkCount() const { return links_.size(); }
  int loggedInCount() const;
  // The most links ever logged in at one moment with one login: more than 1
  // means the unit saw the same login twice at once.
  int mostLoggedInPerLogin() const { return mostPerLogin_; }
  // Connects that came with an empty user or password (a real unit may count
  // them toward locking the account out).
  int emptyLogIns() const { return emptyLogIns_; }
  int pollingCount() const;                                  // links logged in with event polling on
  const QStringList& requests() const { return requests_; }  // passwords masked

  // For the links.
  void recordRequest(const QString& text, const QString& peer);
  void countLogIn(const QString& user);
  void countEmptyLogIn() { ++emptyLogIns_; }
  void note(const QString& line);

 signals:
  void requestReceived(const QString& text);  // as received
  void noted(const QString& line);            // what the unit did, passwords masked

 private:
  void onNewConnection();
  void onLinkEnded(DvrSimulatorLink* link);
  void applyKeepAlive();

  DvrSimulatorSettings settings_;
  DvrSimulatorFaults faults_;
  QTcpServer* server_ = nullptr;
  quint16 port_ = 0;
  QList<DvrSimulatorLink*> links_;
  QStringList requests_;
  QTimer keepAliveTimer_;
  int mostPerLogin_ = 0;
  int emptyLogIns_ = 0;
  QTimer stormTimer_;
  qint64 stormStartedMs_ = 0;
  qint64 stormEndsMs_ = 0;
  qint64 stormSent_ = 0;
  int stormPerSecond_ = 0;
  int stormFieldBytes_ = 0;
};

}  // namespace vistrand
