/*
 * Derives from the parameter names a connection's login procedures declare whether leases can be
 * used, and logs changes in that answer. Callers get their own connection's answer, while one
 * process-wide value keeps the latest answer from whichever connection asked last, for the log and
 * for LoginLeasesKnownOn.
 */
#include "hostdb/loginpool/LoginPoolCapabilities.h"

#include <atomic>

#include "foundation/Log.h"
#include "foundation/ProcessParts.h"
#include "hostdb/DatabaseConnection.h"

namespace vistrand {
namespace {

// What the main log last said of the leases: -1 before any connection asked; then 1 with leases, 0 without.
struct LeasesSaid {
  std::atomic<int> value{-1};
};

}  // namespace

QString LeasesOffText() {
  return QStringLiteral(
      "the host database's login procedures declare no leases (usp_DVR_Tarsen_Users_Select has no @Holder "
      "or @LeaseSeconds, or usp_DVR_Tarsen_Users_Update no @Holder): DVR logins are taken with "
      "@ID_DVR_Config and given back with @UserName alone, never renewed; after a crash a login stays "
      "taken until `vistrand db release-user` gives it back, and a standby host never takes over");
}

LoginPoolCapabilities LoginPoolCapabilitiesOf(DatabaseConnection& connection) {
  const QStringList take = connection.ParameterNames(QStringLiteral("usp_DVR_Tarsen_Users_Select"));
  const QStringList giveBack = connection.ParameterNames(QStringLiteral("usp_DVR_Tarsen_Users_Update"));
  const auto declares = [](const QStringList& names, const char* name) {
    return names.contains(QString::fromLatin1(name), Qt::CaseInsensitive);
  };
  // All three must be declared: a take that accepts both parameters still yields false if the
  // give-back lacks @Holder.
  const LoginPoolCapabilities capabilities{declares(take, "@Holder") && declares(take, "@LeaseSeconds") &&
                                           declares(giveBack, "@Holder")};
  const int now = capabilities.leases ? 1 : 0;
  // Storing and reading the old value in one atomic step lets only one of several simultaneous
  // callers see a given change and log it.
  const int before = ProcessPart<LeasesSaid>().value.exchange(now);
  // From -1, a 0 warns but a 1 stays silent; later 0 to 0 is silent and 0 to 1 logs the return.
  if (before != now && !(before == -1 && now == 1)) {
    LogAlwaysEventFile(QStringLiteral("modTarsenAll, LoginPoolCapabilities ") +
                       (capabilities.leases
                            ? QStringLiteral("the host database's login procedures declare leases again: DVR "
                                             "logins are held under renewed leases;")
                            : QStringLiteral("??? WARNING, ") + LeasesOffText() + u';'));
  }
  return capabilities;
}

// The unasked state, -1, also counts as on.
bool LoginLeasesKnownOn() { return ProcessPart<LeasesSaid>().value.load() != 0; }

void ForgetLoginPoolCapabilities() { ProcessPart<LeasesSaid>().value.store(-1); }

}  // namespace vistrand
