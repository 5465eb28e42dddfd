#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "hostdb/loginpool/LoginHolder.h"

namespace vistrand {

// The DVR login pool. Which logins are free is the database's business:
// GetTarsenUser takes a login of the DVR for a holder (atomically, so two
// processes never get the same one), RenewTarsenUser renews the holder's
// lease on it, ReleaseTarsenUser hands it back. A login whose lease was not
// renewed for three periods is free for any taker; a holder that takes again
// gets its own login back first.

// What a take came to. A caller that must not log in without a login tells
// "none free" (look again later) from a failure (already logged; the
// database's texts shown) and from a login whose password cannot be used
// (given back at once; said by the taker).
class LoginPoolAnswer {
 public:
  enum Kind { Taken, NoneFree, Failed, Unusable };
  constexpr LoginPoolAnswer(Kind kind) : kind_(kind) {}  // NOLINT: an answer is one of its kinds
  constexpr Kind kind() const { return kind_; }
  // True when a login was taken, as the pool's Boolean.
  explicit constexpr operator bool() const { return kind_ == Taken; }
  friend constexpr bool operator==(LoginPoolAnswer, LoginPoolAnswer) = default;

 private:
  Kind kind_;
};

// Taken with UserName and Password (as stored, encrypted) filled when a login
// was taken; NoneFree when every login of the DVR is held under a live lease;
// Failed when the database failed or the row had no user name. text and
// text2 are the details of the error box; callSite is only printed.
LoginPoolAnswer GetTarsenUser(std::int32_t localID_DVR_Config, QString& UserName, QString& Password,
                              const QString& text, const QString& text2, std::int16_t callSite,
                              const LoginHolder& holder = {});

// False (traced under head) when the shares leave the DVR to another live host: a take gets nothing now.
bool MayTakeShare(std::int32_t localID_DVR_Config, const LoginHolder& holder, const QString& head);

class DatabaseConnection;

// A take of a login of the DVR for holder, asked of a worker with others (LoginTakeBatch).
struct LoginTake {
  std::int32_t dvrConfig = 0;  // the DVR's row (DVR_ID_DVR_Config)
  LoginHolder holder;
  // When set, what this server object of this computer held in a process that has ended goes back first
  // (as GiveBackLoginsOfEndedHolders gives it back).
  QString computerName;
  QString serverObjectId;
  std::int16_t callSite = 0;  // printed only, as GetTarsenUser's
};

// What one take on a worker's connection came to, before anything is said of it.
struct TakenLogin {
  bool failed = false;  // the database failed (failure says why): nothing was taken
  bool row = false;     // a login was taken: userName (empty in a row without one) and password as stored
  QString userName;
  QString password;
  QString failure;
};

// Takes a login for each take on a connection of one's own (a worker's), all
// in one transaction (one commit), and logs nothing: an answer per take, in
// order, each stored before it is answered. Should the transaction fail for a
// take the database refuses, they are taken one by one and that take alone
// fails; a database that cannot be reached fails that take and those after it.
std::vector<TakenLogin> TakeTarsenUsers(DatabaseConnection& connection, const std::vector<LoginTake>& takes);

// On the event loop: what a take of TakeTarsenUsers came to, said and answered
// as GetTarsenUser says and answers its own (the database's failure itself is
// the caller's to log once).
LoginPoolAnswer TakenLoginAnswer(const LoginTake& take, const TakenLogin& taken, QString& UserName,
                                 QString& Password, std::int16_t callSite);

// Gives the login back. With a holder's name, only while that holder holds it:
// a login taken over after its lease lapsed stays with its new holder (true,
// nothing to give back). False when the database failed.
bool ReleaseTarsenUser(std::int32_t localID_DVR_Config, const QString& UserName, std::int16_t callSite,
                       const LoginHolder& holder = {});

// While one exists (on the event loop), ReleaseTarsenUser holds the logins it
// is handed and says true; the outermost batch gives them all back when it
// ends, in one transaction: one commit for the thousands of DVRs a SIGTERM
// closes at once, instead of one disk flush each. Should that transaction
// fail, they are given back one by one, each failure logged as without a batch.
class LoginReleaseBatch {
 public:
  LoginReleaseBatch();
  ~LoginReleaseBatch();
  LoginReleaseBatch(const LoginReleaseBatch&) = delete;
  LoginReleaseBatch& operator=(const LoginReleaseBatch&) = delete;
};

// Gives back at once, in one transaction, what the open batches hold so far
// (a close that lasts seconds gives its logins back as its DVRs close, and
// before the connection goes); the batches stay open. Nothing held, nothing done.
void GiveBackHeldLogins();

// Gives back, in their holders' names, the logins of the DVR that the same
// server object of this computer held in a process that has ended (a kill -9,
// a power cut): no link of theirs is left at the DVR, so the server object
// starting again may take one at once instead of waiting for its lease to
// lapse. Each is logged; the number given back.
int GiveBackLoginsOfEndedHolders(std::int32_t localID_DVR_Config, const QString& computerName,
                                 const QString& serverObjectId);

// The logins of the DVR taken by the same server object of this computer in a process that has ended,
// in their holders' names, listed on connection (raises when they cannot be).
std::vector<HeldLogin> LoginsOfEndedHolders(DatabaseConnection& connection, std::int32_t localID_DVR_Config,
                                            const QString& computerName, const QString& serverObjectId);
// The main log's line for one of them given back.
void SayEndedHolderGivenBack(const HeldLogin& login);
// On a connection of one's own (a worker's), before the takes: for each take that names its server object,
// what that server object held in a process that has ended, given back in one transaction, and logs
// nothing. A failure (failure says it) gives nothing back and stops no take.
std::vector<std::vector<HeldLogin>> GiveBackLoginsOfEndedHolders(DatabaseConnection& connection,
                                                                 const std::vector<LoginTake>& takes,
                                                                 QString& failure);

// Who holds the DVR's logins, for a standby's status: "USER by HOLDER" for
// each login a named holder has taken, joined by ", "; empty when none has or
// the pool cannot be listed (logs nothing).
QString LoginHoldersText(std::int32_t localID_DVR_Config);

// What one look at a DVR's logins shows a standby: who holds them (as
// LoginHoldersText), and whether a take may get one now (a login is not taken,
// or its lease has lapsed). One statement on the connection given (a
// worker's); raises when the pool cannot be listed.
struct LoginPoolLook {
  QString holders;
  bool mayTake = false;
};
LoginPoolLook LookAtTarsenUsers(DatabaseConnection& connection, std::int32_t localID_DVR_Config);

// What a renewal came to: renewed; lost (the holder holds the login no longer:
// it was given back, or taken over after the lease lapsed); or failed (logged
// by the runner; the lease stands until it lapses, so the next renewal may still save it).
enum class LeaseRenewal { Renewed, Lost, Failed };

// Renews the holder's lease on its login: one statement, the database's clock.
LeaseRenewal RenewTarsenUser(std::int32_t localID_DVR_Config, const QString& UserName,
                             const LoginHolder& holder);

// Renews the leases of several logins on a connection of one's own (a
// worker's), all in one transaction, and logs nothing: an answer per login, in
// order; failure says why when any is Failed. Should the transaction fail for
// one login the database refuses, they are renewed one by one and that login
// alone is Failed; a database that cannot be reached fails that login and
// those after it.
std::vector<LeaseRenewal> RenewTarsenUsers(DatabaseConnection& connection,
                                           const std::vector<HeldLogin>& logins, QString& failure);

}  // namespace vistrand
