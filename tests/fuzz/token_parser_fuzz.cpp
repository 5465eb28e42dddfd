// Feeds arbitrary messages, and arbitrary delimiters, to ProcessToken.
// Byte 0 chooses the delimiters: bits 0-1 = 0 the workstation characters
// (codes 24, 25, 26); 1 single bytes 1-3 of the input; 2 or 3 delimiters of
// 0 to 3 bytes each, their lengths in byte 1. Bit 7 asks for the debug trace.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzProcess.h"
#include "foundation/LogSwitches.h"
#include "wsprotocol/TokenParser.h"

using namespace vistrand;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetSwitches();
  if (size == 0) return 0;
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const int mode = data[0] & 3;
  const bool debug = (data[0] & 0x80) != 0;
  QByteArray start("\x18"), end("\x19"), separator("\x1a");
  qsizetype at = 1;
  if (mode == 1) {
    if (size < 4) return 0;
    start = input.mid(1, 1);
    end = input.mid(2, 1);
    separator = input.mid(3, 1);
    at = 4;
  } else if (mode >= 2) {
    if (size < 2) return 0;
    const int lengths = data[1];
    at = 2;
    QByteArray* parts[] = {&start, &end, &separator};
    for (int i = 0; i < 3; ++i) {
      const int length = (lengths >> (2 * i)) & 3;
      *parts[i] = input.mid(at, length);
      at += length;
    }
  }
  if (debug) Switches().DebugFlags = kDebugFlagAllLevels;  // every trace line goes to /dev/null

  TokenTable table{{"caller's row"}};
  const bool consumed = ProcessToken(input.mid(at), start, end, separator, table, debug);

  // The table is rectangular, and an empty message is consumed without touching it.
  for (const auto& row : table)
    if (row.size() != table.front().size()) std::abort();
  if (input.mid(at).isEmpty() && (!consumed || table.size() != 1 || table[0][0] != "caller's row"))
    std::abort();
  return 0;
}
