#include "resident/tray_icon.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/menu_template.h"
#include "platform/win/menu_window.h"
#include "platform/win/messages.h"
#include "platform/win/module_resources.h"
#include "platform/pm/messages.h"
#include "platform/system/modules.h"
#include "resources/qvres.h"

namespace quarvel::resident {

namespace {

using namespace platform::win;

struct Tray {
  std::unique_ptr<QMenu> menu;
  std::unique_ptr<QSystemTrayIcon> icon;
  MenuData items;
};

Tray* tray = nullptr;

constexpr pm::ULONG kShowString = 4080;  // "~Show Quarvel"
constexpr pm::ULONG kQuitString = 4081;  // "~Quit"
// The tray menu's own item for showing the main window: no command of the main menu uses it.
constexpr pm::ULONG kShowItem = 0x7FFF;

std::string LoadText(pm::HMODULE resources, pm::ULONG id) {
  char text[128] = {};
  platform::WinLoadString(0, resources, id, sizeof text, text);
  return text;
}

// Show Quarvel first, then the main menu's commands, then Quit. Quit is the system
// menu's Close (as Alt+F4), so the program ends through its usual end steps.
std::vector<MenuTemplateItem> TrayItems(pm::HMODULE resources,
                                        const std::vector<MenuTemplateItem>& mainMenu) {
  std::vector<MenuTemplateItem> items;
  items.push_back({kShowItem, LoadText(resources, kShowString), false, {}});
  items.push_back({0, {}, true, {}});
  items.insert(items.end(), mainMenu.begin(), mainMenu.end());
  items.push_back({0, {}, true, {}});
  items.push_back({pm::SC_CLOSE, LoadText(resources, kQuitString), false, {}});
  return items;
}

}  // namespace

void AddTrayIcon(pm::HMODULE resources, pm::ULONG resourceId, pm::HWND frame, pm::HWND client,
                 const char* caption) {
  if (tray != nullptr || !QSystemTrayIcon::isSystemTrayAvailable()) return;
  std::string error;
  const auto items = ParseMenuTemplate(ResourceBytes(resources, QVRT_MENU, resourceId), &error);
  if (!items) return;
  tray = new Tray;
  tray->menu = std::make_unique<QMenu>();
  // The commands are posted to the frame, which passes them on, as the menu bar's are.
  FillMenu(tray->menu.get(), TrayItems(resources, *items), [frame, client](pm::ULONG id) {
    if (id == kShowItem) {
      WinPostMsg(client, pm::UM_SHOWMAIN, 0, 0);
    } else {
      WinPostMsg(frame, id >= 0x8000 ? pm::WM_SYSCOMMAND : pm::WM_COMMAND, id, 0);
    }
  }, {}, tray->items);
  tray->icon = std::make_unique<QSystemTrayIcon>(
      QIcon(QPixmap::fromImage(ResourceImage(resources, QVRT_ICON, resourceId))));
  tray->icon->setToolTip(QString::fromUtf8(caption));
  tray->icon->setContextMenu(tray->menu.get());
  QObject::connect(tray->icon.get(), &QSystemTrayIcon::activated,
                   [client](QSystemTrayIcon::ActivationReason reason) {
                     if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                       WinPostMsg(client, pm::UM_SHOWMAIN, 0, 0);
                     }
                   });
  tray->icon->show();
}

void RemoveTrayIcon() {
  delete tray;
  tray = nullptr;
}

}  // namespace quarvel::resident
