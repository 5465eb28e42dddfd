#include "hostdb/loginpool/TarsenUserPool.h"

#include <QScopeGuard>
#include <algorithm>
#include <numeric>
#include <utility>

#include "com/ResourceText.h"
#include "foundation/Clock.h"
#include "foundation/FailureTrap.h"
#include "foundation/Log.h"
#include "foundation/MsgBoxSafe.h"
#include "foundation/Trace.h"
#include "hostdb/DBspCommandOutput.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/DatabaseWorker.h"
#include "hostdb/loginpool/HostShares.h"
#include "hostdb/loginpool/LoginPoolCapabilities.h"

namespace vistrand {
namespace {

constexpr int kTraceLevel = 8;
constexpr std::int32_t kDatabaseErrorPrompt = 3427;
constexpr std::int32_t kDatabaseErrorTitle = 3429;
constexpr std::int32_t kEmptyUserName = 3581;

// Whether the connection's procedures take leases. A database that cannot be
// asked is taken to have them: the run that follows fails the same way and is
// reported by the runner as before.
bool LeasesOn(DatabaseConnection* connection) {
  if (!connection) return true;
  bool leases = true;
  if (CatchFailure([&] { leases = LoginPoolCapabilitiesOf(*connection).leases; })) return true;
  return leases;
}

// The parameters that say who holds a login; none for a taker without a name,
// none where the procedures of connection (the one the call runs on) declare no leases.
void AddHolder(ProcedureParameters& pairs, const LoginHolder& holder, DatabaseConnection* connection) {
  if (holder.name.isEmpty() || !LeasesOn(connection)) return;
  pairs.push_back({QStringLiteral("@Holder"), holder.name});
}

constexpr std::int16_t kGiveBack = 1;  // usp_DVR_Tarsen_Users_Update's variants
constexpr std::int16_t kRenewLease = 2;
constexpr std::int16_t kListLogins = 1;  // usp_DVR_Tarsen_Users_Select's variant

ProcedureParameters RenewalParameters(DatabaseConnection* connection, std::int32_t dvrConfig,
                                      const QString& userName, const LoginHolder& holder) {
  ProcedureParameters pairs{{QStringLiteral("@ID_DVR_Config"), QString::number(dvrConfig)},
                            {QStringLiteral("@UserName"), userName}};
  AddHolder(pairs, holder, connection);
  return pairs;
}

// The renewal's row is there while the holder still holds the login.
LeaseRenewal RenewalOf(const RecordSet* records) {
  return records && !records->AtEnd() ? LeaseRenewal::Renewed : LeaseRenewal::Lost;
}

const QString kLoginUpdate = QStringLiteral("usp_DVR_Tarsen_Users_Update");

// Runs the update's variant once for each login, all in one transaction (one
// commit, one disk flush): the records of each run, in order. Raises the
// first failure, after which none is stored.
std::vector<RecordSet> UpdateEachLogin(DatabaseConnection& connection, std::int16_t cmdIndex,
                                       const std::vector<HeldLogin>& logins) {
  const QStringList declared = connection.ParameterNames(kLoginUpdate);
  std::vector<std::vector<BoundParameter>> runs;
  runs.reserve(logins.size());
  for (const HeldLogin& login : logins)
    runs.push_back(BindProcedureParameters(
        declared, cmdIndex, RenewalParameters(&connection, login.dvrConfig, login.userName, login.holder)));
  return connection.ExecuteBatch(kLoginUpdate, runs);
}

const QString kLoginSelect = QStringLiteral("usp_DVR_Tarsen_Users_Select");
constexpr std::int16_t kTakeLogin = 9;  // usp_DVR_Tarsen_Users_Select's variant that takes

ProcedureParameters TakeParameters(DatabaseConnection* connection, std::int32_t dvrConfig,
                                   const LoginHolder& holder) {
  ProcedureParameters pairs{{QStringLiteral("@ID_DVR_Config"), QString::number(dvrConfig)}};
  if (LeasesOn(connection))
    pairs.push_back({QStringLiteral("@LeaseSeconds"), QString::number(holder.leaseSeconds)});
  AddHolder(pairs, holder, connection);
  return pairs;
}

QString TakeHead(std::int16_t callSite) {
  return ProcedureText(u"modTarsenAll", u"GetTarsenUser()", QString::number(callSite)) + u' ';
}

// What the take's run yielded: its row (a login taken), or none (none free).
TakenLogin TakenLoginOf(const RecordSet* records) {
  TakenLogin taken;
  if (!records || records->AtEnd()) return taken;
  taken.row = true;
  if (const QVariant user = records->Field(QStringLiteral("UserName")); user.isValid())
    taken.userName = user.toString();
  taken.password = records->Text(QStringLiteral("Password"));
  return taken;
}

// What every take says on the event loop, whether it ran there or on a worker.
LoginPoolAnswer SayTake(const QString& head, std::int32_t dvrConfig, const LoginHolder& holder,
                        const TakenLogin& taken, QString& UserName, QString& Password, const QString& text,
                        const QString& text2) {
  if (taken.failed) {
    MsgBoxSafe(GRS2(kDatabaseErrorPrompt), kMsgBoxCritical, GRS2(kDatabaseErrorTitle), text, text2);
    Trace(kTraceLevel, [&] { return head + QStringLiteral("??? Database access error 1"); });
    return LoginPoolAnswer::Failed;
  }
  if (!taken.row) return LoginPoolAnswer::NoneFree;
  if (taken.userName.isEmpty()) {
    const QString message = GRS2(kEmptyUserName);
    MsgBoxSafe(message, kMsgBoxCritical, QStringLiteral("ERROR!"), text, text2);
    LogAlwaysEventFile(head + QStringLiteral(", ??? ERROR, ") + message + u';');
    return LoginPoolAnswer::Failed;
  }
  UserName = taken.userName;
  Password = taken.password;
  if (!holder.name.isEmpty()) Shares().Taken(dvrConfig);
  return LoginPoolAnswer::Taken;
}

}  // namespace

LoginPoolAnswer GetTarsenUser(std::int32_t localID_DVR_Config, QString& UserName, QString& Password,
                              const QString& text, const QString& text2, std::int16_t callSite,
                              const LoginHolder& holder) {
  const QString head = TakeHead(callSite);
  const QString id = QString::number(localID_DVR_Config);
  return Trap(QStringLiteral("GetTarsenUser"), LoginPoolAnswer(LoginPoolAnswer::Failed), [&] {
    Trace(kTraceLevel, [&] { return head + QStringLiteral("BEGIN, localID_DVR_Config=") + id + u';'; });
    UserName.clear();
    Password.clear();
    if (!MayTakeShare(localID_DVR_Config, holder, head)) return LoginPoolAnswer(LoginPoolAnswer::NoneFree);
    Trace(kTraceLevel, [&] {
      return head + QStringLiteral("\r\nusp_DVR_Tarsen_Users_Select @CmdIndex=9, @ID_DVR_Config=") + id +
             u';';
    });
    auto& db = Database();
    const auto records = DBspCommandOutput(db.lReturnCode, kLoginSelect, kTakeLogin, {}, db.lOutputValue,
                                           TakeParameters(db.oConnection.get(), localID_DVR_Config, holder));
    TakenLogin taken;
    taken.failed = db.lReturnCode != 0;
    if (!taken.failed) taken = TakenLoginOf(records ? &*records : nullptr);
    const LoginPoolAnswer result =
        SayTake(head, localID_DVR_Config, holder, taken, UserName, Password, text, text2);
    Trace(kTraceLevel, [&] { return head + QStringLiteral("DONE, UserName=") + UserName + u';'; });
    return result;
  });
}

bool MayTakeShare(std::int32_t localID_DVR_Config, const LoginHolder& holder, const QString& head) {
  // Shared with other live hosts: this host takes its share, and what nobody else serves.
  QString refused;
  if (holder.name.isEmpty() || Shares().MayTake(localID_DVR_Config, MonotonicMilliseconds(), &refused))
    return true;
  Trace(kTraceLevel, [&] { return head + QStringLiteral("DONE, another host's share: ") + refused + u';'; });
  return false;
}

std::vector<TakenLogin> TakeTarsenUsers(DatabaseConnection& connection, const std::vector<LoginTake>& takes) {
  std::vector<TakenLogin> taken(takes.size());
  if (takes.empty()) return taken;
  // In the order of their DVRs: takers of one DVR queue on its lock until they commit, so two hosts whose
  // batches hold some of the same DVRs lock them in the same order and never wait for each other.
  std::vector<std::size_t> order(takes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return takes[a].dvrConfig < takes[b].dvrConfig; });
  std::vector<RecordSet> records;
  const auto together = CatchFailure([&] {
    const QStringList declared = connection.ParameterNames(kLoginSelect);
    std::vector<std::vector<BoundParameter>> runs;
    runs.reserve(takes.size());
    for (const std::size_t i : order)
      runs.push_back(BindProcedureParameters(
          declared, kTakeLogin, TakeParameters(&connection, takes[i].dvrConfig, takes[i].holder)));
    records = connection.ExecuteBatch(kLoginSelect, runs);
  });
  if (!together) {
    for (std::size_t k = 0; k < order.size() && k < records.size(); ++k)
      taken[order[k]] = TakenLoginOf(&records[k]);
    return taken;
  }
  // Nothing of the transaction is stored: each take fails, or is taken again alone.
  for (TakenLogin& each : taken) {
    each.failed = true;
    each.failure = together->description;
  }
  if (IsDatabaseUnreachable(together->number)) return taken;
  // A take the database refuses fails the whole transaction: one by one, so that it alone fails.
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::size_t i = order[k];
    const auto caught = CatchFailure([&] {
      const RecordSet single = RunProcedure(connection, kLoginSelect, kTakeLogin,
                                            TakeParameters(&connection, takes[i].dvrConfig, takes[i].holder));
      taken[i] = TakenLoginOf(&single);
    });
    if (!caught) continue;
    taken[i].failure = caught->description;
    if (IsDatabaseUnreachable(caught->number)) {
      for (std::size_t rest = k + 1; rest < order.size(); ++rest)
        taken[order[rest]].failure = caught->description;
      break;
    }
  }
  return taken;
}

LoginPoolAnswer TakenLoginAnswer(const LoginTake& take, const TakenLogin& taken, QString& UserName,
                                 QString& Password, std::int16_t callSite) {
  const QString head = TakeHead(callSite);
  UserName.clear();
  Password.clear();
  const LoginPoolAnswer result =
      Trap(QStringLiteral("GetTarsenUser"), LoginPoolAnswer(LoginPoolAnswer::Failed),
           [&] { return SayTake(head, take.dvrConfig, take.holder, taken, UserName, Password, {}, {}); });
  Trace(kTraceLevel, [&] { return head + QStringLiteral("DONE, UserName=") + UserName + u';'; });
  return result;
}

LoginReleaseBatch::LoginReleaseBatch() { ++Database().releaseBatches; }

LoginReleaseBatch::~LoginReleaseBatch() {
  if (--Database().releaseBatches > 0) return;
  GiveBackHeldLogins();
}

void GiveBackHeldLogins() {
  auto& db = Database();
  if (db.releasesHeld.empty()) return;
  const std::vector<HeldLogin> held = std::exchange(db.releasesHeld, {});
  const bool together = Trap(QStringLiteral("ReleaseTarsenUser"), false, [&] {
    const std::shared_ptr<DatabaseConnection> connection = db.oConnection;
    if (!connection || !connection->IsOpen()) return false;
    UpdateEachLogin(*connection, kGiveBack, held);
    return true;
  });
  // A batch still open must not take back what is given back one by one here.
  const int batches = std::exchange(db.releaseBatches, 0);
  const auto reopen = qScopeGuard([&] { Database().releaseBatches = batches; });
  for (const HeldLogin& login : held) {
    if (!together) {
      ReleaseTarsenUser(login.dvrConfig, login.userName, 0, login.holder);
    } else if (!login.holder.name.isEmpty()) {
      Shares().GivenBack(login.dvrConfig);
    }
  }
}

bool ReleaseTarsenUser(std::int32_t localID_DVR_Config, const QString& UserName, std::int16_t callSite,
                       const LoginHolder& holder) {
  if (auto& db = Database(); db.releaseBatches > 0) {
    db.releasesHeld.push_back({localID_DVR_Config, UserName, holder});
    return true;
  }
  const QString head =
      ProcedureText(u"modTarsenAll", u"ReleaseTarsenUser()", QString::number(callSite)) + u' ';
  const QString id = QString::number(localID_DVR_Config);
  return Trap(QStringLiteral("ReleaseTarsenUser"), false, [&] {
    auto& db = Database();
    Trace(kTraceLevel, [&] {
      return head + QStringLiteral("BEGIN, localID_DVR_Config=") + id + QStringLiteral(", UserName=") +
             UserName + QStringLiteral(", (oConnection Is Nothing)=") + BoolText(db.oConnection == nullptr) +
             u';';
    });
    ProcedureParameters pairs{{QStringLiteral("@ID_DVR_Config"), id},
                              {QStringLiteral("@UserName"), UserName}};
    AddHolder(pairs, holder, db.oConnection.get());
    DBspCommandOutput(db.lReturnCode, QStringLiteral("usp_DVR_Tarsen_Users_Update"), 1, {}, db.lOutputValue,
                      pairs);
    if (db.lReturnCode != 0) {
      // MsgBoxSafe shows nothing while the process runs unattended.
      MsgBoxSafe(GRS2(kDatabaseErrorPrompt), kMsgBoxCritical, GRS2(kDatabaseErrorTitle));
      Trace(kTraceLevel, [&] { return head + QStringLiteral("??? Database access error 1"); });
      return false;
    }
    if (!holder.name.isEmpty()) Shares().GivenBack(localID_DVR_Config);
    return true;
  });
}

int GiveBackLoginsOfEndedHolders(std::int32_t localID_DVR_Config, const QString& computerName,
                                 const QString& serverObjectId) {
  return Trap(QStringLiteral("GiveBackLoginsOfEndedHolders"), 0, [&] {
    auto& db = Database();
    // Without leases no login names its holder: one left taken by a crash waits for db release-user.
    if (!db.oConnection || !LeasesOn(db.oConnection.get())) return 0;
    const std::vector<HeldLogin> ended =
        LoginsOfEndedHolders(*db.oConnection, localID_DVR_Config, computerName, serverObjectId);
    for (const HeldLogin& login : ended) {
      RunProcedure(*db.oConnection, kLoginUpdate, kGiveBack,
                   {{QStringLiteral("@ID_DVR_Config"), QString::number(login.dvrConfig)},
                    {QStringLiteral("@UserName"), login.userName},
                    {QStringLiteral("@Holder"), login.holder.name}});
      SayEndedHolderGivenBack(login);
    }
    return static_cast<int>(ended.size());
  });
}

std::vector<HeldLogin> LoginsOfEndedHolders(DatabaseConnection& connection, std::int32_t localID_DVR_Config,
                                            const QString& computerName, const QString& serverObjectId) {
  std::vector<HeldLogin> ended;
  for (RecordSet rows =
           RunProcedure(connection, kLoginSelect, kListLogins,
                        {{QStringLiteral("@ID_DVR_Config"), QString::number(localID_DVR_Config)}});
       !rows.AtEnd(); rows.MoveNext()) {
    const QString holder = rows.Text(QStringLiteral("Holder"));
    if (rows.Field(QStringLiteral("blnTaken")).toInt() != 0 &&
        IsHolderOfEndedProcess(holder, computerName, serverObjectId))
      ended.push_back({localID_DVR_Config, rows.Text(QStringLiteral("UserName")), LoginHolder{holder}});
  }
  return ended;
}

void SayEndedHolderGivenBack(const HeldLogin& login) {
  LogAlwaysEventFile(QStringLiteral("modTarsenAll, GiveBackLoginsOfEndedHolders() the DVR login ") +
                     login.userName + QStringLiteral(" (DVR_ID_DVR_Config=") +
                     QString::number(login.dvrConfig) + QStringLiteral(") held by ") + login.holder.name +
                     QStringLiteral(", a process of this computer that has ended, is given back;"));
}

std::vector<std::vector<HeldLogin>> GiveBackLoginsOfEndedHolders(DatabaseConnection& connection,
                                                                 const std::vector<LoginTake>& takes,
                                                                 QString& failure) {
  std::vector<std::vector<HeldLogin>> givenBack(takes.size());
  const auto caught = CatchFailure([&] {
    if (!LeasesOn(&connection)) return;
    std::vector<HeldLogin> all;
    for (std::size_t i = 0; i < takes.size(); ++i) {
      if (takes[i].serverObjectId.isEmpty()) continue;
      givenBack[i] = LoginsOfEndedHolders(connection, takes[i].dvrConfig, takes[i].computerName,
                                          takes[i].serverObjectId);
      all.insert(all.end(), givenBack[i].begin(), givenBack[i].end());
    }
    if (all.empty()) return;
    QScopeGuard none([&] { givenBack.assign(takes.size(), {}); });  // a failed transaction stored none
    UpdateEachLogin(connection, kGiveBack, all);
    none.dismiss();
  });
  if (caught) failure = caught->description;
  return givenBack;
}

QString LoginHoldersText(std::int32_t localID_DVR_Config) {
  auto& db = Database();
  if (!db.oConnection) return {};
  QString holders;
  // A failure shows no holder on the status line; the take's own failure is what the log says.
  const auto failure =
      CatchFailure([&] { holders = LookAtTarsenUsers(*db.oConnection, localID_DVR_Config).holders; });
  return failure ? QString() : holders;
}

LoginPoolLook LookAtTarsenUsers(DatabaseConnection& connection, std::int32_t localID_DVR_Config) {
  LoginPoolLook look;
  QStringList held;
  for (RecordSet rows =
           RunProcedure(connection, QStringLiteral("usp_DVR_Tarsen_Users_Select"), kListLogins,
                        {{QStringLiteral("@ID_DVR_Config"), QString::number(localID_DVR_Config)}});
       !rows.AtEnd(); rows.MoveNext()) {
    if (rows.Field(QStringLiteral("blnTaken")).toInt() == 0) {
      look.mayTake = true;
      continue;
    }
    // A taker without a name (a tool) is no host serving the DVR.
    if (const QString holder = rows.Text(QStringLiteral("Holder")); !holder.isEmpty())
      held << rows.Text(QStringLiteral("UserName")) + QStringLiteral(" by ") + holder;
    // A taken login without a lease, or one not renewed for the periods to lapse, is the take's too.
    const QVariant age = rows.Field(QStringLiteral("LeaseAge"));
    const std::int32_t seconds = rows.Field(QStringLiteral("LeaseSeconds")).toInt();
    if (!age.isValid() || age.isNull() || age.toLongLong() >= qint64(kLeasePeriodsToLapse) * seconds)
      look.mayTake = true;
  }
  look.holders = held.join(QStringLiteral(", "));
  return look;
}

LeaseRenewal RenewTarsenUser(std::int32_t localID_DVR_Config, const QString& UserName,
                             const LoginHolder& holder) {
  return Trap(QStringLiteral("RenewTarsenUser"), LeaseRenewal::Failed, [&] {
    auto& db = Database();
    if (!LeasesOn(db.oConnection.get()))
      return LeaseRenewal::Renewed;  // nothing to renew: the login is simply taken
    const auto records = DBspCommandOutput(
        db.lReturnCode, QStringLiteral("usp_DVR_Tarsen_Users_Update"), kRenewLease, {}, db.lOutputValue,
        RenewalParameters(db.oConnection.get(), localID_DVR_Config, UserName, holder));
    if (db.lReturnCode != 0) return LeaseRenewal::Failed;
    return RenewalOf(records ? &*records : nullptr);
  });
}

std::vector<LeaseRenewal> RenewTarsenUsers(DatabaseConnection& connection,
                                           const std::vector<HeldLogin>& logins, QString& failure) {
  std::vector<LeaseRenewal> answers(logins.size(), LeaseRenewal::Failed);
  if (!LeasesOn(&connection)) return std::vector<LeaseRenewal>(logins.size(), LeaseRenewal::Renewed);
  if (logins.empty()) return answers;
  std::vector<RecordSet> records;
  const auto together = CatchFailure([&] { records = UpdateEachLogin(connection, kRenewLease, logins); });
  if (!together) {
    for (std::size_t i = 0; i < logins.size() && i < records.size(); ++i) answers[i] = RenewalOf(&records[i]);
    return answers;
  }
  failure = together->description;
  // A database that cannot be reached fails each run alike: the round ends here.
  if (IsDatabaseUnreachable(together->number)) return answers;
  // A login the database refuses fails the round's transaction: one by one, so
  // that it alone fails. A failure of the database itself ends the round.
  for (std::size_t i = 0; i < logins.size(); ++i) {
    const auto caught = CatchFailure([&] {
      const RecordSet single = RunProcedure(
          connection, kLoginUpdate, kRenewLease,
          RenewalParameters(&connection, logins[i].dvrConfig, logins[i].userName, logins[i].holder));
      answers[i] = RenewalOf(&single);
    });
    if (caught && IsDatabaseUnreachable(caught->number)) {
      failure = caught->description;
      break;
    }
  }
  return answers;
}

}  // namespace vistrand
