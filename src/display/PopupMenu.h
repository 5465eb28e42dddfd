#pragma once

#include <QMenu>
#include <QString>
#include <cstdint>
#include <memory>

namespace vistrand {

// The platform's pop-up menu calls, on Qt menus: create a menu, insert an item
// at a position, modify the item at a position. A position past the last item
// appends, as the platform does. Plain items carry their command identifier as
// their action's data.
class PopupMenu {
 public:
  static std::unique_ptr<QMenu> Create();
  // A sub-menu that the top menu `owner` keeps alive.
  static QMenu* CreateSubMenu(QMenu& owner);

  static void InsertItem(QMenu& menu, int position, std::int32_t id, const QString& text);
  static void InsertSeparator(QMenu& menu, int position);
  static void InsertSubMenu(QMenu& menu, int position, QMenu& subMenu, const QString& text);

  // Disables and greys the item at `position`; false when there is none.
  static bool GreyItem(QMenu& menu, int position);

 private:
  static void InsertAt(QMenu& menu, int position, QAction* action);
};

}  // namespace vistrand
