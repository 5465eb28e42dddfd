#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace vistrand {

class frmDisplayTemplate;

// The process-wide display windows, indexed by DVR index (m_DVRCurrent). Every
// server object of the process shares this one table; it only ever grows. A
// window goes in, out and gets its ID only through the functions below, which
// keep the table's index of windows by ID in step.
const std::vector<std::shared_ptr<frmDisplayTemplate>>& frmMain();

// Grows frmMain so that index exists, keeping its windows. An index outside
// 0 to 32767 raises a Failure ("Subscript out of range").
void GrowFrmMain(std::int32_t index);

// The window at index, or nullptr when the slot is empty or beyond the table.
std::shared_ptr<frmDisplayTemplate> DisplayWindowAt(std::int32_t index);

// Puts window (nullptr empties the slot) at index, growing the table as
// GrowFrmMain does; the window is found by the ID it has now.
void SetDisplayWindow(std::int32_t index, std::shared_ptr<frmDisplayTemplate> window);

// Gives the window at index its ID (nothing when the slot is empty).
void SetDisplayWindowID(std::int32_t index, const QString& id);

// Empties the table.
void ClearDisplayWindows();

// The indexes of every window whose ID is id, lowest first: what a look
// through the whole table finds, without one.
std::vector<std::int32_t> DisplayWindowsWithID(const QString& id);

// How many slots hold a window.
std::size_t DisplayWindowCount();

// Set by the closing step of a display window; once set it stays set.
bool& G_blnDisplayForm();

}  // namespace vistrand
