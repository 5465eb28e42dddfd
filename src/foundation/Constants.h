#pragma once

namespace vistrand {

// Workstation record characters: start of record, end of record, field separator.
inline constexpr char kRecordStart = '\x18';
inline constexpr char kRecordEnd = '\x19';
inline constexpr char kFieldSeparator = '\x1a';

struct RecordCharacters {
  char start = 0;
  char end = 0;
  char separator = 0;
};

// The separators as InitializeConstants leaves them (empty before the first call).
const RecordCharacters& Separators();

// Fills LevelBit and the three record characters. Calling it again rewrites the same values.
void InitializeConstants();

}  // namespace vistrand
