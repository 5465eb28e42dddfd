/*
 * Checks how CompareSites sorts the differences between two host configurations into DVR sections
 * added, removed, changed or untouched, and shared settings that wait for a restart. A table of
 * cases edits a copy of one running configuration with three DVRs, and the lists that come back
 * are compared in order.
 */
#include "host/SiteChange.h"

#include <gtest/gtest.h>

#include <functional>

namespace vistrand::host {
namespace {

DvrSettings Dvr(const QString& section, const QString& name) {
  DvrSettings dvr;
  dvr.section = section;
  // The list gets its full length first, because assigning through an index needs an entry that
  // already exists.
  dvr.sCommands = QStringList(kConfigurationArraySize, QString());
  dvr.sCommands[kDvrName] = name;
  return dvr;
}

QStringList Sections(const std::vector<DvrSettings>& dvrs) {
  QStringList sections;
  for (const DvrSettings& dvr : dvrs) sections << dvr.section;
  return sections;
}

TEST(SiteChangeTest, DvrSectionsAreMatchedByLabelAndSharedSettingsWaitForARestart) {
  HostConfiguration running;
  running.dvrs = {Dvr("dvr.a", "A"), Dvr("dvr.b", "B"), Dvr("dvr.c", "C")};
  const struct {
    const char* what;
    std::function<void(HostConfiguration&)> edit;
    QStringList added, removed, changed;
    int untouched;
    QStringList restartOnly;
  } cases[] = {
      {"nothing", [](HostConfiguration&) {}, {}, {}, {}, 3, {}},
      {"a value of one DVR",
       [](HostConfiguration& c) { c.dvrs[1].sCommands[kDvrName] = "B2"; },
       {},
       {},
       {"dvr.b"},
       2,
       {}},
      {"a section renamed is one gone and one new",
       [](HostConfiguration& c) { c.dvrs[2].section = "dvr.z"; },
       {"dvr.z"},
       {"dvr.c"},
       {},
       2,
       {}},
      {"sections in another order",
       [](HostConfiguration& c) { std::swap(c.dvrs[0], c.dvrs[2]); },
       {},
       {},
       {},
       3,
       {}},
      {"shared settings",
       [](HostConfiguration& c) {
         // Edited in the order workstations, key file, metrics, yet the key file is expected
         // first: the order of restartOnly does not follow the edits.
         c.workstations.maxClients = 5;
         c.keyFile = "other.key";
         c.metrics.port = 9100;
       },
       {},
       {},
       {},
       3,
       {"[database] key_file", "[workstations]", "[metrics]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy per case keeps one edit from leaking into the next.
    HostConfiguration next = running;
    c.edit(next);
    const SiteChange change = CompareSites(running, next);
    EXPECT_EQ(Sections(change.added), c.added);
    EXPECT_EQ(Sections(change.removed), c.removed);
    EXPECT_EQ(Sections(change.changed), c.changed);
    // After the rename, dvr.a and dvr.b count here, while dvr.c is removed and dvr.z added, hence
    // 2.
    EXPECT_EQ(change.untouched, c.untouched);
    EXPECT_EQ(change.restartOnly, c.restartOnly);
  }
}

}  // namespace
}  // namespace vistrand::host
