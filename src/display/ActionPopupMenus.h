#pragma once

#include "display/ConsoleMenus.h"

namespace vistrand {

// Fills the three menu tables and their anchors, builds the pop-up menus from
// them and loads the record-rate table. A display window that serves an
// operator calls it when it loads.
void AddConsoleSubMenu(ConsoleMenus& menus);

// Builds the console menu, the two device menus and the camera menu from the
// tables. A failure leaves the menus built so far.
void CreateActionPopupMenu(ConsoleMenus& menus);

}  // namespace vistrand
