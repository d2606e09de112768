/*
 * Loads dialogs from templates in a resource module, runs them modally and supplies the default
 * handling of their messages. WinDlgBox joins the steps: WinLoadDlg builds the widget, its window
 * record and its controls and sends WM_INITDLG, then WinProcessDlg shows the dialog and blocks in
 * a local event loop. Close requests and certain keys reach the dialog's procedure as messages;
 * what it passes on to WinDefDlgProc becomes a WM_COMMAND, and that in turn ends in WinDismissDlg.
 * The DialogData record carries the result and the loop between these calls.
 */
#include "platform/win/dialog_window.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QUiLoader>
#include <string>

#include "platform/win/dialog_controls.h"
#include "platform/win/focus_style.h"
#include "platform/win/frame_window.h"
#include "platform/win/help_instance.h"
#include "platform/win/message_dispatch.h"
#include "platform/win/message_box.h"
#include "platform/win/messages.h"
#include "platform/win/module_resources.h"
#include "platform/win/window_table.h"
#include "platform/win/work_area.h"
#include "resources/qvres.h"

namespace quarvel::platform::win {

namespace {

// The keys that the default dialog processing answers, as WM_CHAR for the procedure.
pm::USHORT VirtualKeyOf(const QKeyEvent& key) {
  // Shift and the keypad flag are tolerated, since Qt sets the latter for the keypad's Enter. With
  // Ctrl, Alt or Meta the result is 0, which leaves the key to Qt.
  if (key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) return 0;
  switch (key.key()) {
    case Qt::Key_Escape: return pm::VK_ESC;
    case Qt::Key_Return: return pm::VK_NEWLINE;
    case Qt::Key_Enter: return pm::VK_ENTER;
    case Qt::Key_F1: return key.modifiers() == Qt::NoModifier ? pm::VK_F1 : 0;
    default: return 0;
  }
}

// Turns the dialog's close button and its keys into messages for its procedure.
class DialogEvents final : public QObject {
 public:
  explicit DialogEvents(pm::HWND dialog) : dialog_(dialog) {}

  // Returning true keeps QDialog's own handling of the close button, Escape and Enter from
  // running, so the dialog stays open until its procedure, or the default one, dismisses it.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close) {
      event->ignore();
      WinSendMsg(dialog_, pm::WM_CLOSE, 0, 0);
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      const pm::USHORT key = VirtualKeyOf(*static_cast<QKeyEvent*>(event));
      if (key == 0) return false;
      WinSendMsg(dialog_, pm::WM_CHAR, pm::KC_VIRTUALKEY, pm::MpFrom2Short(0, key));
      return true;
    }
    return false;
  }

 private:
  pm::HWND dialog_;
};

void ReportBrokenTemplate(pm::HWND owner, pm::ULONG id, const QString& why) {
  const std::string text = "The dialog window " + std::to_string(id) + " cannot be shown: " +
                           why.toStdString() + "\nCheck the installation of Quarvel.";
  WinMessageBox(pm::HWND_DESKTOP, owner, text.c_str(), "Quarvel", 0, pm::MB_OK | pm::MB_ERROR);
}

// Returns null after telling the user why, so callers need not report the failure again.
QDialog* LoadTemplate(pm::HWND owner, pm::HMODULE module, pm::ULONG id, QWidget* parent) {
  const std::string_view bytes = ResourceBytes(module, QVRT_DIALOG, id);
  if (bytes.empty()) {
    ReportBrokenTemplate(owner, id, QStringLiteral("its template is missing from the resource module."));
    return nullptr;
  }
  QByteArray document(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&document);
  buffer.open(QIODevice::ReadOnly);
  QUiLoader loader;
  QWidget* root = loader.load(&buffer, parent);
  auto* dialog = qobject_cast<QDialog*>(root);
  // The cast gives null both when loading failed and when the root is some other widget. Only the
  // second case leaves something to delete, and the loader's error string tells the two apart for
  // the message.
  if (dialog == nullptr) {
    delete root;
    const QString why = loader.errorString().isEmpty() ? QStringLiteral("its template is not a dialog.")
                                                        : QStringLiteral("its template does not load (%1).").arg(loader.errorString());
    ReportBrokenTemplate(owner, id, why);
  }
  return dialog;
}

// Climbs the chain of owners from the dialog and takes the first help instance found on a frame,
// so a dialog opened from another dialog still finds the help of the main window. Returns 0 if
// there is none.
pm::HWND HelpInstanceOf(pm::HWND hwnd) {
  for (Window* window = FindWindow(hwnd); window != nullptr; window = FindWindow(window->owner)) {
    if (const pm::HWND frame = FrameOf(window->handle); frame != 0) {
      Window* record = FindWindow(frame);
      if (record->frame != nullptr && record->frame->helpInstance != 0) return record->frame->helpInstance;
    }
    // A window that owns itself would keep the loop going forever.
    if (window->owner == window->handle) break;
  }
  return 0;
}

// The button that Enter presses: the focused push button, else the default one.
pm::ULONG DefaultButtonOf(const Window& dialog) {
  pm::ULONG fallback = 0;
  for (pm::HWND child : dialog.children) {
    Window* control = FindWindow(child);
    auto* button = control == nullptr ? nullptr : qobject_cast<QPushButton*>(control->widget.data());
    if (button == nullptr || !button->isEnabled() || control->control->helpButton) continue;
    // Focus wins at once, even over a default button met earlier: with OK as default and the focus
    // on Cancel, Enter presses Cancel. Without focus on a button, the first enabled default in
    // child order is taken.
    if (button->hasFocus()) return control->id;
    if (button->isDefault() && fallback == 0) fallback = control->id;
  }
  return fallback;
}

}  // namespace

pm::HWND WinLoadDlg(pm::HWND, pm::HWND owner, pm::PFNWP procedure, pm::HMODULE module, pm::ULONG id,
                    void* createParams) {
  if (procedure == nullptr) return 0;
  UseFocusVisibleStyle();
  Window* ownerWindow = FindWindow(owner);
  QWidget* parent = ownerWindow == nullptr || ownerWindow->widget == nullptr ? nullptr
                                                                              : ownerWindow->widget->window();
  QDialog* widget = LoadTemplate(owner, module, id, parent);
  if (widget == nullptr) return 0;
  widget->setWindowFlag(Qt::Dialog);
  // With no owner widget there is no window to block, so the dialog blocks the whole application
  // instead.
  widget->setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);

  Window& dialog = CreateWindowRecord(WindowKind::kDialog, procedure, pm::HWND_DESKTOP, id);
  const pm::HWND handle = dialog.handle;
  dialog.owner = owner;
  dialog.widget = widget;
  // This must be set before WM_INITDLG is sent: WinDismissDlg and WinDefDlgProc ignore a window
  // without it, and the procedure may already call them then.
  dialog.dialog = std::make_shared<DialogData>();
  BindControls(dialog, widget);
  auto* events = new DialogEvents(handle);
  events->setParent(widget);
  widget->installEventFilter(events);
  WinSendMsg(handle, pm::WM_INITDLG, 0, reinterpret_cast<pm::MPARAM>(createParams));
  // The procedure may have destroyed the dialog during WM_INITDLG, so the handle is looked up
  // again.
  return FindWindow(handle) != nullptr ? handle : 0;
}

pm::ULONG WinProcessDlg(pm::HWND hwnd) {
  Window* window = FindWindow(hwnd);
  if (window == nullptr || window->dialog == nullptr) return pm::DID_ERROR;
  // The shared copy keeps the result readable below even if the window record goes away while the
  // loop runs.
  const std::shared_ptr<DialogData> data = window->dialog;
  // After WM_QUIT a dialog is not run: the program is ending.
  if (QuitDelivered()) return pm::DID_ERROR;
  // A dialog dismissed during WM_INITDLG is never shown; its result is returned straight away.
  if (!data->dismissed) {
    QEventLoop loop;
    data->loop = &loop;
    QWidget* widget = window->widget;
    // Centred over its owner, inside the work area (Qt alone would centre it on the
    // owner's window and leave the manager to push it back onto the screen).
    const Window* owner = FindWindow(window->owner);
    // A template may ask to keep its size (property fixedSize): then its window cannot
    // be resized or maximized.
    if (widget->property("fixedSize").toBool())
      widget->setFixedSize(widget->size().expandedTo(widget->minimumSizeHint()));
    PlaceInWorkArea(widget, owner == nullptr || owner->widget == nullptr ? nullptr : owner->widget->window(),
                    Placement::kCenteredOn);
    widget->show();
    widget->raise();
    widget->activateWindow();
    loop.exec();
  }
  return data->result;
}

pm::ULONG WinDlgBox(pm::HWND parent, pm::HWND owner, pm::PFNWP procedure, pm::HMODULE module, pm::ULONG id,
                    void* createParams) {
  const pm::HWND dialog = WinLoadDlg(parent, owner, procedure, module, id, createParams);
  if (dialog == 0) return pm::DID_ERROR;
  const pm::ULONG result = WinProcessDlg(dialog);
  // The procedure may have destroyed the dialog itself. Dismissing only hides it, so otherwise it
  // is destroyed here.
  if (FindWindow(dialog) != nullptr) WinDestroyWindow(dialog);
  return result;
}

// Works before the loop exists as well as during it: the flag makes a later WinProcessDlg skip the
// loop, and a running loop is told to exit. The window itself survives, so its controls can still
// be queried.
pm::BOOL WinDismissDlg(pm::HWND hwnd, pm::ULONG result) {
  Window* window = FindWindow(hwnd);
  if (window == nullptr || window->dialog == nullptr) return pm::kFalse;
  DialogData& data = *window->dialog;
  data.result = result;
  data.dismissed = true;
  if (window->widget != nullptr) window->widget->hide();
  if (data.loop != nullptr) data.loop->exit(0);
  return pm::kTrue;
}

pm::MRESULT WinDefDlgProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  Window* window = FindWindow(hwnd);
  if (window == nullptr || window->dialog == nullptr) return 0;
  switch (msg) {
    case pm::WM_CHAR: {
      if ((pm::Short1FromMp(mp1) & pm::KC_VIRTUALKEY) == 0) return pm::kFalse;
      switch (pm::Short2FromMp(mp2)) {
        case pm::VK_ESC:
          // Posted rather than dismissed here, so the procedure can act on the command or refuse
          // it. If it passes the command back, Escape ends in WinDismissDlg with 2 (DID_CANCEL),
          // which WinDlgBox then returns.
          WinPostMsg(hwnd, pm::WM_COMMAND, pm::MpFrom2Short(pm::DID_CANCEL, pm::CMDSRC_OTHER), 0);
          return pm::kTrue;
        case pm::VK_NEWLINE:
        case pm::VK_ENTER:
          if (const pm::ULONG button = DefaultButtonOf(*window); button != 0) {
            WinPostMsg(hwnd, pm::WM_COMMAND,
                       pm::MpFrom2Short(static_cast<pm::USHORT>(button), pm::CMDSRC_PUSHBUTTON), 0);
          }
          // Enter counts as handled even when no button qualifies.
          return pm::kTrue;
        case pm::VK_F1: return WinDefDlgProc(hwnd, pm::WM_HELP, 0, 0);
        default: return pm::kFalse;
      }
    }
    case pm::WM_HELP:
      if (const pm::HWND help = HelpInstanceOf(hwnd); help != 0) {
        HelpForFrameCommand(help, hwnd, pm::SC_HELPEXTENDED);
      }
      return 0;
    case pm::WM_CLOSE:
      WinPostMsg(hwnd, pm::WM_COMMAND, pm::MpFrom2Short(pm::DID_CANCEL, pm::CMDSRC_OTHER), 0);
      return 0;
    // The low half of mp1 is the id of the command, so a button with id 101 that the procedure
    // does not handle closes the dialog with result 101.
    case pm::WM_COMMAND: WinDismissDlg(hwnd, pm::Short1FromMp(mp1)); return 0;
    default: return 0;
  }
}

}  // namespace quarvel::platform::win
