#include "host/BuiltInHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <algorithm>

#include "com/ComponentFactory.h"
#include "components/ProductComponents.h"
#include "components/encryption/EncryptionObject.h"
#include "components/socketserver/WinSockServer.h"
#include "dvr/DisplayWindows.h"
#include "dvr/DvrTable.h"
#include "foundation/Clock.h"
#include "foundation/FailureTrap.h"
#include "foundation/Log.h"
#include "host/HostCallbackObject.h"
#include "host/HostDatabaseObject.h"
#include "host/HostExtensionObject.h"
#include "host/HostProductObject.h"
#include "hostdb/loginpool/HostShares.h"
#include "hostdb/loginpool/TarsenUserPool.h"
#include "server/ServerProcessState.h"
#include "server/clsVistrand.h"
#include "timesync/TimeZoneState.h"

namespace vistrand::host {
namespace {

const QString kHostProcedure = QStringLiteral("Vistrand host, BuiltInHost");
constexpr qint64 kStartSliceMs = 20;  // starts between two turns of the event loop
constexpr qint64 kCloseSliceMs = 20;  // closes between two turns of the event loop
constexpr int kReleaseFlushMs = 100;  // how long a closed DVR's login waits for its commit
constexpr qsizetype kDvrsNamedOnALine = 10;

SocketServerSettings SocketSettings(const WorkstationSettings& ws) {
  SocketServerSettings settings;
  settings.listenAddress = ws.listenAddress;
  settings.secretFile = ws.secretFile;
  settings.clientsFile = ws.clientsFile;
  settings.tls = {ws.tlsCertificateFile, ws.tlsKeyFile, ws.tlsCaFile};
  if (ws.maxRecordBytes > 0) settings.maxRecordBytes = static_cast<std::int32_t>(ws.maxRecordBytes);
  if (ws.maxClients > 0) settings.maxClients = static_cast<std::int32_t>(ws.maxClients);
  if (ws.outputCapBytes > 0) settings.outputCapBytes = ws.outputCapBytes;
  if (ws.authDeadlineMs > 0) settings.authDeadlineMs = static_cast<std::int32_t>(ws.authDeadlineMs);
  if (ws.maxPendingAuthentications > 0)
    settings.maxPendingAuthentications = static_cast<std::int32_t>(ws.maxPendingAuthentications);
  if (ws.maxPendingPerAddress > 0)
    settings.maxPendingPerAddress = static_cast<std::int32_t>(ws.maxPendingPerAddress);
  return settings;
}

}  // namespace

BuiltInHost::BuiltInHost(HostConfiguration configuration, std::shared_ptr<HostEventLog> log, QObject* parent)
    : QObject(parent), configuration_(std::move(configuration)), log_(std::move(log)) {
  closeTimeout_.setSingleShot(true);
  connect(&closeTimeout_, &QTimer::timeout, this, &BuiltInHost::onCloseTimeout);
  releaseFlush_.setInterval(kReleaseFlushMs);
  connect(&releaseFlush_, &QTimer::timeout, this, [] { GiveBackHeldLogins(); });
  ServerProcess().workstationEventSent = [log = log_](const QString& serverId, const QString& record) {
    log->writeWorkstationEvent(serverId, record);
  };
}

BuiltInHost::~BuiltInHost() { ServerProcess().workstationEventSent = nullptr; }

void BuiltInHost::RegisterComponents(const HostConfiguration& configuration) {
  RegisterProductComponents();
  WinSockServer::Register(SocketSettings(configuration.workstations));
  if (!configuration.keyFile.isEmpty()) EncryptionObject::Register(configuration.keyFile);
  RegisterServerObject();
  TimeZoneSourceSettings& zones = TimeZones().sourceSettings;
  zones.kind = configuration.timeZones.source == TimeZoneSettings::Source::RegistryExport
                   ? TimeZoneSourceKind::RegistryExport
                   : TimeZoneSourceKind::Icu;
  zones.registryExportPath = configuration.timeZones.registryExportFile;
}

int BuiltInHost::start() {
  // Thousands of DVRs take seconds to start: between slices of starts the
  // event loop serves the links already started, so that none of their
  // requests waits out its time-out on a loop busy starting the others.
  int initialised = 0;
  std::size_t known = dvrs_.size();
  QSet<QString> startedMeanwhile;  // by a reload that ran between slices
  QElapsedTimer slice;
  slice.start();
  const auto& all = configuration_.dvrs;
  Shares().SetGraceMs(qint64(configuration_.shareGraceSeconds) * 1000);
  for (auto settings = all.begin(); settings != all.end(); ++settings) {
    if (closing_) break;  // a signal while starting: what started closes, the rest never starts
    if (!startedMeanwhile.contains(settings->section)) {
      if (startDvr(*settings)) ++initialised;
      known = dvrs_.size();
    }
    if (slice.elapsed() >= kStartSliceMs && settings + 1 != all.end()) {
      QCoreApplication::processEvents();
      slice.restart();
      if (dvrs_.size() != known) {
        startedMeanwhile.clear();
        for (const Dvr& dvr : dvrs_) startedMeanwhile.insert(dvr.settings.section);
        known = dvrs_.size();
      }
    }
  }
  return initialised;
}

bool BuiltInHost::startDvr(const DvrSettings& settings) {
  if (!extension_) {
    extension_ = std::make_shared<HostExtensionObject>(log_);
    product_ = std::make_shared<HostProductObject>();
    database_ = std::make_shared<HostDatabaseObject>(configuration_.databaseConnection);
  }
  const std::uint64_t serial = nextSerial_++;
  Dvr& dvr = dvrs_.emplace_back(Dvr{settings, serial, nullptr, nullptr});
  dvr.callback = std::make_shared<HostCallbackObject>(
      log_, settings.id(), [this, serial](std::int32_t lID, const QString& sData, const QString&) {
        onCallback(serial, lID, sData);
      });
  // Watched from the start: a DVR whose Initialize fails is shown as not started, never left out.
  WatchedDvrs().DvrStarted(settings.id(), settings.name(), settings.address());
  const bool ok = Trap(kHostProcedure + QStringLiteral(", start-") + settings.id(), false, [&] {
    dvr.server = ComponentFactory::CreateAs<clsVistrand>(kServerObjectProgId);
    if (!dvr.server) Raise(QStringLiteral("Object variable not set: ") + kServerObjectProgId);
    dvr.server->SetoParent(dvr.callback);
    return dvr.server->Initialize(extension_, product_, settings.sCommands, database_, settings.id());
  });
  if (!ok) {
    startFailures_ << QStringLiteral("[%1] %2 (%3): Initialize failed, see DebugUnitdesk.log")
                          .arg(settings.section, settings.name(), settings.id());
    WatchedDvrs().DvrStateChanged(settings.id(), DvrLinkState::NotStarted,
                                  QStringLiteral("Initialize failed, see DebugUnitdesk.log"));
  }
  return ok;
}

void BuiltInHost::closeDvr(const QString& section) {
  for (Dvr& dvr : dvrs_) {
    if (dvr.settings.section != section || dvr.removing) continue;
    dvr.removing = true;
    // A DVR without a window (its start failed early) has nothing to unload.
    if (!dvr.formClosed && dvr.server && DisplayWindowAt(dvr.settings.dvrIndex()) && !closing_) {
      dvr.server->DeviceFormClose();
    } else {
      dvr.formClosed = true;
      QMetaObject::invokeMethod(
          this, [this, serial = dvr.serial] { remove(serial); }, Qt::QueuedConnection);
    }
    return;
  }
}

QStringList BuiltInHost::sections() const {
  QStringList sections;
  for (const Dvr& dvr : dvrs_) sections << dvr.settings.section;
  return sections;
}

BuiltInHost::Dvr* BuiltInHost::find(std::uint64_t serial) {
  for (Dvr& dvr : dvrs_)
    if (dvr.serial == serial) return &dvr;
  return nullptr;
}

void BuiltInHost::remove(std::uint64_t serial) {
  const auto at =
      std::find_if(dvrs_.begin(), dvrs_.end(), [serial](const Dvr& dvr) { return dvr.serial == serial; });
  if (at == dvrs_.end()) return;
  const QString section = at->settings.section;
  WatchedDvrs().DvrRemoved(at->settings.id());
  dvrs_.erase(at);
  emit dvrClosed(section);
  if (closing_) finishIfAllClosed();
}

void BuiltInHost::close() {
  if (closing_) return;
  closing_ = true;
  closeTimeout_.start(configuration_.closeTimeoutSeconds * 1000);
  // From here on no session takes a login again, whatever ends it before its turn comes.
  ProcessClosingBegins();
  // The logins go back as their DVRs close, a few commits a second, not one disk flush each.
  releases_.emplace();
  releaseFlush_.start();
  for (Dvr& dvr : dvrs_) {
    // A DVR without a window (its start failed early) has nothing to unload.
    if (!dvr.server || !DisplayWindowAt(dvr.settings.dvrIndex())) dvr.formClosed = true;
    if (!dvr.formClosed) toClose_.push_back(dvr.serial);
  }
  closeSlice();
  finishIfAllClosed();
}

void BuiltInHost::closeSlice() {
  // Thousands of closes in one turn would hold the event loop for seconds: the
  // lease renewals, the DVRs' answers and the workstations wait meanwhile.
  const qint64 sliceStart = MonotonicMilliseconds();
  while (!toClose_.empty()) {
    const std::uint64_t serial = toClose_.front();
    toClose_.pop_front();
    if (Dvr* dvr = find(serial); dvr && dvr->server && !dvr->formClosed) dvr->server->DeviceFormClose();
    if (MonotonicMilliseconds() - sliceStart >= kCloseSliceMs && !toClose_.empty()) {
      QTimer::singleShot(0, this, &BuiltInHost::closeSlice);
      return;
    }
  }
}

void BuiltInHost::onCallback(std::uint64_t serial, std::int32_t lID, const QString& sData) {
  if (lID != 0 || sData != QStringLiteral("Form Closed")) return;
  Dvr* dvr = find(serial);
  if (!dvr) return;
  dvr->formClosed = true;
  // Let go once the server object has finished relaying, not from inside its call.
  if (dvr->removing)
    QMetaObject::invokeMethod(
        this, [this, serial] { remove(serial); }, Qt::QueuedConnection);
  if (closing_) finishIfAllClosed();
}

void BuiltInHost::onCloseTimeout() {
  if (finished_) return;
  LogAlwaysEventFile(kHostProcedure + QStringLiteral(", close() ??? ERROR, not closed within ") +
                     QString::number(configuration_.closeTimeoutSeconds) + QStringLiteral(" s: ") +
                     openDvrsText());
  finish(false);
}

void BuiltInHost::finishIfAllClosed() {
  if (finished_) return;
  if (std::none_of(dvrs_.begin(), dvrs_.end(), [](const Dvr& dvr) { return !dvr.formClosed; })) finish(true);
}

void BuiltInHost::finish(bool complete) {
  finished_ = true;
  closeTimeout_.stop();
  releaseFlush_.stop();
  releases_.reset();
  emit closed(complete);
}

QStringList BuiltInHost::openDvrs() const {
  QStringList open;
  for (const Dvr& dvr : dvrs_)
    if (!dvr.formClosed) open << dvr.settings.name() + QStringLiteral(" (") + dvr.settings.id() + u')';
  return open;
}

QString BuiltInHost::FewNamed(const QStringList& names) {
  if (names.size() <= kDvrsNamedOnALine) return names.join(QStringLiteral(", "));
  return names.mid(0, kDvrsNamedOnALine).join(QStringLiteral(", ")) +
         QStringLiteral(" and %1 more").arg(names.size() - kDvrsNamedOnALine);
}

std::shared_ptr<clsVistrand> BuiltInHost::serverObject(std::size_t i) const {
  return i < dvrs_.size() ? dvrs_[i].server : nullptr;
}

}  // namespace vistrand::host
