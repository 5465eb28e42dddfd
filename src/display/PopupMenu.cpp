#include "display/PopupMenu.h"

#include <QAction>

namespace vistrand {

std::unique_ptr<QMenu> PopupMenu::Create() { return std::make_unique<QMenu>(); }

QMenu* PopupMenu::CreateSubMenu(QMenu& owner) { return new QMenu(&owner); }

void PopupMenu::InsertAt(QMenu& menu, int position, QAction* action) {
  const QList<QAction*> actions = menu.actions();
  QAction* before = position >= 0 && position < actions.size() ? actions.at(position) : nullptr;
  menu.insertAction(before, action);
}

void PopupMenu::InsertItem(QMenu& menu, int position, std::int32_t id, const QString& text) {
  auto* action = new QAction(text, &menu);
  action->setData(id);
  InsertAt(menu, position, action);
}

void PopupMenu::InsertSeparator(QMenu& menu, int position) {
  auto* action = new QAction(&menu);
  action->setSeparator(true);
  InsertAt(menu, position, action);
}

void PopupMenu::InsertSubMenu(QMenu& menu, int position, QMenu& subMenu, const QString& text) {
  subMenu.setTitle(text);
  InsertAt(menu, position, subMenu.menuAction());
}

bool PopupMenu::GreyItem(QMenu& menu, int position) {
  const QList<QAction*> actions = menu.actions();
  if (position < 0 || position >= actions.size()) return false;
  actions.at(position)->setEnabled(false);
  return true;
}

}  // namespace vistrand
