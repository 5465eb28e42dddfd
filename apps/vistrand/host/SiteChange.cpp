/*
 * Sorts the DVR sections of two configurations into added, removed, changed and untouched, in one
 * pass over the running list and one over the new, and names the process-wide settings that
 * differ. Both inputs are only read and the result holds copies, so a caller may overwrite the
 * running configuration while it works through the result.
 */
#include "host/SiteChange.h"

namespace vistrand::host {
namespace {

// The pointer leads into dvrs and holds only while that vector is unchanged. With two equal labels
// the first one wins.
const DvrSettings* FindSection(const std::vector<DvrSettings>& dvrs, const QString& section) {
  for (const DvrSettings& dvr : dvrs)
    if (dvr.section == section) return &dvr;
  return nullptr;
}

bool SameWorkstations(const WorkstationSettings& a, const WorkstationSettings& b) {
  return a.listenAddress == b.listenAddress && a.secretFile == b.secretFile &&
         a.maxRecordBytes == b.maxRecordBytes && a.maxClients == b.maxClients &&
         a.outputCapBytes == b.outputCapBytes && a.authDeadlineMs == b.authDeadlineMs &&
         a.maxPendingAuthentications == b.maxPendingAuthentications &&
         a.maxPendingPerAddress == b.maxPendingPerAddress;
}

// A group adds its label once however many of its fields differ: a new port and a new token file
// give one "[metrics]".
QStringList RestartOnlyChanges(const HostConfiguration& running, const HostConfiguration& next) {
  QStringList changes;
  if (running.databaseConnection != next.databaseConnection)
    changes << QStringLiteral("[database] connection");
  if (running.keyFile != next.keyFile) changes << QStringLiteral("[database] key_file");
  if (!SameWorkstations(running.workstations, next.workstations)) changes << QStringLiteral("[workstations]");
  if (running.timeZones.source != next.timeZones.source ||
      running.timeZones.registryExportFile != next.timeZones.registryExportFile)
    changes << QStringLiteral("[time_zones]");
  if (running.metrics.listenAddress != next.metrics.listenAddress ||
      running.metrics.port != next.metrics.port || running.metrics.tokenFile != next.metrics.tokenFile)
    changes << QStringLiteral("[metrics]");
  return changes;
}

}  // namespace

SiteChange CompareSites(const HostConfiguration& running, const HostConfiguration& next) {
  SiteChange change;
  for (const DvrSettings& dvr : running.dvrs) {
    const DvrSettings* now = FindSection(next.dvrs, dvr.section);
    // Running A, B, C against B with other values, C and D: A is removed, B changed, C raises
    // untouched to 1, and the second pass adds D.
    if (!now)
      change.removed.push_back(dvr);
    else if (now->sCommands != dvr.sCommands)
      change.changed.push_back(*now);
    else
      ++change.untouched;
  }
  for (const DvrSettings& dvr : next.dvrs)
    if (!FindSection(running.dvrs, dvr.section)) change.added.push_back(dvr);
  change.restartOnly = RestartOnlyChanges(running, next);
  return change;
}

}  // namespace vistrand::host
