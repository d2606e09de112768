/*
 * Builds frame windows out of a window record, a Qt widget and module resources, and looks up,
 * labels and destroys windows by handle. WinCreateStdWindow makes the record and widget first,
 * then icon, menu bar and accelerators, and last the client, whose WM_CREATE can still refuse; a
 * failure on the way goes through WinDestroyWindow. Afterwards a chosen item or shortcut posts to
 * the frame, and FrameProcedure either carries out the system command or hands the message to the
 * client. Callbacks keep handles and look the record up again, since a window may be gone by then.
 */
#include "platform/win/frame_window.h"

#include <QIcon>
#include <QKeySequence>
#include <QMenuBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/win/accel_table.h"
#include "platform/win/dialog_controls.h"
#include "platform/win/frame_widgets.h"
#include "platform/win/help_instance.h"
#include "platform/win/menu_template.h"
#include "platform/win/menu_window.h"
#include "platform/win/messages.h"
#include "platform/win/module_resources.h"
#include "platform/win/window_pos.h"
#include "resources/qvres.h"

namespace quarvel::platform::win {

namespace {

// The system menu every frame starts with; a program deletes what it does not offer.
const std::vector<MenuTemplateItem>& SystemMenuItems() {
  static const std::vector<MenuTemplateItem> items = {
      {pm::SC_RESTORE, "~Restore", false, {}},   {pm::SC_MOVE, "~Move", false, {}},
      {pm::SC_SIZE, "~Size", false, {}},         {pm::SC_MINIMIZE, "Mi~nimize", false, {}},
      {pm::SC_MAXIMIZE, "Ma~ximize", false, {}}, {pm::SC_HIDE, "~Hide", false, {}},
      {0, {}, true, {}},                         {pm::SC_CLOSE, "~Close\tAlt+F4", false, {}},
  };
  return items;
}

// What a chosen item or accelerator posts to the frame.
void PostCommand(pm::HWND frame, pm::ULONG command) {
  // 0x7FFF goes out as WM_COMMAND, 0x8000 as WM_SYSCOMMAND. Posting lets the menu or shortcut
  // finish its own event before the command runs, which may destroy the frame.
  const pm::ULONG msg = command >= 0x8000 ? pm::WM_SYSCOMMAND : pm::WM_COMMAND;
  WinPostMsg(frame, msg, command, 0);
}

void RequestItemHelp(pm::HWND frame, pm::ULONG id) {
  if (Window* window = FindWindow(frame); window != nullptr && window->frame != nullptr) {
    HelpForItem(window->frame->helpInstance, frame, id);
  }
}

void SystemCommand(Window& frame, pm::ULONG command) {
  QWidget* widget = frame.widget;
  if (widget == nullptr) return;
  switch (command) {
    case pm::SC_MINIMIZE: widget->showMinimized(); break;
    case pm::SC_MAXIMIZE:
      // Checked here as well as in the window hints, because a menu item or accelerator can ask
      // for it too.
      if ((frame.frame->createFlags & pm::FCF_MAXBUTTON) != 0) widget->showMaximized();
      break;
    case pm::SC_RESTORE: widget->showNormal(); break;
    case pm::SC_HIDE: widget->hide(); break;
    case pm::SC_CLOSE: WinSendMsg(frame.handle, pm::WM_CLOSE, 0, 0); break;
    case pm::SC_HELPEXTENDED:
    case pm::SC_HELPINDEX:
    case pm::SC_HELPKEYS: HelpForFrameCommand(frame.frame->helpInstance, frame.handle, command); break;
    default: break;
  }
}

pm::MRESULT FrameProcedure(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  Window* frame = FindWindow(hwnd);
  if (frame == nullptr) return 0;
  if (msg == pm::WM_SYSCOMMAND) {
    SystemCommand(*frame, pm::Short1FromMp(mp1));
    return 0;
  }
  // WinDestroyWindow has already sent WM_DESTROY to the children, so passing it on would give the
  // client a second one.
  if (msg == pm::WM_DESTROY) return 0;
  const pm::HWND client = WinWindowFromID(hwnd, pm::FID_CLIENT);
  // Without a client, as before it is created or when no class was named, the default procedure
  // answers.
  return client != 0 ? WinSendMsg(client, msg, mp1, mp2) : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

Qt::WindowFlags FrameFlags(pm::ULONG flags) {
  // CustomizeWindowHint drops Qt's default decorations, so each must be asked for; the close
  // button is requested whatever the flags say.
  Qt::WindowFlags qt = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;
  if ((flags & pm::FCF_TITLEBAR) != 0) qt |= Qt::WindowTitleHint;
  if ((flags & pm::FCF_SYSMENU) != 0) qt |= Qt::WindowSystemMenuHint;
  if ((flags & pm::FCF_MINBUTTON) != 0) qt |= Qt::WindowMinimizeButtonHint;
  if ((flags & pm::FCF_MAXBUTTON) != 0) qt |= Qt::WindowMaximizeButtonHint;
  return qt;
}

// What the window manager may offer: resizing only with a sizing border, the buttons only
// as the flags ask.
x11::FrameFunctions Functions(pm::ULONG flags) {
  x11::FrameFunctions functions;
  functions.title = (flags & pm::FCF_TITLEBAR) != 0;
  functions.systemMenu = (flags & pm::FCF_SYSMENU) != 0;
  functions.minimize = (flags & pm::FCF_MINBUTTON) != 0;
  functions.resize = (flags & pm::FCF_SIZEBORDER) != 0;
  functions.maximize = (flags & pm::FCF_MAXBUTTON) != 0;
  return functions;
}

bool AddMenuBar(Window& frame, QVBoxLayout* layout, pm::ULONG flags, pm::HMODULE module,
                pm::ULONG resourceId) {
  auto* bar = new QMenuBar(frame.widget);
  layout->setMenuBar(bar);
  // The callbacks copy the handle rather than keep a reference to the record, which is removed
  // before the widgets are.
  const pm::HWND handle = frame.handle;
  const MenuHelp help = [handle](pm::ULONG id) { RequestItemHelp(handle, id); };
  const MenuChoice choose = [handle](pm::ULONG id) { PostCommand(handle, id); };
  if ((flags & pm::FCF_SYSMENU) != 0) {
    auto data = std::make_shared<MenuData>();
    auto* button = new QToolButton(bar);
    auto* menu = new QMenu(button);
    FillMenu(menu, SystemMenuItems(), choose, help, *data);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    // The icon must be on the frame widget by now, which is why it is loaded before the menu bar
    // is made.
    button->setIcon(frame.widget->windowIcon());
    button->setToolTip(QStringLiteral("System menu"));
    bar->setCornerWidget(button, Qt::TopLeftCorner);
    CreateMenuWindow(menu, handle, pm::FID_SYSMENU, data);
  }
  if ((flags & pm::FCF_MENU) != 0) {
    std::string error;
    const auto items = ParseMenuTemplate(ResourceBytes(module, QVRT_MENU, resourceId), &error);
    // An empty menu fails like a missing one. A system menu already made is left for the caller's
    // WinDestroyWindow to remove.
    if (!items || items->empty()) return false;
    auto data = std::make_shared<MenuData>();
    FillMenu(bar, *items, choose, help, *data);
    CreateMenuWindow(bar, handle, pm::FID_MENU, data);
  }
  return true;
}

bool AddAccelerators(Window& frame, pm::HMODULE module, pm::ULONG resourceId) {
  std::string error;
  const auto table = ParseAccelTable(ResourceBytes(module, QVRT_ACCEL, resourceId), &error);
  // Unlike a menu, a table that parses but holds no entries is accepted.
  if (!table) return false;
  const pm::HWND handle = frame.handle;
  for (const Accelerator& accelerator : *table) {
    auto* shortcut = new QShortcut(QKeySequence(QString::fromStdString(accelerator.keys)),
                                   frame.widget);
    // Copied because `accelerator` refers into the table, which ends with this function, while the
    // shortcut lives as long as the frame widget.
    const pm::ULONG command = accelerator.command;
    QObject::connect(shortcut, &QShortcut::activated, [handle, command] { PostCommand(handle, command); });
  }
  return true;
}

}  // namespace

pm::HWND WinCreateStdWindow(pm::HWND parent, pm::ULONG frameStyle, pm::ULONG* createFlags,
                            const char* className, const char* title, pm::ULONG,
                            pm::HMODULE module, pm::ULONG resourceId, pm::HWND* client) {
  // Cleared first, so that each failing return leaves 0 in the caller's variable.
  if (client != nullptr) *client = 0;
  const pm::ULONG flags = createFlags == nullptr ? 0 : *createFlags;
  const pm::PFNWP clientProcedure = RegisteredProcedure(className);
  // A null class name asks for a frame without a client. An unknown one is refused here, before
  // there is anything to undo.
  if (className != nullptr && clientProcedure == nullptr) return 0;

  Window& frame = CreateWindowRecord(WindowKind::kFrame, &FrameProcedure, parent, resourceId);
  const pm::HWND handle = frame.handle;
  frame.frame = std::make_shared<FrameData>();
  frame.frame->createFlags = flags;
  frame.frame->module = module;
  auto* widget = new FrameWidget(handle, FrameFlags(flags), Functions(flags));
  frame.widget = widget;
  widget->setWindowTitle(QString::fromUtf8(title == nullptr ? "" : title));
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  bool complete = true;
  if ((flags & pm::FCF_ICON) != 0) {
    const QImage icon = ResourceImage(module, QVRT_ICON, resourceId);
    complete = !icon.isNull();
    widget->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
  }
  if (complete && (flags & (pm::FCF_MENU | pm::FCF_SYSMENU)) != 0) {
    complete = AddMenuBar(frame, layout, flags, module, resourceId);
  }
  if (complete && (flags & pm::FCF_ACCELTABLE) != 0) complete = AddAccelerators(frame, module, resourceId);
  // After a failure the remaining steps are skipped, so the half-built window is taken down in one
  // place.
  if (!complete) {
    WinDestroyWindow(handle);
    return 0;
  }

  if (clientProcedure != nullptr) {
    // The client is in the table under FID_CLIENT before WM_CREATE, so messages sent to the frame
    // during that call already reach it.
    Window& clientWindow = CreateWindowRecord(WindowKind::kClient, clientProcedure, handle, pm::FID_CLIENT);
    clientWindow.className = className;
    clientWindow.owner = handle;
    auto* clientWidget = new ClientWidget(clientWindow.handle, widget);
    clientWindow.widget = clientWidget;
    clientWidget->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(clientWidget, 1);
    const pm::HWND clientHandle = clientWindow.handle;
    // A non-zero answer to WM_CREATE refuses the window.
    if (WinSendMsg(clientHandle, pm::WM_CREATE, 0, 0) != 0) {
      WinDestroyWindow(handle);
      return 0;
    }
    // Set after WM_CREATE has accepted, so a procedure that needs its handle during that message
    // must use the one it is called with.
    if (client != nullptr) *client = clientHandle;
  }
  if ((frameStyle & pm::WS_VISIBLE) != 0) widget->show();
  return handle;
}

pm::BOOL WinDestroyWindow(pm::HWND hwnd) {
  Window* window = FindWindow(hwnd);
  if (window == nullptr) return pm::kFalse;
  // A copy, since a procedure may destroy windows and so change the list; the lookup skips those
  // already gone.
  for (pm::HWND child : std::vector<pm::HWND>(window->children)) {
    if (FindWindow(child) != nullptr) WinSendMsg(child, pm::WM_DESTROY, 0, 0);
  }
  WinSendMsg(hwnd, pm::WM_DESTROY, 0, 0);
  QWidget* widget = FindWindow(hwnd)->widget;
  DestroyWindowRecord(hwnd);
  // Children's widgets go with a top-level widget; a child's own is left to its parent.
  if (widget != nullptr && widget->isWindow()) delete widget;
  return pm::kTrue;
}

pm::HWND WinWindowFromID(pm::HWND parent, pm::ULONG id) {
  Window* window = FindWindow(parent);
  if (window == nullptr) return 0;
  for (pm::HWND child : window->children) {
    if (Window* c = FindWindow(child); c != nullptr && c->id == id) return child;
  }
  return 0;
}

pm::HWND FrameOf(pm::HWND hwnd) {
  // Starts with the window itself and climbs until a frame is found or a parent is not in the
  // table.
  for (Window* window = FindWindow(hwnd); window != nullptr; window = FindWindow(window->parent)) {
    if (window->kind == WindowKind::kFrame) return window->handle;
  }
  return 0;
}

pm::BOOL WinSetWindowUShort(pm::HWND hwnd, pm::LONG index, pm::USHORT value) {
  Window* window = FindWindow(hwnd);
  if (window == nullptr) return pm::kFalse;
  window->words[index] = value;
  return pm::kTrue;
}

pm::USHORT WinQueryWindowUShort(pm::HWND hwnd, pm::LONG index) {
  Window* window = FindWindow(hwnd);
  if (window == nullptr) return 0;
  const auto found = window->words.find(index);
  // An unset word reads as 0, as does an unknown window, and reading does not create an entry.
  return found == window->words.end() ? pm::USHORT{0} : found->second;
}

pm::BOOL WinSetWindowText(pm::HWND hwnd, const char* text) {
  Window* window = FindWindow(hwnd);
  if (window == nullptr || window->widget == nullptr) return pm::kFalse;
  // A control's text is not its widget's window title, so it has its own path.
  if (window->control != nullptr) return SetControlText(*window, text) ? pm::kTrue : pm::kFalse;
  window->widget->setWindowTitle(QString::fromUtf8(text == nullptr ? "" : text));
  return pm::kTrue;
}

}  // namespace quarvel::platform::win
