#pragma once

#include <QString>
#include <array>

namespace vistrand {

// Rows 0 to 6; column 0 the PAL rates, column 1 the NTSC rates.
using RecordRateTable = std::array<std::array<QString, 2>, 7>;

// Refills the table (discarding what it held) with the DVR's record rates.
void GetRecordRate(RecordRateTable& table);

}  // namespace vistrand
