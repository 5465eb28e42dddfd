/*
 * Carries a running site over to a newly read configuration while the DVRs that stay the same keep
 * running. reload() reads the file, apply() takes over what can change live and asks for the
 * closings, and startOrWait() starts a new or changed DVR at once or parks it in waiting_ while
 * one in closing_ holds its place. Each closing the host reports moves the work on through
 * onDvrClosed(). Once both lists are empty done() goes out, and a reload asked for meanwhile runs.
 */
#include "host/SiteReload.h"

#include <algorithm>
#include <utility>

#include "foundation/ConfigFile.h"
#include "foundation/Log.h"
#include "host/BuiltInHost.h"
#include "host/HostConfigurationReader.h"
#include "host/HostEventLog.h"
#include "host/SiteChange.h"
#include "hostdb/loginpool/HostShares.h"

namespace vistrand::host {
namespace {

const QString kReloadHead = QStringLiteral("Vistrand host, reload: ");

// One thing in common is enough: a new section under another label and index still clashes when it
// listens on the old one's port.
bool SharesPlace(const DvrSettings& a, const DvrSettings& b) {
  return a.section == b.section || a.dvrIndex() == b.dvrIndex() || a.listenPort() == b.listenPort() ||
         a.entry(kConfigKey) == b.entry(kConfigKey);
}

}  // namespace

QString DvrTitle(const DvrSettings& dvr) {
  return QStringLiteral("[%1] %2 (%3)").arg(dvr.section, dvr.name(), dvr.id());
}

SiteReload::SiteReload(HostConfiguration& running, BuiltInHost& host, HostEventLog& log, QTextStream& out,
                       QTextStream& err, QObject* parent)
    : QObject(parent), running_(running), host_(host), log_(log), out_(out), err_(err) {
  connect(&host_, &BuiltInHost::dvrClosed, this, &SiteReload::onDvrClosed);
  closeTimeout_.setSingleShot(true);
  connect(&closeTimeout_, &QTimer::timeout, this, &SiteReload::onCloseTimeout);
}

// This only reports: closing_ and waiting_ stay as they are, so a DVR that closes late is still
// handled by onDvrClosed().
void SiteReload::onCloseTimeout() {
  QStringList open;
  for (const DvrSettings& dvr : closing_) open << DvrTitle(dvr);
  if (open.isEmpty()) return;
  refuse(QStringLiteral("not closed within %1 s: %2; what takes their place waits until they have")
             .arg(running_.closeTimeoutSeconds)
             .arg(open.join(QStringLiteral(", "))));
}

void SiteReload::reload() {
  // again_ is a flag and not a count: three requests during one closing lead to one more reload,
  // which reads the file as it is by then.
  if (busy()) {
    again_ = true;
    say(QStringLiteral("the last reload is still closing DVRs; this one follows it"));
    return;
  }
  const ConfigurationReading reading = ReadHostConfiguration(running_.path);
  for (const QString& warning : reading.warnings) say(QStringLiteral("warning: ") + warning);
  // Every fault is told before the return, and nothing has been written to running_ yet. done() is
  // emitted here too, so a listener hears the end of a refused reload.
  if (!reading.ok()) {
    for (const QString& fault : reading.faults) refuse(fault);
    refuse(QStringLiteral("%1 has faults; refused whole, the running site is unchanged").arg(running_.path));
    emit done();
    return;
  }
  // The log switches first, so that the server objects' trace of the changes follows them.
  LoadConfigFile(ConfigFilePath());
  say(QStringLiteral("Unitdesk.config read again"));
  apply(reading.configuration);
}

void SiteReload::apply(const HostConfiguration& next) {
  // The comparison comes before any write to running_, or the differences would be gone. Settings
  // in restartOnly are never copied to running_, so each later reload names them again for as long
  // as the file differs.
  const SiteChange change = CompareSites(running_, next);
  for (const QString& setting : change.restartOnly)
    say(setting + QStringLiteral(" changed: not applied, it takes effect at the next restart"));
  // Taken over before the closings below, so that they already run under the new bound.
  if (running_.closeTimeoutSeconds != next.closeTimeoutSeconds) {
    running_.closeTimeoutSeconds = next.closeTimeoutSeconds;
    host_.setCloseTimeoutSeconds(next.closeTimeoutSeconds);
    say(QStringLiteral("[host] close_timeout_seconds is now %1").arg(next.closeTimeoutSeconds));
  }
  if (running_.shareGraceSeconds != next.shareGraceSeconds) {
    running_.shareGraceSeconds = next.shareGraceSeconds;
    // Widened before the multiplication, so that it is done in 64 bits; 30 seconds become 30000.
    Shares().SetGraceMs(qint64(next.shareGraceSeconds) * 1000);
    say(QStringLiteral("[host] share_grace_seconds is now %1").arg(next.shareGraceSeconds));
  }
  if (running_.eventLog.maxBytes != next.eventLog.maxBytes ||
      running_.eventLog.keptFiles != next.eventLog.keptFiles) {
    running_.eventLog = next.eventLog;
    log_.setLimits(next.eventLog);
    say(QStringLiteral("[host] HostEvents.log is now kept to %1 bytes and %2 older file(s)")
            .arg(next.eventLog.maxBytes)
            .arg(next.eventLog.keptFiles));
  }
  // What is kept of the running configuration is what the DVRs share; the DVRs are the new file's.
  const std::vector<DvrSettings> before = std::exchange(running_.dvrs, next.dvrs);
  for (const DvrSettings& dvr : change.removed) {
    say(DvrTitle(dvr) + QStringLiteral(" removed: closing"));
    // Listed before closeDvr() is called, since onDvrClosed() ignores a section it cannot find in
    // closing_.
    closing_.push_back(dvr);
    host_.closeDvr(dvr.section);
  }
  for (const DvrSettings& dvr : change.changed) {
    // The search cannot miss: a section counts as changed only if the running list, now in before,
    // has it. Hence old is used without a check against the end.
    const auto old = std::find_if(before.begin(), before.end(),
                                  [&](const DvrSettings& d) { return d.section == dvr.section; });
    say(DvrTitle(*old) + QStringLiteral(" changed: closing, then starting again"));
    // The old settings go in, not the new: until it has closed, the DVR holds its old port, index
    // and row, and those are what others must wait for.
    closing_.push_back(*old);
    host_.closeDvr(dvr.section);
  }
  // One timer bounds all closings of this reload together; 20 seconds are 20000 ms.
  if (!closing_.empty()) closeTimeout_.start(running_.closeTimeoutSeconds * 1000);
  // Starts come after all closings are listed, so that each start is checked against every place
  // still held. A changed DVR shares at least its section with its old self and so waits for it.
  for (const DvrSettings& dvr : change.added) startOrWait(dvr, QStringLiteral("added"));
  for (const DvrSettings& dvr : change.changed) startOrWait(dvr, QStringLiteral("changed"));
  say(change.empty() ? QStringLiteral("no DVR changed; %1 untouched").arg(change.untouched)
                     : QStringLiteral("%1 added, %2 removed, %3 changed, %4 untouched")
                           .arg(change.added.size())
                           .arg(change.removed.size())
                           .arg(change.changed.size())
                           .arg(change.untouched));
  // With nothing closing, nothing can have been parked, and the reload ends here. Otherwise
  // onDvrClosed() emits done() later.
  if (!busy()) emit done();
}

bool SiteReload::takesPlaceOfClosing(const DvrSettings& dvr) const {
  return std::any_of(closing_.begin(), closing_.end(),
                     [&](const DvrSettings& old) { return SharesPlace(dvr, old); });
}

void SiteReload::startOrWait(const DvrSettings& dvr, const QString& why) {
  if (takesPlaceOfClosing(dvr)) {
    waiting_.emplace_back(dvr, why);
    return;
  }
  start(dvr, why);
}

// A DVR that fails to start is reported and does not keep the others from starting.
void SiteReload::start(const DvrSettings& dvr, const QString& why) {
  if (host_.startDvr(dvr))
    say(DvrTitle(dvr) + u' ' + why + QStringLiteral(": started"));
  else
    refuse(DvrTitle(dvr) + u' ' + why + QStringLiteral(": Initialize failed, see DebugUnitdesk.log"));
}

void SiteReload::onDvrClosed(const QString& section) {
  const auto old = std::find_if(closing_.begin(), closing_.end(),
                                [&](const DvrSettings& dvr) { return dvr.section == section; });
  // A closing that no reload asked for is none of this object's business.
  if (old == closing_.end()) return;
  say(DvrTitle(*old) + QStringLiteral(" closed, its login given back"));
  closing_.erase(old);
  // Those that waited for it, and for no other still closing, start now, in the file's order.
  auto waiting = std::move(waiting_);
  // A moved-from vector has no promised content, and startOrWait() may append to it again. A DVR
  // that needs the port of A and the index of B goes back in when A closes and starts when B does.
  waiting_.clear();
  for (auto& [dvr, why] : waiting) startOrWait(dvr, why);
  if (closing_.empty()) closeTimeout_.stop();
  if (busy()) return;
  emit done();
  if (again_) {
    // Cleared before the call, so that a request that comes while the next reload is closing DVRs
    // sets it anew and is kept.
    again_ = false;
    reload();
  }
}

void SiteReload::say(const QString& text) {
  LogAlwaysEventFile(kReloadHead + text);
  out_ << "vistrand: reload: " << text << Qt::endl;
}

// The error mark goes to the log only; on the console the stream alone tells a refusal from a
// say() line.
void SiteReload::refuse(const QString& text) {
  LogAlwaysEventFile(kReloadHead + QStringLiteral("??? ERROR, ") + text);
  err_ << "vistrand: reload: " << text << Qt::endl;
}

}  // namespace vistrand::host
