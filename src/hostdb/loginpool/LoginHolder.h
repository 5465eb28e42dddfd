#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace vistrand {

// How often a holder renews the lease on its DVR login unless its settings say otherwise. Short, so
// that a standby serves a dead host's DVRs within 20 s (the lease lapses 15 s after the last renewal);
// docs/operations.md ("A standby host") weighs it against the database's load and a pause.
inline constexpr std::int32_t kDefaultLeaseSeconds = 5;
// A lease not renewed for this many periods has lapsed: the login is free for any taker.
inline constexpr std::int32_t kLeasePeriodsToLapse = 3;

// Who takes a DVR login from the pool, and how often it renews the lease on it.
struct LoginHolder {
  // "<computer name>/<server object ID>"; empty for a taker that holds no
  // lease of its own (a tool), whose login lapses after three default periods.
  QString name;
  std::int32_t leaseSeconds = kDefaultLeaseSeconds;
};

// A login as its holder holds it: what a renewal of its lease names.
struct HeldLogin {
  std::int32_t dvrConfig = 0;  // the DVR's row (DVR_ID_DVR_Config)
  QString userName;
  LoginHolder holder;
};

// What only this process has: "BOOT.PID.RANDOM" (the first block of the
// kernel's boot id, the process id, a random number), made once per start.
const QString& ProcessHolderToken();

// The holder name of a server object: "<computer name>/<server object ID>@<token>",
// unique to this process, so that a second instance on the same
// configuration (or the same computer name) can never renew or give back
// the logins of the first. At most 320 characters, the column's width; the
// token is always whole.
QString LoginHolderName(const QString& computerName, const QString& serverObjectId);

// True when holder names the same server object of this computer in a
// process that has ended (another boot, or no process of its id runs): its
// login may be given back in its name at once, since no link of it is left at
// the DVR. A process that may still run (its id is in use) is never such a holder.
bool IsHolderOfEndedProcess(const QString& holder, const QString& computerName,
                            const QString& serverObjectId);

}  // namespace vistrand
