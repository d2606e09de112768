// Menus as windows: the menu bar and system menu of a frame, built from a template, whose
// items are found by id through MM_SETITEMATTR and MM_DELETEITEM.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <functional>
#include <vector>

#include "platform/win/menu_template.h"
#include "platform/win/window_table.h"

namespace quarvel::platform::win {

struct MenuEntry {
  pm::ULONG id;
  QPointer<QAction> action;
  QPointer<QWidget> owner;  // the menu bar or pull-down that holds the action
  bool topLevel;
};

struct MenuData {
  std::vector<MenuEntry> entries;
};

// What choosing an item does: called with the item's id.
using MenuChoice = std::function<void(pm::ULONG id)>;
// What F1 on a highlighted item does: called with the item's id.
using MenuHelp = std::function<void(pm::ULONG id)>;

// Fills `menu` (a QMenuBar or QMenu) with the template's items and records them.
void FillMenu(QWidget* menu, const std::vector<MenuTemplateItem>& items, const MenuChoice& choose,
              const MenuHelp& help, MenuData& data);

// A menu window over `widget`, child `id` of `parent`.
Window& CreateMenuWindow(QWidget* widget, pm::HWND parent, pm::ULONG id,
                         std::shared_ptr<MenuData> data);

// For tests and the tray: the action of item `id`, null when there is none.
QAction* MenuItemAction(pm::HWND menu, pm::ULONG id);

}  // namespace quarvel::platform::win
