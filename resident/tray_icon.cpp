#include "resident/tray_icon.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <memory>

#include "platform/win/menu_template.h"
#include "platform/win/menu_window.h"
#include "platform/win/messages.h"
#include "platform/win/module_resources.h"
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

}  // namespace

void AddTrayIcon(pm::HMODULE resources, pm::ULONG resourceId, pm::HWND frame, pm::HWND client,
                 const char* caption) {
  if (tray != nullptr || !QSystemTrayIcon::isSystemTrayAvailable()) return;
  std::string error;
  const auto items = ParseMenuTemplate(ResourceBytes(resources, QVRT_MENU, resourceId), &error);
  if (!items) return;
  tray = new Tray;
  tray->menu = std::make_unique<QMenu>();
  // The same commands as the menu bar: posted to the frame, which passes them on.
  FillMenu(tray->menu.get(), *items, [frame](pm::ULONG id) {
    WinPostMsg(frame, id >= 0x8000 ? pm::WM_SYSCOMMAND : pm::WM_COMMAND, id, 0);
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
