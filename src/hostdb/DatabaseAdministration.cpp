/*
 * Carries out the administration commands on the host database: creating and upgrading the schema,
 * and listing and changing DVRs, cameras and logins. InitializeDatabase and UpgradeDatabase open a
 * backend of their own through WithBackend, since they work before or while the schema is brought
 * up to date. The other methods share connection_, opened by the constructor, and go through Run,
 * which calls a stored procedure with a command index. The changing procedures answer with rows
 * for what they changed, so an empty answer is turned into a failure that says why.
 */
#include "hostdb/DatabaseAdministration.h"

#include "dvrprotocol/PasswordMask.h"
#include "foundation/FailureTrap.h"
#include "hostdb/ConnectionString.h"
#include "hostdb/DatabaseBackendFactory.h"
#include "hostdb/DatabaseErrors.h"
#include "hostdb/DatabaseSchema.h"
#include "hostdb/loginpool/HostHeartbeat.h"
#include "hostdb/loginpool/LoginHolder.h"

namespace vistrand {

namespace {

// Runs work on the database's own backend; a failure's text never shows the connection's password.
template <typename Work>
auto WithBackend(const QString& connectionString, BackendOpenMode mode, Work work) {
  // Parsed outside the try block because the handler needs the password for masking. The backend
  // lives just as long as the work, and the rethrown failure keeps its line and number.
  const ConnectionString connection = ConnectionString::Parse(connectionString);
  try {
    if (connection.kind() == ConnectionString::Kind::None) Raise(connection.problem());
    auto backend = OpenDatabaseBackend(connection, mode);
    return work(*backend, connection);
  } catch (const Failure& failure) {
    throw Failure(MaskPassword(failure.description(), connection.password()), failure.line(),
                  failure.number());
  }
}

// Not taken, or taken under a lease that has lapsed: any taker may have it.
bool LoginFree(const RecordSet& users) {
  // With a period of 30 seconds the lease lapses after 90: at age 90 the login is still held, at
  // 91 it is free. A taken login that lacks an age or a period counts as held, as nothing shows
  // that it lapsed.
  if (users.Field(QStringLiteral("blnTaken")).toLongLong() == 0) return true;
  const QVariant age = users.Field(QStringLiteral("LeaseAge"));
  const QVariant period = users.Field(QStringLiteral("LeaseSeconds"));
  return age.isValid() && period.isValid() && age.toLongLong() > period.toLongLong() * kLeasePeriodsToLapse;
}

// "free", or who holds the login since when and how old its lease is (the database's clock).
QString LoginState(const RecordSet& users) {
  if (users.Field(QStringLiteral("blnTaken")).toLongLong() == 0) return QStringLiteral("free");
  QString state = QStringLiteral("taken since ") + users.Text(QStringLiteral("TakenTime"));
  const QString holder = users.Text(QStringLiteral("Holder"));
  state += QStringLiteral(", holder ") + (holder.isEmpty() ? QStringLiteral("(none recorded)") : holder);
  const QVariant age = users.Field(QStringLiteral("LeaseAge"));
  const QVariant period = users.Field(QStringLiteral("LeaseSeconds"));
  // A lease of age 95 with a period of 30 reads "lease age 95 s of 90 s (lapsed: free for any
  // taker)". Without both figures the lease part is left out.
  if (age.isValid() && period.isValid()) {
    const qlonglong lapse = period.toLongLong() * kLeasePeriodsToLapse;
    state += QStringLiteral(", lease age %1 s of %2 s").arg(age.toLongLong()).arg(lapse);
    if (age.toLongLong() > lapse) state += QStringLiteral(" (lapsed: free for any taker)");
  }
  return state;
}

}  // namespace

QString DatabaseAdministration::InitializeDatabase(const QString& connectionString) {
  SchemaFolder();  // without the schema files no database file is made
  return WithBackend(connectionString, BackendOpenMode::CreateIfMissing,
                     [](DatabaseBackend& backend, const ConnectionString& connection) {
                       InitializeSchema(backend, connection.kind());
                       CheckSchemaVersion(backend);
                       // The lambda returns a QString by value, so the text outlives connection,
                       // which ends with WithBackend.
                       return connection.safeText();
                     });
}

// Opens an existing database and hands back what UpgradeSchema returned, provided the version
// check that follows does not raise.
std::int32_t DatabaseAdministration::UpgradeDatabase(const QString& connectionString) {
  return WithBackend(connectionString, BackendOpenMode::ExistingDatabase,
                     [](DatabaseBackend& backend, const ConnectionString& connection) {
                       const std::int32_t from = UpgradeSchema(backend, connection.kind());
                       CheckSchemaVersion(backend);
                       return from;
                     });
}

DatabaseAdministration::DatabaseAdministration(const QString& connectionString) {
  connection_.OpenOrFail(connectionString);
}

// Puts "@CmdIndex" first and binds the values under the names exactly as given; there is no
// matching against declared names here, so callers must spell them as the procedure does. Failures
// other than a missing procedure pass through unchanged.
RecordSet DatabaseAdministration::Run(const QString& procedure, int cmdIndex,
                                      const std::vector<std::pair<QString, QVariant>>& values) {
  std::vector<BoundParameter> parameters;
  parameters.push_back({QStringLiteral("@CmdIndex"), QVariant(cmdIndex)});
  for (const auto& [name, value] : values) parameters.push_back({name, value});
  try {
    return connection_.Execute(procedure, parameters).records;
  } catch (const Failure& failure) {
    // A database set up by an older program lacks the newer procedures: the way out is named.
    if (failure.number() != DatabaseError::kUnknownProcedure) throw;
    throw Failure(
        failure.description() +
            QStringLiteral("; the database's procedures are older than this program: run vistrand db "
                           "upgrade CONNECTION"),
        failure.line(), failure.number());
  }
}

// Walks the full DVR list and compares IDs; RemoveDvr uses it to tell a missing DVR from one that
// is in use.
bool DatabaseAdministration::HasDvr(std::int32_t dvrId) {
  RecordSet dvrs = Run(QStringLiteral("usp_DVR_Config_Select"), 1, {});
  for (; !dvrs.AtEnd(); dvrs.MoveNext())
    if (dvrs.Field(QStringLiteral("ID")).toLongLong() == dvrId) return true;
  return false;
}

// Describes the logins of a DVR that are taken under a lease that has not lapsed; an empty
// userName means all of them. RemoveDvr and RemoveUser quote the result in their refusals.
QStringList DatabaseAdministration::HeldLogins(std::int32_t dvrId, const QString& userName) {
  QStringList held;
  RecordSet users =
      Run(QStringLiteral("usp_DVR_Tarsen_Users_Select"), 1, {{QStringLiteral("@ID_DVR_Config"), dvrId}});
  for (; !users.AtEnd(); users.MoveNext()) {
    const QString name = users.Text(QStringLiteral("UserName"));
    if (users.Field(QStringLiteral("blnTaken")).toLongLong() == 0 ||
        (!userName.isEmpty() && name != userName))
      continue;
    const QVariant age = users.Field(QStringLiteral("LeaseAge"));
    const QVariant period = users.Field(QStringLiteral("LeaseSeconds"));
    // The same limit as in LoginFree, so both must change together. A taken login without lease
    // figures is listed as held.
    if (age.isValid() && period.isValid() && age.toLongLong() > period.toLongLong() * kLeasePeriodsToLapse)
      continue;  // lapsed: its holder is gone
    held << QStringLiteral("login %1: %2").arg(name, LoginState(users));
  }
  return held;
}

std::int32_t DatabaseAdministration::AddDvr(const QString& ip, const QString& name,
                                            const QString& globalAddressId) {
  // Looked up first so that the refusal can name the DVR that already has the address.
  const RecordSet same = Run(QStringLiteral("usp_DVR_Config_Select"), 15, {{QStringLiteral("@IP"), ip}});
  if (same.RowCount() > 0)
    Raise(QStringLiteral("DVR %1 (%2) has the IP %3 already: the host finds a DVR's row by its address, so "
                         "each DVR needs an address of its own (a DVR behind a port-forwarding router too)")
              .arg(same.Text(QStringLiteral("ID")), same.Text(QStringLiteral("DVRName")), ip));
  const RecordSet rows = Run(QStringLiteral("usp_DVR_Config_Insert"), 1,
                             {{QStringLiteral("@IP"), ip},
                              {QStringLiteral("@DVRName"), name},
                              {QStringLiteral("@GlobalAddressID"), globalAddressId}});
  // The insert procedure answers with the new row, and its ID is what the other methods take as
  // dvrId.
  return static_cast<std::int32_t>(rows.Field(QStringLiteral("ID")).toLongLong());
}

void DatabaseAdministration::AddCamera(std::int32_t dvrId, int cameraIndex, const QString& name,
                                       const QString& globalAddressId) {
  Run(QStringLiteral("usp_DVR_Cameras_Insert"), 1,
      {{QStringLiteral("@ID_DVR_Config"), dvrId},
       {QStringLiteral("@CameraIndex"), cameraIndex},
       {QStringLiteral("@CameraName"), name},
       {QStringLiteral("@GlobalAddressID"), globalAddressId}});
}

// The password is stored as passed in, so the caller must have encrypted it already; the same
// holds for SetPassword.
void DatabaseAdministration::AddUser(std::int32_t dvrId, const QString& userName,
                                     const QString& encryptedPassword) {
  Run(QStringLiteral("usp_DVR_Tarsen_Users_Insert"), 1,
      {{QStringLiteral("@ID_DVR_Config"), dvrId},
       {QStringLiteral("@UserName"), userName},
       {QStringLiteral("@Password"), encryptedPassword}});
}

// False means that the procedure changed no row. There is no lease check on this side, which is
// why the refusals of RemoveDvr and RemoveUser name this way out just for a host that is gone for
// good.
bool DatabaseAdministration::ReleaseUser(std::int32_t dvrId, const QString& userName) {
  const RecordSet rows =
      Run(QStringLiteral("usp_DVR_Tarsen_Users_Update"), 1,
          {{QStringLiteral("@ID_DVR_Config"), dvrId}, {QStringLiteral("@UserName"), userName}});
  return rows.RowCount() > 0;
}

// The delete procedure decides whether the DVR may go; the look-ups after an empty answer serve to
// word the failure. HasDvr comes first, as an unknown DVR has no holders to name.
void DatabaseAdministration::RemoveDvr(std::int32_t dvrId) {
  if (Run(QStringLiteral("usp_DVR_Config_Delete"), 1, {{QStringLiteral("@ID"), dvrId}}).RowCount() > 0)
    return;
  if (!HasDvr(dvrId)) Raise(QStringLiteral("there is no DVR %1").arg(dvrId));
  Raise(QStringLiteral("DVR %1 not removed: a live host holds its %2; stop that host's server object first "
                       "(or, if that host is gone for good, vistrand db release-user)")
            .arg(dvrId)
            .arg(HeldLogins(dvrId).join(QStringLiteral("; "))));
}

// An empty answer from the update means that no row has this ID, and is raised as a failure
// instead of passing silently.
void DatabaseAdministration::RenameDvr(std::int32_t dvrId, const QString& name) {
  if (Run(QStringLiteral("usp_DVR_Config_Update"), 1,
          {{QStringLiteral("@ID"), dvrId}, {QStringLiteral("@DVRName"), name}})
          .RowCount() == 0)
    Raise(QStringLiteral("there is no DVR %1").arg(dvrId));
}

void DatabaseAdministration::RemoveCamera(std::int32_t dvrId, int cameraIndex) {
  if (Run(QStringLiteral("usp_DVR_Cameras_Delete"), 1,
          {{QStringLiteral("@ID_DVR_Config"), dvrId}, {QStringLiteral("@CameraIndex"), cameraIndex}})
          .RowCount() == 0)
    Raise(QStringLiteral("DVR %1 has no camera %2").arg(dvrId).arg(cameraIndex));
}

// Works like RemoveDvr: the procedure decides, then HeldLogins explains. No held login of that
// name is reported as no such login; otherwise the first entry, which exists at that point, goes
// into the message.
void DatabaseAdministration::RemoveUser(std::int32_t dvrId, const QString& userName) {
  if (Run(QStringLiteral("usp_DVR_Tarsen_Users_Delete"), 1,
          {{QStringLiteral("@ID_DVR_Config"), dvrId}, {QStringLiteral("@UserName"), userName}})
          .RowCount() > 0)
    return;
  const QStringList held = HeldLogins(dvrId, userName);
  if (held.isEmpty()) Raise(QStringLiteral("DVR %1 has no login %2").arg(dvrId).arg(userName));
  Raise(QStringLiteral("%1 of DVR %2 not removed: a live host holds it; stop that host's server object first "
                       "(or, if that host is gone for good, vistrand db release-user)")
            .arg(held.first())
            .arg(dvrId));
}

void DatabaseAdministration::SetPassword(std::int32_t dvrId, const QString& userName,
                                         const QString& encryptedPassword) {
  // Command index 3 sets the password, while ReleaseUser calls the same procedure with index 1;
  // mixing them up would release a login instead.
  if (Run(QStringLiteral("usp_DVR_Tarsen_Users_Update"), 3,
          {{QStringLiteral("@ID_DVR_Config"), dvrId},
           {QStringLiteral("@UserName"), userName},
           {QStringLiteral("@Password"), encryptedPassword}})
          .RowCount() == 0)
    Raise(QStringLiteral("DVR %1 has no login %2").arg(dvrId).arg(userName));
}

// Builds the lines DVR by DVR, with its cameras and logins indented below it. Further procedures
// run on connection_ while dvrs is still being walked, so the walk relies on a RecordSet staying
// usable across later runs.
QStringList DatabaseAdministration::Listing() {
  QStringList lines;
  RecordSet dvrs = Run(QStringLiteral("usp_DVR_Config_Select"), 1, {});
  for (; !dvrs.AtEnd(); dvrs.MoveNext()) {
    const QVariant id = dvrs.Field(QStringLiteral("ID"));
    lines << QStringLiteral("DVR %1: IP=%2, Name=%3, GlobalAddressID=%4")
                 .arg(id.toString(), dvrs.Text(QStringLiteral("DVRIP")), dvrs.Text(QStringLiteral("DVRName")),
                      dvrs.Text(QStringLiteral("GlobalAddressID")));
    RecordSet cameras =
        Run(QStringLiteral("usp_DVR_Cameras_Select"), 1, {{QStringLiteral("@ID_DVR_Config"), id}});
    for (; !cameras.AtEnd(); cameras.MoveNext()) {
      lines << QStringLiteral("  camera %1: Name=%2, GlobalAddressID=%3")
                   .arg(cameras.Text(QStringLiteral("CameraIndex")),
                        cameras.Text(QStringLiteral("CameraName")),
                        cameras.Text(QStringLiteral("GlobalAddressID")));
    }
    RecordSet users =
        Run(QStringLiteral("usp_DVR_Tarsen_Users_Select"), 1, {{QStringLiteral("@ID_DVR_Config"), id}});
    for (; !users.AtEnd(); users.MoveNext())
      lines
          << QStringLiteral("  login %1: %2").arg(users.Text(QStringLiteral("UserName")), LoginState(users));
  }
  // The live hosts that share the DVRs; none where the procedures keep no heartbeat rows.
  CatchFailure([&] {
    // This part alone is inside CatchFailure: a failure in the selects above ends Listing without
    // a result, while one here concerns just the host lines.
    for (RecordSet hosts = Run(QStringLiteral("usp_DVR_Hosts_Select"), 1, {}); !hosts.AtEnd();
         hosts.MoveNext())
      lines << QStringLiteral("host %1: live, last beat %2 ms ago, configured for %3 DVR(s), serving %4")
                   .arg(hosts.Text(QStringLiteral("Host")), hosts.Text(QStringLiteral("BeatAgeMs")))
                   .arg(ReadDvrKeys(hosts.Text(QStringLiteral("DVRs"))).size())
                   .arg(ReadDvrKeys(hosts.Text(QStringLiteral("Serving"))).size());
  });
  return lines;
}

// Finds the DVR's address and counts its logins. For an unknown ID the row comes back with found
// false and no login query is made.
DatabaseAdministration::DvrRowLookup DatabaseAdministration::LookUpDvr(std::int32_t dvrId) {
  DvrRowLookup row;
  RecordSet dvrs = Run(QStringLiteral("usp_DVR_Config_Select"), 1, {});
  for (; !dvrs.AtEnd() && !row.found; dvrs.MoveNext()) {
    if (dvrs.Field(QStringLiteral("ID")).toLongLong() != dvrId) continue;
    row.found = true;
    row.ip = dvrs.Text(QStringLiteral("DVRIP"));
  }
  if (!row.found) return row;
  RecordSet users =
      Run(QStringLiteral("usp_DVR_Tarsen_Users_Select"), 1, {{QStringLiteral("@ID_DVR_Config"), dvrId}});
  for (; !users.AtEnd(); users.MoveNext()) {
    // Each login is counted once in logins and then either in free or in takers. Of three logins,
    // one not taken, one with lease age 91 and one with age 10, both with period 30, logins is 3,
    // free is 2 and takers has one entry, which is empty if no holder was recorded.
    ++row.logins;
    if (LoginFree(users))
      ++row.free;
    else
      row.takers << users.Text(QStringLiteral("Holder"));
  }
  return row;
}

}  // namespace vistrand
