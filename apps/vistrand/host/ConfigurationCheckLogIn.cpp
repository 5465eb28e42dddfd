/*
 * Tries a real log-in at every DVR: takes a login from the pool, decrypts its stored password, and
 * lets a DvrLoginProbe use it. The pool works on the process-wide connection, so logInToDvrs()
 * must set that before the first logInTo(). From the moment a login is taken, each path out of
 * logInTo() gives it back, either at once or in the probe's handler. The probes run side by side
 * and share the counter with start(), which ends the check when the last one has answered.
 */
#include <unistd.h>

#include "components/encryption/EncryptionObject.h"
#include "foundation/FailureTrap.h"
#include "foundation/LogSwitches.h"
#include "host/ConfigurationCheck.h"
#include "host/DvrLoginProbe.h"
#include "hostdb/DatabaseConnection.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/loginpool/TarsenUserPool.h"
#include "server/ComputerName.h"

namespace vistrand::host {
namespace {

// Short: a check that dies holding a login lets it lapse within three periods.
constexpr std::int32_t kCheckLeaseSeconds = 10;

// What to do about each way a log-in fails.
QString Advice(DvrLoginProbe::Outcome outcome, const DvrSettings& dvr, const QString& logicalName,
               const QString& user) {
  switch (outcome) {
    case DvrLoginProbe::Outcome::ConnectionRefused:
      return QStringLiteral("nothing listens on %1:%2: is the DVR on, and is live_port its live-video port?")
          .arg(dvr.address())
          .arg(dvr.livePort());
    case DvrLoginProbe::Outcome::NoAnswer:
      return QStringLiteral(
          "the DVR is off, unreachable, or a firewall drops the connection: check address, "
          "live_port and the network");
    case DvrLoginProbe::Outcome::UnknownName:
      return QStringLiteral(
                 "the DVR does not know the name %1: set its logical name to %1 (its section's index "
                 "is %2)")
          .arg(logicalName)
          .arg(dvr.dvrIndex());
    case DvrLoginProbe::Outcome::LogInRefused:
      return QStringLiteral(
                 "the DVR refused the log-in of %1: store the DVR's password for it again "
                 "(vistrand db set-password), or give the DVR that user")
          .arg(user);
    // Other outcomes have no known remedy; the empty text makes the caller print the probe's
    // detail alone.
    default:
      return {};
  }
}

}  // namespace

void ConfigurationCheck::logInToDvrs(const HostConfiguration& configuration) {
  // A command line has nobody to click a message box away: the pool's failures are logged only.
  Switches().blnUnattended = true;
  // The login pool works on the process's database connection, as the server objects' does.
  auto connection = std::make_shared<DatabaseConnection>();
  // On failure no probe is started, and start()'s own count still brings the check to its end.
  if (!connection->Open(configuration.databaseConnection)) {
    fault(QStringLiteral("[database] connection: cannot be opened to take logins for --connect"));
    return;
  }
  Database().oConnection = std::move(connection);
  for (const DvrSettings& dvr : configuration.dvrs) logInTo(dvr, configuration.keyFile);
}

void ConfigurationCheck::logInTo(const DvrSettings& dvr, const QString& keyFile) {
  const QString what =
      QStringLiteral("[%1] DVR %2 at %3:%4").arg(dvr.section, dvr.name(), dvr.address()).arg(dvr.livePort());
  const std::int32_t key = dvr.entry(kConfigKey).toInt();
  // The process id keeps two checks on one computer apart: process 4711 holds its login as
  // check-4711. The release must name the same holder as the taking, hence the one object for
  // both.
  const LoginHolder holder{LoginHolderName(ReadComputerName(), QStringLiteral("check-%1").arg(::getpid())),
                           kCheckLeaseSeconds};
  QString user, stored;
  const LoginPoolAnswer taken = GetTarsenUser(key, user, stored, {}, {}, 0, holder);
  // A warning and no fault, because a running service may rightly hold every login of the row.
  if (taken.kind() == LoginPoolAnswer::NoneFree) {
    warn(what + QStringLiteral(": no log-in tried, no login of DVR row %1 is free").arg(key));
    return;
  }
  if (!taken) {
    fault(what + QStringLiteral(": no login of DVR row %1 could be taken, see DebugUnitdesk.log").arg(key));
    return;
  }
  // A DVR of index 3 is addressed as Vistrand-3; the advice for an unknown name quotes this same
  // text.
  DvrLoginProbe::Target target{
      dvr.address(), dvr.livePort(), QStringLiteral("Vistrand-%1").arg(dvr.dvrIndex()), user, {}};
  try {
    target.password = EncryptionObject(keyFile).Decrypt(stored).toString();
  } catch (const Failure& failure) {
    // No probe exists yet that would give the login back, so it has to happen before this return.
    ReleaseTarsenUser(key, user, 0, holder);
    fault(what + QStringLiteral(": the password stored for %1 cannot be decrypted with key_file (%2): store "
                                "it again under this key (vistrand db set-password)")
                     .arg(user, failure.description()));
    return;
  }
  auto* probe = new DvrLoginProbe(this);
  // Everything is captured by value: the configuration belongs to start() and is gone when the DVR
  // answers. The logical name is copied here, before target is moved into the probe below.
  connect(probe, &DvrLoginProbe::finished, this,
          [this, probe, what, dvr, key, user, holder, logicalName = target.logicalName](
              DvrLoginProbe::Outcome outcome, const QString& detail) {
            // Comes first and for every outcome, so a refused log-in gives its login back as well;
            // the probe reports once, so this runs once.
            ReleaseTarsenUser(key, user, 0, holder);
            if (outcome == DvrLoginProbe::Outcome::LoggedIn) {
              ok(what + QStringLiteral(": ") + detail + QStringLiteral(", login given back"));
            } else {
              const QString advice = Advice(outcome, dvr, logicalName, user);
              fault(what + QStringLiteral(": ") + detail +
                    (advice.isEmpty() ? QString() : QStringLiteral("; ") + advice));
            }
            probe->deleteLater();
            probeDone();
          });
  ++probesRunning_;
  probe->start(std::move(target), connectTimeoutMs_);
}

}  // namespace vistrand::host
