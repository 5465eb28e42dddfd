#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "host/HostConfiguration.h"
#include "host/HostEventLog.h"
#include "hostdb/loginpool/TarsenUserPool.h"

namespace vistrand {
class clsVistrand;
class HostObject;
}  // namespace vistrand

namespace vistrand::host {

class HostCallbackObject;

// `vistrand run`: plays the host's part for every DVR of the configuration.
// It creates one server object per DVR through the component factory, sets
// its callback object and initialises it with the host's objects; on close()
// it asks every server object to close its window and waits, within a bound,
// until each has reported "Form Closed". A reload starts and closes single
// DVRs (startDvr, closeDvr) while the others run on untouched.
class BuiltInHost : public QObject {
  Q_OBJECT
 public:
  BuiltInHost(HostConfiguration configuration, std::shared_ptr<HostEventLog> log, QObject* parent = nullptr);
  ~BuiltInHost() override;

  // Makes the components creatable with this configuration's settings.
  static void RegisterComponents(const HostConfiguration& configuration);

  // Creates and initialises the server objects; returns how many initialised.
  // A DVR whose Initialize fails keeps its object, so that close() reaches it too.
  int start();
  // Creates and initialises one more server object; false when its Initialize failed.
  bool startDvr(const DvrSettings& settings);
  // Starts the closing handshake of the DVR of that section (its login is given
  // back as it closes); dvrClosed() follows once its window has unloaded.
  void closeDvr(const QString& section);
  // Starts the closing handshake of every DVR; closed() follows.
  void close();
  void setCloseTimeoutSeconds(int seconds) { configuration_.closeTimeoutSeconds = seconds; }
  // The sections of the DVRs running or still closing.
  QStringList sections() const;
  // The bound on the handshake, public so that tests need not wait for it.
  void onCloseTimeout();

  // Server objects whose window has not reported "Form Closed".
  QStringList openDvrs() const;
  // openDvrs() for a line of the log or the terminal: the first few, then how
  // many more (thousands of DVRs make no line of their own).
  QString openDvrsText() const { return FewNamed(openDvrs()); }
  static QString FewNamed(const QStringList& names);
  std::shared_ptr<clsVistrand> serverObject(std::size_t i) const;
  const QStringList& startFailures() const { return startFailures_; }

 signals:
  // complete is false when the bound ran out before every window had unloaded.
  void closed(bool complete);
  // The DVR of a closeDvr() has gone, its server object let go.
  void dvrClosed(const QString& section);

 private:
  struct Dvr {
    DvrSettings settings;
    std::uint64_t serial = 0;  // what its callback knows it by: places in dvrs_ move when one goes
    std::shared_ptr<clsVistrand> server;
    std::shared_ptr<HostCallbackObject> callback;
    bool formClosed = false;
    bool removing = false;
  };
  Dvr* find(std::uint64_t serial);
  void onCallback(std::uint64_t serial, std::int32_t lID, const QString& sData);
  void remove(std::uint64_t serial);
  // Asks the next DVRs to close, for one slice of the event loop's time, then lets it turn.
  void closeSlice();
  void finishIfAllClosed();
  void finish(bool complete);

  HostConfiguration configuration_;
  std::shared_ptr<HostEventLog> log_;
  std::shared_ptr<HostObject> extension_, product_, database_;
  std::vector<Dvr> dvrs_;
  std::uint64_t nextSerial_ = 1;
  QStringList startFailures_;
  QTimer closeTimeout_;
  std::deque<std::uint64_t> toClose_;          // serials whose close has not been asked yet
  std::optional<LoginReleaseBatch> releases_;  // while closing
  QTimer releaseFlush_;                        // gives back what releases_ holds
  bool closing_ = false;
  bool finished_ = false;
};

}  // namespace vistrand::host
