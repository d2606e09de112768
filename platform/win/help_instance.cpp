/*
 * Shows HTML help panels from a resource module in one window per help instance.
 * WinCreateHelpInstance loads the help table into a HelpData kept by the window record, and
 * WinAssociateHelpInstance then ties it to the frame that hears of missing panels. Frame commands,
 * item help, messages and links each settle on a panel number and pass it to ShowPanel, which
 * fetches the HTML, builds the widget if needed and brings it to the front. State is reached
 * through the handle, looked up by DataOf, so a destroyed instance is met as null.
 */
#include "platform/win/help_instance.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/win/frame_window.h"
#include "platform/win/help_table.h"
#include "platform/win/messages.h"
#include "platform/win/module_resources.h"
#include "platform/win/window_table.h"
#include "platform/win/work_area.h"
#include "resources/qvres.h"

namespace quarvel::platform::win {

struct HelpData {
  HelpTable table;
  pm::HMODULE module = 0;
  pm::HWND frame = 0;
  pm::ULONG shownPanel = 0;
  bool reportingError = false;
  QString title;
  QTextBrowser* browser = nullptr;  // made with the window, when a panel is first shown
};

namespace {

// Null for a handle that is unknown or belongs to another kind of window. The pointer is into the
// record's own data, so it must not be kept past the record's destruction.
HelpData* DataOf(pm::HWND help) {
  Window* window = FindWindow(help);
  return window == nullptr || window->kind != WindowKind::kHelp ? nullptr : window->help.get();
}

void ShowPanel(pm::HWND help, pm::ULONG panel);

// Escape closes the help window, as it closes a dialog, and gives the focus back to the
// window the help was shown over (the key definitions on a first start).
class CloseOnEscape final : public QObject {
 public:
  explicit CloseOnEscape(QWidget* window) : QObject(window), window_(window) {}

  void ReturnTo(QWidget* widget) { returnTo_ = widget; }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
    window_->hide();
    if (returnTo_ != nullptr && returnTo_->isVisible()) returnTo_->activateWindow();
    return true;
  }

 private:
  QWidget* window_;
  // A QPointer because that window may be deleted while the help is open; it then reads as null
  // and Escape only hides the help.
  QPointer<QWidget> returnTo_;
};

// The help window is made when it is first needed, not with the instance: a program that
// creates its help at start then shows its own window sooner.
QWidget* HelpWindow(pm::HWND help) {
  // The caller must already have tested the handle, as ShowPanel does with DataOf.
  Window* window = FindWindow(help);
  HelpData* data = window->help.get();
  if (window->widget != nullptr) return window->widget;
  auto* widget = new QWidget(nullptr, Qt::Window);
  widget->setWindowTitle(data->title);
  widget->resize(560, 440);
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* browser = new QTextBrowser(widget);
  // The browser must not load links itself. It still emits anchorClicked, and for "panel:510" the
  // handler below reads the path "510" as panel 510.
  browser->setOpenLinks(false);
  layout->addWidget(browser);
  auto* escape = new CloseOnEscape(widget);
  // ShowPanel finds the filter by this name, so the two strings must stay equal.
  escape->setObjectName(QStringLiteral("closeOnEscape"));
  // A key press goes to the focused widget, which may be the browser, so the filter sits on both.
  widget->installEventFilter(escape);
  browser->installEventFilter(escape);
  window->widget = widget;
  data->browser = browser;
  // Captures the handle, not the HelpData, so each click looks the instance up again.
  QObject::connect(browser, &QTextBrowser::anchorClicked, [help](const QUrl& url) {
    if (url.scheme() == QLatin1String("panel")) ShowPanel(help, url.path().toUInt());
  });
  return widget;
}

void ShowPanel(pm::HWND help, pm::ULONG panel) {
  HelpData* data = DataOf(help);
  if (data == nullptr) return;
  const std::string_view html = ResourceBytes(data->module, QVRT_HELPPANEL, panel);
  if (html.empty()) {
    // The frame's answer to HM_ERROR may ask for an error panel; if that one is missing
    // too, it is not reported again.
    if (data->reportingError || data->frame == 0) return;
    data->reportingError = true;
    WinSendMsg(data->frame, pm::HM_ERROR, HMERR_NO_PANEL, 0);
    // While handling the message the frame may have destroyed this instance, so the old pointer is
    // not used again.
    if (HelpData* again = DataOf(help)) again->reportingError = false;
    return;
  }
  // Set only once the HTML is found, so a missing panel leaves the number of the one still on
  // view.
  data->shownPanel = panel;
  // Asked before the help window is activated below, since afterwards the answer would be the help
  // window itself.
  QWidget* over = QApplication::activeWindow();
  QWidget* window = HelpWindow(help);
  // When a link is followed the help window is already active; the earlier return target is then
  // kept, so Escape still leads back to it.
  if (over != window)
    window->findChild<CloseOnEscape*>(QStringLiteral("closeOnEscape"))->ReturnTo(over);
  data->browser->setHtml(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
  if (!window->isVisible()) {
    // Beside the window it helps, inside the work area; once shown, where the user puts it.
    const Window* frame = FindWindow(data->frame);
    PlaceInWorkArea(window, frame != nullptr ? frame->widget.data() : nullptr, Placement::kBeside);
  }
  window->show();
  window->raise();
  window->activateWindow();
}

pm::MRESULT HelpProcedure(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  HelpData* data = DataOf(hwnd);
  if (data == nullptr || msg != pm::HM_DISPLAY_HELP || mp2 != pm::HM_RESOURCEID) return 0;
  // The panel number is the low 16 bits of mp1: 0x00010209 gives 0x0209, panel 521. A result of 0
  // asks for the table's "using" panel.
  const auto panel = static_cast<pm::ULONG>(mp1 & 0xFFFF);
  ShowPanel(hwnd, panel == 0 ? data->table.usingPanel : panel);
  return 0;
}

const HelpWindowEntry* EntryOf(const HelpData& data, pm::HWND frame) {
  Window* window = FindWindow(frame);
  if (window == nullptr) return nullptr;
  const auto found = data.table.windows.find(window->id);
  return found == data.table.windows.end() ? nullptr : &found->second;
}

}  // namespace

pm::HWND WinCreateHelpInstance(pm::HAB, HELPINIT* init) {
  if (init == nullptr) return 0;
  // Set to the error first, so that each early return below leaves it in place; only success
  // clears it.
  init->ulReturnCode = HMERR_NO_HELP_TABLE;
  // A table id travels as a pointer value whose bits 16 to 31 are all ones: 0xFFFF012C means table
  // 0x012C, or 300. Other values are refused.
  if ((init->phtHelpTable & 0xFFFF0000u) != 0xFFFF0000u) return 0;
  const auto tableId = static_cast<pm::ULONG>(init->phtHelpTable & 0xFFFF);
  const std::string_view source = ResourceBytes(init->hmodHelpTableModule, QVRT_HELPTABLE, tableId);
  std::string error;
  auto table = source.empty() ? std::nullopt : ParseHelpTable(source, &error);
  if (!table) return 0;

  Window& window = CreateWindowRecord(WindowKind::kHelp, &HelpProcedure, pm::HWND_DESKTOP, 0);
  window.help = std::make_shared<HelpData>();
  window.help->table = std::move(*table);
  window.help->module = init->hmodHelpTableModule;
  window.help->title =
      QString::fromUtf8(init->pszHelpWindowTitle != nullptr ? init->pszHelpWindowTitle : "");
  init->ulReturnCode = 0;
  return window.handle;
}

pm::BOOL WinAssociateHelpInstance(pm::HWND help, pm::HWND frame) {
  HelpData* data = DataOf(help);
  Window* frameWindow = FindWindow(frame);
  if (data == nullptr || frameWindow == nullptr || frameWindow->frame == nullptr) return pm::kFalse;
  // The link is kept on both sides: the instance reports errors to the frame, and the frame's
  // record holds the help handle until WinDestroyHelpInstance resets it to 0.
  data->frame = frame;
  frameWindow->frame->helpInstance = help;
  return pm::kTrue;
}

pm::BOOL WinDestroyHelpInstance(pm::HWND help) {
  HelpData* data = DataOf(help);
  if (data == nullptr) return pm::kFalse;
  if (Window* frame = FindWindow(data->frame); frame != nullptr && frame->frame != nullptr) {
    frame->frame->helpInstance = 0;
  }
  // The widget pointer is copied out before the record goes, as the record is the way to it. It is
  // null if no panel was ever shown, and delete then does nothing.
  QWidget* widget = FindWindow(help)->widget;
  DestroyWindowRecord(help);
  delete widget;
  return pm::kTrue;
}

void HelpForFrameCommand(pm::HWND help, pm::HWND frame, pm::ULONG command) {
  HelpData* data = DataOf(help);
  if (data == nullptr) return;
  if (command == pm::SC_HELPINDEX) {
    ShowPanel(help, data->table.indexPanel);
  } else if (command == pm::SC_HELPEXTENDED) {
    const HelpWindowEntry* entry = EntryOf(*data, frame);
    // A frame without a table entry asks for panel 0, so unless the module has such a panel,
    // ShowPanel reports it as missing.
    ShowPanel(help, entry == nullptr ? 0 : entry->extendedPanel);
  } else if (command == pm::SC_HELPKEYS) {
    const auto panel = static_cast<pm::ULONG>(WinSendMsg(frame, pm::HM_QUERY_KEYS_HELP, 0, 0));
    if (panel != 0) ShowPanel(help, panel);
  }
}

void HelpForItem(pm::HWND help, pm::HWND frame, pm::ULONG item) {
  HelpData* data = DataOf(help);
  if (data == nullptr) return;
  const HelpWindowEntry* entry = EntryOf(*data, frame);
  // Without an entry this iterator belongs to no map; the test below checks the entry first, so it
  // is never compared.
  const auto found = entry == nullptr ? decltype(entry->itemPanels)::const_iterator()
                                      : entry->itemPanels.find(item);
  if (entry == nullptr || found == entry->itemPanels.end()) {
    WinSendMsg(frame, pm::HM_HELPSUBITEM_NOT_FOUND, 0, item);
    return;
  }
  ShowPanel(help, found->second);
}

pm::ULONG DisplayedHelpPanel(pm::HWND help) {
  HelpData* data = DataOf(help);
  if (data == nullptr) return 0;
  Window* window = FindWindow(help);
  // Hiding the window leaves shownPanel as it was, so visibility decides whether the number
  // counts.
  return window->widget != nullptr && window->widget->isVisible() ? data->shownPanel : 0;
}

}  // namespace quarvel::platform::win
