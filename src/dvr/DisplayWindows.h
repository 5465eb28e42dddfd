#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vistrand {

class frmDisplayTemplate;

// The process-wide display windows, indexed by DVR index (m_DVRCurrent). Every
// server object of the process shares this one table; it only ever grows.
std::vector<std::shared_ptr<frmDisplayTemplate>>& frmMain();

// Grows frmMain so that index exists, keeping its windows. An index outside
// 0 to 32767 raises a Failure ("Subscript out of range").
void GrowFrmMain(std::int32_t index);

// The window at index, or nullptr when the slot is empty or beyond the table.
std::shared_ptr<frmDisplayTemplate> DisplayWindowAt(std::int32_t index);

// Set by the closing step of a display window; once set it stays set.
bool& G_blnDisplayForm();

}  // namespace vistrand
