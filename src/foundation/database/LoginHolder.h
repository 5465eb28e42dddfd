#pragma once

#include <QString>
#include <cstdint>

namespace vistrand {

// How often a holder renews the lease on its DVR login unless its settings say otherwise.
inline constexpr std::int32_t kDefaultLeaseSeconds = 30;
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

// The holder name of a server object: unique on a site as long as computer
// names are, and the same again when the server object starts again there.
// At most 320 characters, the column's width.
QString LoginHolderName(const QString& computerName, const QString& serverObjectId);

}  // namespace vistrand
