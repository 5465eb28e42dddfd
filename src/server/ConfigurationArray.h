#pragma once

namespace vistrand::configuration {

// Positions in the configuration array that Initialize takes (sCommands). The
// server object reads them; the host programs fill them.
// Entries 9 and 10 are not used and stay empty.
enum ConfigurationIndex : int {
  kVendor = 0,
  kAddress = 1,
  kCommandPort = 2,
  kLivePort = 3,
  kListenPort = 4,
  kDebug = 5,
  kDvrIndex = 6,
  kDvrName = 7,
  kAddressId = 8,
  kTimeSyncEnabled = 11,
  kTimeSyncInterval = 12,
  kTimeZone = 13,
  kIdPrefix = 14,
  kKeepAliveSeconds = 15,
  kLoginLeaseSeconds = 16,
  kConfigKey = 17,
};

// Initialize refuses a shorter array: it must reach the DVR configuration key.
inline constexpr int kConfigurationArraySize = 18;

}  // namespace vistrand::configuration
