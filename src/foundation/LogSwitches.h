#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace vistrand {

// The process-wide log and debug switches. Every server object of the process
// shares this one copy; it is the only place where they live.
struct LogSwitches {
  std::int32_t LogLevelMask = 0;
  std::array<std::int32_t, 33> LevelBit{};
  std::int32_t DebugFlags = 0;
  bool blnDebugMode = false;
  bool blnUnattended = false;
  bool blnLogToServiceFile = false;
  bool LogFileLocationSet = false;
  QString LogFileLocation;
  std::int16_t ServerLogLevel = 0;
};

LogSwitches& Switches();

// Puts every switch back to its value at process start (for tests that need a clean process).
void ResetSwitchesToProcessStart();

// DebugFlags bit values.
inline constexpr std::int32_t kDebugFlagShowWindow = 1;
inline constexpr std::int32_t kDebugFlagAllLevels = 2;
inline constexpr std::int32_t kDebugFlagErrorBox = 4;

}  // namespace vistrand
