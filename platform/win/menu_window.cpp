/*
 * Builds Qt menus from a parsed template and lets them be driven by window messages. FillMenu
 * creates the actions and records each, separators aside, in a MenuData; CreateMenuWindow hands
 * that data to a window record, and MenuProcedure and MenuItemAction later find actions there by
 * id. Chosen items and F1 go out through the two callbacks.
 */
#include "platform/win/menu_window.h"

#include <QEvent>
#include <QKeyEvent>

#include "platform/win/module_resources.h"

namespace quarvel::platform::win {

namespace {

// F1 on a highlighted item asks for that item's help.
class ItemHelpFilter final : public QObject {
 public:
  // Keeps a reference to the data, so entries recorded after the filter is installed are seen too.
  // The MenuData must therefore outlive the menu's use.
  ItemHelpFilter(QMenu* menu, MenuHelp help, const MenuData& data)
      : QObject(menu), menu_(menu), help_(std::move(help)), data_(data) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != menu_ || event->type() != QEvent::KeyPress ||
        static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1 || !help_) {
      return false;
    }
    const QAction* active = menu_->activeAction();
    for (const MenuEntry& entry : data_.entries) {
      // The null test matters: a deleted item's entry has a null action, which would otherwise
      // match when nothing is highlighted.
      if (entry.action == active && active != nullptr) {
        help_(entry.id);
        return true;
      }
    }
    return false;
  }

 private:
  QMenu* menu_;
  MenuHelp help_;
  const MenuData& data_;
};

// A template because QMenuBar and QMenu each declare their own addMenu and addSeparator, with no
// common base that has them. Recursion fills a pull-down first, so its items are recorded ahead of
// the pull-down's own entry.
template <typename MenuWidget>
void AddItems(MenuWidget* menu, const std::vector<MenuTemplateItem>& items, const MenuChoice& choose,
              const MenuHelp& help, MenuData& data, bool topLevel) {
  for (const MenuTemplateItem& item : items) {
    if (item.separator) {
      menu->addSeparator();
      continue;
    }
    QAction* action = nullptr;
    if (!item.items.empty()) {
      QMenu* pullDown = menu->addMenu(MnemonicText(item.text));
      pullDown->installEventFilter(new ItemHelpFilter(pullDown, help, data));
      AddItems(pullDown, item.items, choose, help, data, false);
      action = pullDown->menuAction();
    } else {
      action = menu->addAction(MnemonicText(item.text));
      const pm::ULONG id = item.id;
      // Copies the callback, since the connection outlives the reference passed in.
      QObject::connect(action, &QAction::triggered, [choose, id] {
        if (choose) choose(id);
      });
    }
    data.entries.push_back({item.id, action, menu, topLevel});
  }
}

// Skips id 0 and deleted items, and looks below the top level only on request. The pointer is into
// the vector and holds until entries are added.
MenuEntry* FindEntry(MenuData& data, pm::ULONG id, bool includeSubmenus) {
  for (MenuEntry& entry : data.entries) {
    if (entry.id == id && entry.id != 0 && entry.action != nullptr &&
        (includeSubmenus || entry.topLevel)) {
      return &entry;
    }
  }
  return nullptr;
}

pm::MRESULT MenuProcedure(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  Window* window = FindWindow(hwnd);
  if (window == nullptr || window->menu == nullptr) return 0;
  // The first half of mp1 is the item id; a nonzero second half widens the search to submenus.
  MenuEntry* entry = FindEntry(*window->menu, pm::Short1FromMp(mp1), pm::Short2FromMp(mp1) != 0);
  if (entry == nullptr) return 0;
  if (msg == pm::MM_SETITEMATTR) {
    // The mask says which attributes to change and the value what they become: with MIA_DISABLED
    // in the mask, a value of 0 enables the item and MIA_DISABLED disables it.
    const pm::USHORT mask = pm::Short1FromMp(mp2);
    const pm::USHORT value = pm::Short2FromMp(mp2);
    if ((mask & pm::MIA_DISABLED) != 0) entry->action->setEnabled((value & pm::MIA_DISABLED) == 0);
    return pm::kTrue;
  }
  if (msg == pm::MM_DELETEITEM) {
    if (entry->owner != nullptr) entry->owner->removeAction(entry->action);
    // Deletion waits for the event loop, as the message may come from within the action's own
    // signal. Clearing the pointer at once keeps FindEntry from returning the item meanwhile.
    entry->action->deleteLater();
    entry->action = nullptr;
    return 0;
  }
  return 0;
}

}  // namespace

void FillMenu(QWidget* menu, const std::vector<MenuTemplateItem>& items, const MenuChoice& choose,
              const MenuHelp& help, MenuData& data) {
  if (auto* bar = qobject_cast<QMenuBar*>(menu)) {
    AddItems(bar, items, choose, help, data, true);
  } else if (auto* pullDown = qobject_cast<QMenu*>(menu)) {
    // AddItems puts the help filter only on the pull-downs it creates, so a menu passed in
    // directly gets its own here.
    pullDown->installEventFilter(new ItemHelpFilter(pullDown, help, data));
    AddItems(pullDown, items, choose, help, data, true);
  }
}

Window& CreateMenuWindow(QWidget* widget, pm::HWND parent, pm::ULONG id,
                         std::shared_ptr<MenuData> data) {
  Window& window = CreateWindowRecord(WindowKind::kMenu, &MenuProcedure, parent, id);
  window.widget = widget;
  window.menu = std::move(data);
  return window;
}

QAction* MenuItemAction(pm::HWND menu, pm::ULONG id) {
  Window* window = FindWindow(menu);
  if (window == nullptr || window->menu == nullptr) return nullptr;
  MenuEntry* entry = FindEntry(*window->menu, id, true);
  return entry == nullptr ? nullptr : entry->action.data();
}

}  // namespace quarvel::platform::win
