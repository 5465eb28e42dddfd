#pragma once

#include <QStringList>
#include <vector>

#include "host/HostConfiguration.h"

namespace vistrand::host {

// What a reload changes on a running site, DVR sections matched by their
// label: a section only in the new file is added, one only in the running
// configuration removed, one whose values differ changed (it is restarted);
// the rest are left alone. The settings every server object shares (the
// database, the key, the workstations' and metrics' settings, the time
// zones) are fixed for the life of the process: a change of one is named in
// restartOnly and not applied.
struct SiteChange {
  std::vector<DvrSettings> added;
  std::vector<DvrSettings> removed;
  std::vector<DvrSettings> changed;  // as the new file has them
  int untouched = 0;
  QStringList restartOnly;  // "[workstations]", "[database] key_file", …

  bool empty() const { return added.empty() && removed.empty() && changed.empty(); }
};

SiteChange CompareSites(const HostConfiguration& running, const HostConfiguration& next);

}  // namespace vistrand::host
