#include "dvr/DisplayWindows.h"

#include <QHash>
#include <algorithm>
#include <limits>

#include "dvr/frmDisplayTemplate.h"
#include "foundation/FailureTrap.h"
#include "foundation/ProcessParts.h"

namespace vistrand {

namespace {
struct DisplayWindowTable {
  std::vector<std::shared_ptr<frmDisplayTemplate>> windows;
  // The ID each slot is found by (that of its window when it was put there or
  // named), and the slots of each ID in ascending order: a closing finds its
  // window at once among thousands.
  std::vector<QString> indexedIds;
  QHash<QString, std::vector<std::int32_t>> slotsById;
  std::size_t occupied = 0;
  bool displayFormClosed = false;

  void Unindex(std::size_t slot) {
    if (!windows[slot]) return;
    --occupied;
    const auto found = slotsById.find(indexedIds[slot]);
    if (found != slotsById.end()) {
      auto& indexes = found.value();
      indexes.erase(std::remove(indexes.begin(), indexes.end(), static_cast<std::int32_t>(slot)),
                    indexes.end());
      if (indexes.empty()) slotsById.erase(found);
    }
    indexedIds[slot].clear();
  }

  void Index(std::size_t slot) {
    if (!windows[slot]) return;
    ++occupied;
    indexedIds[slot] = windows[slot]->ID;
    auto& indexes = slotsById[indexedIds[slot]];
    indexes.insert(std::lower_bound(indexes.begin(), indexes.end(), static_cast<std::int32_t>(slot)),
                   static_cast<std::int32_t>(slot));
  }
};

DisplayWindowTable& Table() { return ProcessPart<DisplayWindowTable>(); }
}  // namespace

const std::vector<std::shared_ptr<frmDisplayTemplate>>& frmMain() { return Table().windows; }

void GrowFrmMain(std::int32_t index) {
  if (index < 0 || index > std::numeric_limits<std::int16_t>::max())
    Raise(QStringLiteral("Subscript out of range"));
  auto& table = Table();
  if (static_cast<std::size_t>(index) >= table.windows.size()) {
    table.windows.resize(static_cast<std::size_t>(index) + 1);
    table.indexedIds.resize(table.windows.size());
  }
}

std::shared_ptr<frmDisplayTemplate> DisplayWindowAt(std::int32_t index) {
  const auto& windows = frmMain();
  if (index < 0 || static_cast<std::size_t>(index) >= windows.size()) return nullptr;
  return windows[static_cast<std::size_t>(index)];
}

void SetDisplayWindow(std::int32_t index, std::shared_ptr<frmDisplayTemplate> window) {
  auto& table = Table();
  if (!window && (index < 0 || static_cast<std::size_t>(index) >= table.windows.size())) return;
  GrowFrmMain(index);
  const auto slot = static_cast<std::size_t>(index);
  table.Unindex(slot);
  // The old window is let go (with window) only once the table is whole again: its end may look at it.
  std::swap(table.windows[slot], window);
  table.Index(slot);
}

void SetDisplayWindowID(std::int32_t index, const QString& id) {
  auto& table = Table();
  if (index < 0 || static_cast<std::size_t>(index) >= table.windows.size()) return;
  const auto slot = static_cast<std::size_t>(index);
  if (!table.windows[slot]) return;
  table.Unindex(slot);
  table.windows[slot]->ID = id;
  table.Index(slot);
}

void ClearDisplayWindows() {
  auto& table = Table();
  // Swapped out first: a window's end may look at the table.
  std::vector<std::shared_ptr<frmDisplayTemplate>> windows;
  windows.swap(table.windows);
  table.indexedIds.clear();
  table.slotsById.clear();
  table.occupied = 0;
}

std::vector<std::int32_t> DisplayWindowsWithID(const QString& id) {
  const auto& table = Table();
  const auto found = table.slotsById.constFind(id);
  return found != table.slotsById.cend() ? found.value() : std::vector<std::int32_t>{};
}

std::size_t DisplayWindowCount() { return Table().occupied; }

bool& G_blnDisplayForm() { return Table().displayFormClosed; }

}  // namespace vistrand
