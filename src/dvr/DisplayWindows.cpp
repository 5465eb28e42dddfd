#include "dvr/DisplayWindows.h"

#include <limits>

#include "dvr/frmDisplayTemplate.h"
#include "foundation/FailureTrap.h"
#include "foundation/ProcessParts.h"

namespace vistrand {

namespace {
struct DisplayWindowTable {
  std::vector<std::shared_ptr<frmDisplayTemplate>> windows;
  bool displayFormClosed = false;
};

DisplayWindowTable& Table() { return ProcessPart<DisplayWindowTable>(); }
}  // namespace

std::vector<std::shared_ptr<frmDisplayTemplate>>& frmMain() { return Table().windows; }

void GrowFrmMain(std::int32_t index) {
  if (index < 0 || index > std::numeric_limits<std::int16_t>::max())
    Raise(QStringLiteral("Subscript out of range"));
  auto& windows = frmMain();
  if (static_cast<std::size_t>(index) >= windows.size()) windows.resize(static_cast<std::size_t>(index) + 1);
}

std::shared_ptr<frmDisplayTemplate> DisplayWindowAt(std::int32_t index) {
  const auto& windows = frmMain();
  if (index < 0 || static_cast<std::size_t>(index) >= windows.size()) return nullptr;
  return windows[static_cast<std::size_t>(index)];
}

bool& G_blnDisplayForm() { return Table().displayFormClosed; }

}  // namespace vistrand
