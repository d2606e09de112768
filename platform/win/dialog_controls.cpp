/*
 * Lets Qt widgets answer PM control messages and report to their dialog as PM controls do.
 * BindControls gives widgets named by id a window record, and ConnectSignals turns their Qt
 * signals into WM_CONTROL, WM_COMMAND or WM_HELP for the owner; the other way,
 * DefaultControlProcedure hands a message to the handler for the control's kind. Both directions
 * share ControlData: its quiet count holds back notifications while the layer changes a control
 * itself, and its paint fields link the paint filter to the procedure. Signal handlers keep the
 * window handle and look the record up again, as it may be gone by then.
 */
#include "platform/win/dialog_controls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <cstring>
#include <string_view>

#include "platform/win/control_marks.h"
#include "platform/win/display_text.h"
#include "platform/win/frame_window.h"
#include "platform/win/list_type_ahead.h"
#include "platform/win/messages.h"
#include "platform/win/pointers.h"

namespace quarvel::platform::win {

namespace {

// While a QuietScope lives, the layer's own changes to the control notify nobody.
class QuietScope {
 public:
  // A count and not a flag, so that scopes can nest: notifications resume when the outermost one
  // ends. The scope holds a reference, so the ControlData must outlive it.
  explicit QuietScope(ControlData& data) : data_(data) { ++data_.quiet; }
  ~QuietScope() { --data_.quiet; }
  QuietScope(const QuietScope&) = delete;
  QuietScope& operator=(const QuietScope&) = delete;

 private:
  ControlData& data_;
};

// A class derived from one of these counts as its base. A QToolButton, though a QAbstractButton,
// is none of the three button kinds and so becomes kOther, for which no signals are connected.
ControlKind KindOf(QWidget* widget) {
  if (qobject_cast<QListWidget*>(widget) != nullptr) return ControlKind::kListBox;
  if (qobject_cast<QComboBox*>(widget) != nullptr) return ControlKind::kComboBox;
  if (qobject_cast<QLineEdit*>(widget) != nullptr) return ControlKind::kEntryField;
  if (qobject_cast<QCheckBox*>(widget) != nullptr) return ControlKind::kCheckBox;
  if (qobject_cast<QRadioButton*>(widget) != nullptr) return ControlKind::kRadioButton;
  if (qobject_cast<QPushButton*>(widget) != nullptr) return ControlKind::kPushButton;
  if (qobject_cast<QLabel*>(widget) != nullptr) return ControlKind::kStatic;
  return ControlKind::kOther;
}

Window* ControlWindow(pm::HWND hwnd) {
  Window* window = FindWindow(hwnd);
  return window != nullptr && window->control != nullptr && window->widget != nullptr ? window : nullptr;
}

// Tells the dialog about its control, unless the layer is changing it quietly.
void Notify(pm::HWND control, pm::USHORT code) {
  Window* window = ControlWindow(control);
  if (window == nullptr || window->control->quiet > 0) return;
  WinSendMsg(window->owner, pm::WM_CONTROL,
             pm::MpFrom2Short(static_cast<pm::USHORT>(window->id), code), control);
}

// The parameter carries a pointer to a NUL-terminated text, and 0 reads as an empty one. The bytes
// are copied, so the handlers do not depend on the caller's buffer while they change the control.
std::string BytesParam(pm::MPARAM text) {
  return text == 0 ? std::string() : reinterpret_cast<const char*>(text);
}

// Where an item keeps the bytes it was made from.
constexpr int kBytesRole = Qt::UserRole + 0x51;

// The line edit of a combo box or entry field; null for other kinds.
QLineEdit* LineEditOf(const Window& window) {
  // lineEdit() is null for a combo box that is not editable, so the result needs a test for combo
  // boxes too.
  if (auto* combo = qobject_cast<QComboBox*>(window.widget.data())) return combo->lineEdit();
  return qobject_cast<QLineEdit*>(window.widget.data());
}

// How many of the first `limit` bytes of `bytes` to keep so as never to end inside a UTF-8
// character: all of them when `bytes` is no longer.
std::size_t CutLength(std::string_view bytes, std::size_t limit) {
  if (bytes.size() <= limit) return bytes.size();
  // The text is longer than the limit here, so bytes[length] exists: it is the first byte to be
  // dropped. While that is a continuation byte the cut lies inside a character and moves back. For
  // the bytes 61 E2 82 AC ("a€") and a limit of 3 it steps over AC and 82, stops at E2 and keeps 1
  // byte.
  std::size_t length = limit;
  while (length > 0 && (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80) --length;
  return length;
}

// The first `limit` bytes of `bytes`, never ending inside a UTF-8 character.
std::string CutBytes(const std::string& bytes, std::size_t limit) {
  return bytes.substr(0, CutLength(bytes, limit));
}

// Cuts a UTF-8 text to `limit` bytes without splitting a character.
QString CutToBytes(const QString& text, std::size_t limit) {
  const std::string bytes = text.toStdString();
  if (bytes.size() <= limit) return text;
  return QString::fromStdString(CutBytes(bytes, limit));
}

// Expects the items to be in order already, as it stops at the first greater one. An equal text
// goes after those present: "beta" put into "Alpha", "Beta", "gamma" gets position 2.
int SortedPosition(int count, const std::function<QString(int)>& textAt, const QString& text) {
  int position = 0;
  while (position < count && QString::compare(textAt(position), text, Qt::CaseInsensitive) <= 0) ++position;
  return position;
}

// The items of a list box or of a combo box's list, through one face.
struct ItemList {
  // Just one of the two is set; the methods use the combo box when list is null.
  QListWidget* list = nullptr;
  QComboBox* combo = nullptr;

  int Count() const { return list != nullptr ? list->count() : combo->count(); }
  QString Text(int index) const {
    return list != nullptr ? list->item(index)->text() : combo->itemText(index);
  }
  // The item's own bytes, unless something outside the layer changed its text since.
  std::string Bytes(int index) const {
    const QVariant kept =
        list != nullptr ? list->item(index)->data(kBytesRole) : combo->itemData(index, kBytesRole);
    const std::string original = kept.toByteArray().toStdString();
    return BytesOf(Text(index), DisplayText(original), original);
  }
  void Insert(int index, const std::string& bytes) const {
    const QByteArray kept(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (list != nullptr) {
      auto* item = new QListWidgetItem(DisplayText(bytes));
      item->setData(kBytesRole, kept);
      list->insertItem(index, item);  // one change for the view, not two
    } else {
      combo->insertItem(index, DisplayText(bytes));
      combo->setItemData(index, kept, kBytesRole);
    }
  }
  void SetText(int index, const std::string& bytes) const {
    const QByteArray kept(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (list != nullptr) {
      list->item(index)->setText(DisplayText(bytes));
      list->item(index)->setData(kBytesRole, kept);
    } else {
      combo->setItemText(index, DisplayText(bytes));
      combo->setItemData(index, kept, kBytesRole);
    }
  }
};

// The count is taken once on entry, before the message changes anything, so index tests and the
// end position refer to the list as the sender knew it. An index past the end is answered with
// kFalse or an empty text; a message not handled here gives 0.
pm::MRESULT ListMessage(Window& window, const ItemList& items, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  ControlData& data = *window.control;
  const int count = items.Count();
  switch (msg) {
    case pm::LM_QUERYITEMCOUNT: return static_cast<pm::MRESULT>(count);
    case pm::LM_INSERTITEM: {
      const std::string text = BytesParam(mp2);
      const pm::USHORT where = pm::Short1FromMp(mp1);
      // The special values are numbers too, so they are tested before a plain position is clamped.
      // With 3 items, position 7 becomes 3, which appends.
      int index = where == pm::LIT_END ? count
                  : where == pm::LIT_SORTASCENDING
                      ? SortedPosition(
                            count, [&](int i) { return items.Text(i); }, DisplayText(text))
                      : std::min<int>(where, count);
      QuietScope quiet(data);
      if (items.combo != nullptr) {
        // Filling the list leaves the entry field as it is.
        const QString entry = items.combo->currentText();
        items.Insert(index, text);
        // Qt makes the first item put into an empty combo box current, which also changes the
        // entry. Dropping the current item empties the entry, so the saved text has to be written
        // back after it.
        items.combo->setCurrentIndex(-1);
        items.combo->setEditText(entry);
      } else {
        items.Insert(index, text);
      }
      return static_cast<pm::MRESULT>(index);
    }
    case pm::LM_DELETEALL: {
      // Clearing a list box also drops its selection. Without the quiet scope the selection
      // handler would take that for the user's doing and select the rows again.
      QuietScope quiet(data);
      if (items.list != nullptr) items.list->clear();
      else {
        // QComboBox::clear() empties the entry field along with the list, so its text is saved
        // first.
        const QString entry = items.combo->currentText();
        items.combo->clear();
        items.combo->setEditText(entry);
      }
      return pm::kTrue;
    }
    case pm::LM_SETITEMTEXT: {
      const int index = static_cast<int>(pm::Short1FromMp(mp1));
      if (index >= count) return pm::kFalse;
      items.SetText(index, BytesParam(mp2));
      return pm::kTrue;
    }
    case pm::LM_QUERYITEMTEXT: {
      const int index = static_cast<int>(pm::Short1FromMp(mp1));
      const std::size_t limit = pm::Short2FromMp(mp1);
      char* buffer = reinterpret_cast<char*>(mp2);
      // The limit counts the terminating NUL: with a limit of 4, the item "abcd" comes back as
      // "abc" and the answer is 3.
      if (buffer == nullptr || limit == 0) return 0;
      if (index >= count) {
        buffer[0] = '\0';
        return 0;
      }
      return CopyTextCut(items.Bytes(index), buffer, limit);
    }
    case pm::LM_SEARCHSTRING: {
      const pm::USHORT flags = pm::Short1FromMp(mp1);
      const pm::USHORT start = pm::Short2FromMp(mp1);
      const bool exact = (flags & pm::LSS_CASESENSITIVE) != 0;
      const std::string bytes = BytesParam(mp2);
      const QString text = DisplayText(bytes);
      // The search begins after the start item, so passing the last hit finds the next one: start
      // 2 looks from item 3 on. It does not wrap round to the top.
      for (int i = start == pm::LIT_FIRST ? 0 : start + 1; i < count; ++i) {
        // A case-sensitive search compares the items' original bytes, the other one the texts as
        // displayed.
        const bool same = exact ? items.Bytes(i) == bytes
                                : QString::compare(items.Text(i), text, Qt::CaseInsensitive) == 0;
        if (same) return static_cast<pm::MRESULT>(i);
      }
      return pm::LIT_NONE;
    }
    case pm::LM_SELECTITEM: {
      const int index = static_cast<int>(pm::Short1FromMp(mp1));
      if (index >= count) return pm::kFalse;
      if (items.list == nullptr) {
        items.combo->setCurrentIndex(mp2 != 0 ? index : -1);  // sets the entry: CBN_EFCHANGE
        return pm::kTrue;
      }
      if (mp2 == 0) {
        // Quiet for the same reason as in LM_DELETEALL: the selection handler would otherwise
        // select the row again at once.
        QuietScope quiet(data);
        items.list->item(index)->setSelected(false);
        return pm::kTrue;
      }
      // Must be read before the change, since afterwards the row is selected in either case.
      // Reselecting it adds nothing to the selection, so the signal handler sends no LN_SELECT and
      // the one below is the only report.
      const bool wasSelected = items.list->item(index)->isSelected();
      // Reports LN_SELECT through the selection change; selecting the selected item
      // reports it again.
      items.list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
      if (wasSelected) Notify(window.handle, pm::LN_SELECT);
      return pm::kTrue;
    }
    case pm::LM_QUERYSELECTION: {
      if (items.list == nullptr) {
        const int current = items.combo->currentIndex();
        return current < 0 ? pm::LIT_NONE : static_cast<pm::MRESULT>(current);
      }
      const pm::USHORT start = pm::Short1FromMp(mp1);
      // Looks for the lowest selected row after the start; -1 lets row 0 qualify. With rows 1 and
      // 4 selected, LIT_FIRST gives 1, start 1 gives 4 and start 4 gives LIT_NONE. The whole
      // selection is scanned because Qt does not promise its order.
      const int after = start == pm::LIT_FIRST ? -1 : start;
      int first = -1;
      for (const QModelIndex& selected : items.list->selectionModel()->selectedIndexes()) {
        if (selected.row() > after && (first < 0 || selected.row() < first)) first = selected.row();
      }
      return first < 0 ? pm::LIT_NONE : static_cast<pm::MRESULT>(first);
    }
    default: return 0;
  }
}

pm::MRESULT ButtonMessage(Window& window, pm::ULONG msg, pm::MPARAM mp1) {
  auto* button = qobject_cast<QAbstractButton*>(window.widget.data());
  if (button == nullptr) return 0;
  switch (msg) {
    case pm::BM_QUERYCHECK:
      if (auto* box = qobject_cast<QCheckBox*>(button); box != nullptr && box->isTristate()) {
        // isChecked() is also true for a half-checked box, so that state is tested first.
        return box->checkState() == Qt::PartiallyChecked ? 2 : box->isChecked() ? 1 : 0;
      }
      return button->isChecked() ? 1 : 0;
    case pm::BM_SETCHECK: {
      const bool wasChecked = button->isChecked();
      // Remembered so that the button rejoins its group's exclusive behaviour after the change.
      const bool exclusive = button->autoExclusive();
      // An exclusive radio button cannot be unchecked by Qt; PM lets the program do it.
      if (pm::Short1FromMp(mp1) == 0 && exclusive) button->setAutoExclusive(false);
      if (auto* box = qobject_cast<QCheckBox*>(button); box != nullptr && pm::Short1FromMp(mp1) == 2) {
        // The box stays three-state from here on, which is what lets BM_QUERYCHECK answer 2.
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
      } else {
        button->setChecked(pm::Short1FromMp(mp1) != 0);
      }
      button->setAutoExclusive(exclusive);
      return wasChecked ? 1 : 0;
    }
    case pm::BM_SETHILITE: button->setDown(pm::Short1FromMp(mp1) != 0); return 0;
    case pm::BM_SETDEFAULT:
      if (auto* push = qobject_cast<QPushButton*>(button)) push->setDefault(pm::Short1FromMp(mp1) != 0);
      return pm::kTrue;
    default: return 0;
  }
}

pm::MRESULT EntryMessage(Window& window, pm::ULONG msg, pm::MPARAM mp1) {
  QLineEdit* edit = LineEditOf(window);
  if (edit == nullptr) return 0;
  switch (msg) {
    case pm::EM_SETTEXTLIMIT: {
      const std::size_t limit = pm::Short1FromMp(mp1);
      // The limit counts bytes while setMaxLength counts characters, so Qt's bound is just a first
      // one: with a limit of 8 it admits eight "é", which are 16 bytes, and the textChanged
      // handler does the exact cut. It is stored first because setMaxLength can shorten the text
      // and so run that handler. A limit of 0 means none, and 32767 is Qt's own default.
      window.control->textLimit = limit;
      edit->setMaxLength(limit == 0 ? 32767 : static_cast<int>(limit));
      return pm::kTrue;
    }
    case pm::EM_SETFIRSTCHAR:
      // A QLineEdit has no first visible character to set; the cursor goes there instead, and the
      // field scrolls to keep it in view.
      edit->setCursorPosition(static_cast<int>(pm::Short1FromMp(mp1)));
      return pm::kTrue;
    default: return 0;
  }
}

// Paints a push button through its procedure, so that a subclassed button can draw over
// what the button painted.
class PaintThroughProcedure final : public QObject {
 public:
  using QObject::QObject;

  // False lets the button paint itself, true says the paint has been done here. A paint passes
  // through twice: first it goes to the window's procedure as WM_PAINT, and when that asks for the
  // default painting, PaintControlItself sends the same event to the button again. It then arrives
  // with ownPaint set and is let through; without that test the two would call each other without
  // end.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    Window* window = FindWindowOfWidget(static_cast<QWidget*>(object));
    if (window == nullptr || window->control == nullptr) return false;
    ControlData& data = *window->control;
    if (data.ownPaint) return false;  // the button itself paints now
    // With the default procedure, no waiting picture and no mark there is nothing to add, so Qt
    // paints the button directly.
    if (window->procedure == &DefaultControlProcedure && data.overdraw.empty() && !data.marked)
      return false;
    auto* paint = static_cast<QPaintEvent*>(event);
    data.paintEvent = paint;
    if (!data.overdraw.empty()) {
      // A picture the procedure drew outside a paint stands for this paint.
      PaintControlItself(*window);
      // Taken out of the record before drawing, so that a picture stands for one paint and the
      // next goes to the procedure again. A moved-from vector has no promised content, hence the
      // clear().
      const std::vector<PendingPointer> pictures = std::move(data.overdraw);
      data.overdraw.clear();
      QPainter painter(window->widget);
      for (const PendingPointer& picture : pictures) DrawPointerAt(painter, *window->widget, picture);
    } else {
      // The procedure may destroy the window while it handles WM_PAINT. The handle is copied first
      // and the record looked up afresh; if it is gone, nothing more of it is touched.
      const pm::HWND handle = window->handle;
      WinSendMsg(handle, pm::WM_PAINT, 0, 0);
      window = FindWindow(handle);
      if (window == nullptr || window->control == nullptr) return true;
    }
    // A painter left over from WM_PAINT must go before the dot's painter opens, since a widget
    // takes one active painter at a time. The dot comes last, so that it lies over whatever the
    // procedure drew.
    delete window->control->painter;
    window->control->painter = nullptr;
    if (window->control->marked) {
      QPainter painter(window->widget);
      DrawMarkDot(painter, window->widget->rect(),
                  window->widget->palette().color(QPalette::Highlight), MarkPlace::kTopRightCorner);
    }
    // Qt owns the event and it ends with this call, so the pointer must not stay behind.
    window->control->paintEvent = nullptr;
    return true;
  }

  static void PaintControlItself(Window& window) {
    ControlData& data = *window.control;
    // Paints only within a paint the filter is handling. A WM_PAINT sent at another time finds no
    // event and draws nothing, and a call from within the button's own painting is ignored.
    if (data.paintEvent == nullptr || data.ownPaint) return;
    data.ownPaint = true;
    QCoreApplication::sendEvent(window.widget, data.paintEvent);
    data.ownPaint = false;
  }
};

// One filter serves the push buttons together: what it needs is kept in each control's
// ControlData. It is never deleted, so it outlives the buttons it is installed on.
PaintThroughProcedure* PaintFilter() {
  static auto* filter = new PaintThroughProcedure;
  return filter;
}

// Reports the Enter key of a list box as LN_ENTER and lets the key go on to the dialog.
class ListEnterKey final : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The Enter key of the number pad carries KeypadModifier, so that one is ignored; with Ctrl,
    // Shift or Alt held, the key is not reported.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) != 0) {
      return false;
    }
    if (const Window* window = FindWindowOfWidget(static_cast<QWidget*>(object)); window != nullptr) {
      Notify(window->handle, pm::LN_ENTER);
    }
    return false;
  }
};

ListEnterKey* ListEnterFilter() {
  static auto* filter = new ListEnterKey;
  return filter;
}

void ConnectSignals(Window& control) {
  // The handlers capture the handle and not the record, because the connections last as long as
  // the widget while the record may be removed before it.
  const pm::HWND handle = control.handle;
  QWidget* widget = control.widget;
  switch (control.control->kind) {
    case ControlKind::kListBox: {
      auto* list = static_cast<QListWidget*>(widget);
      // LN_SELECT follows the selection, not the current row: a mouse press makes the
      // clicked row current before it selects it, and the handlers ask for the selection.
      QObject::connect(
          list->selectionModel(), &QItemSelectionModel::selectionChanged,
          [handle, list](const QItemSelection& selected, const QItemSelection& deselected) {
            Window* window = ControlWindow(handle);
            if (window == nullptr || window->control->quiet > 0) return;
            if (!selected.isEmpty()) {
              Notify(handle, pm::LN_SELECT);
            } else if (!deselected.isEmpty() && !list->selectionModel()->hasSelection()) {
              // The user cannot empty a list box's selection (Ctrl+click on
              // the selected row): the row stays selected.
              QuietScope quiet(*window->control);
              list->selectionModel()->select(deselected, QItemSelectionModel::Select);
            }
          });
      // LN_ENTER comes from a double-click on an item and from every Enter key press, also
      // in an empty list or one without a current item, where Qt activates nothing.
      QObject::connect(list, &QListWidget::itemDoubleClicked, [handle] { Notify(handle, pm::LN_ENTER); });
      list->installEventFilter(ListEnterFilter());
      new ListTypeAhead(list);
      list->setItemDelegate(new MarkingItemDelegate(list));
      break;
    }
    case ControlKind::kComboBox:
    case ControlKind::kEntryField: {
      QLineEdit* edit = LineEditOf(control);
      if (edit == nullptr) break;  // a combo box without an entry field reports nothing
      QObject::connect(edit, &QLineEdit::textChanged, [handle](const QString& text) {
        Window* window = ControlWindow(handle);
        if (window == nullptr) return;
        const std::size_t limit = window->control->textLimit;
        // Measures the bytes a query would return, not the characters shown. Setting the cut text
        // fires this signal again, and that second pass sends the notification, so the dialog
        // hears once and with a text that fits: under a limit of 4, "abcé" (5 bytes) is reported
        // as "abc".
        if (limit != 0 && ControlText(*window).size() > limit) {
          LineEditOf(*window)->setText(CutToBytes(text, limit));  // reports the cut text
          return;
        }
        Notify(handle, pm::CBN_EFCHANGE);
      });
      break;
    }
    case ControlKind::kCheckBox:
    case ControlKind::kRadioButton:
      // Qt emits clicked for the user's action and not for setChecked, so BM_SETCHECK causes no
      // BN_CLICKED and needs no quiet scope.
      QObject::connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::clicked,
                       [handle] { Notify(handle, pm::BN_CLICKED); });
      break;
    case ControlKind::kPushButton: {
      auto* button = static_cast<QPushButton*>(widget);
      button->installEventFilter(PaintFilter());
      // Sent through the window's procedure so that a subclassed button learns of the press. The
      // default handling sets the down state the button already has, which changes nothing.
      QObject::connect(button, &QPushButton::pressed, [handle] { WinSendMsg(handle, pm::BM_SETHILITE, 1, 0); });
      QObject::connect(button, &QPushButton::released, [handle] { WinSendMsg(handle, pm::BM_SETHILITE, 0, 0); });
      QObject::connect(button, &QPushButton::clicked, [handle] {
        Window* window = ControlWindow(handle);
        if (window == nullptr) return;
        const auto id = static_cast<pm::USHORT>(window->id);
        // Posted and not sent, so the dialog acts from the message loop after Qt has finished with
        // the click, and may then close and take the button with it.
        if (window->control->helpButton) {
          WinPostMsg(window->owner, pm::WM_HELP, id, 0);
        } else {
          WinPostMsg(window->owner, pm::WM_COMMAND, pm::MpFrom2Short(id, pm::CMDSRC_PUSHBUTTON), 0);
        }
      });
      break;
    }
    default: break;
  }
}

}  // namespace

// Gives a window record to each descendant of `root` whose object name is "id" and a number.
// "id306" becomes control 306, while "id0" and "id70000" are passed over, as ids must fit the
// USHORT they travel in. Of two widgets with the same id the first found is bound, and so calling
// this again for a dialog leaves its bound controls as they are.
void BindControls(Window& dialog, QWidget* root) {
  static const QRegularExpression idName(QStringLiteral("^id([0-9]{1,5})$"));
  const pm::HWND dialogHandle = dialog.handle;
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    const QRegularExpressionMatch match = idName.match(widget->objectName());
    if (!match.hasMatch()) continue;
    const auto id = static_cast<pm::ULONG>(match.captured(1).toUInt());
    if (id == 0 || id > 0xFFFF || WinWindowFromID(dialogHandle, id) != 0) continue;
    Window& control = CreateWindowRecord(WindowKind::kControl, &DefaultControlProcedure, dialogHandle, id);
    control.owner = dialogHandle;
    control.widget = widget;
    control.control = std::make_shared<ControlData>();
    control.control->kind = KindOf(widget);
    control.control->helpButton = widget->property("help").toBool();
    // Comes last, because it reads the handle, widget and kind set above.
    ConnectSignals(control);
  }
}

// The procedure each control starts with, and the one a subclassing procedure gets back to pass
// messages on to. WM_PAINT is handled before the kinds are told apart, and a control without
// record or widget answers 0.
pm::MRESULT DefaultControlProcedure(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  Window* window = ControlWindow(hwnd);
  if (window == nullptr) return 0;
  if (msg == pm::WM_PAINT) {
    PaintThroughProcedure::PaintControlItself(*window);
    return 0;
  }
  switch (window->control->kind) {
    case ControlKind::kListBox:
      return ListMessage(*window, {static_cast<QListWidget*>(window->widget.data()), nullptr}, msg, mp1, mp2);
    case ControlKind::kComboBox:
      // A combo box is a list and an entry field in one. Messages from LM_QUERYITEMCOUNT to
      // LM_DELETEALL go to the list, all others to the entry field, so a new list message must lie
      // in that range to arrive.
      if (msg >= pm::LM_QUERYITEMCOUNT && msg <= pm::LM_DELETEALL) {
        return ListMessage(*window, {nullptr, static_cast<QComboBox*>(window->widget.data())}, msg, mp1, mp2);
      }
      return EntryMessage(*window, msg, mp1);
    case ControlKind::kEntryField: return EntryMessage(*window, msg, mp1);
    case ControlKind::kCheckBox:
    case ControlKind::kRadioButton:
    case ControlKind::kPushButton: return ButtonMessage(*window, msg, mp1);
    default: return 0;
  }
}

std::string ControlText(const Window& control) {
  QWidget* widget = control.widget;
  if (widget == nullptr) return {};
  if (QLineEdit* edit = LineEditOf(control)) {
    // A text the program set, or an item picked from a combo box's list, reads back as
    // the bytes it was made from until the user edits it.
    const QString shown = edit->text();
    // Compares texts and keeps no "edited" flag, so a user who types a change and takes it back
    // gets the original bytes again. The text the program set is tried before the combo box's
    // current item.
    if (shown == control.control->setShown) return control.control->setBytes;
    if (auto* combo = qobject_cast<QComboBox*>(widget);
        combo != nullptr && combo->currentIndex() >= 0 &&
        combo->itemText(combo->currentIndex()) == shown) {
      return ItemList{nullptr, combo}.Bytes(combo->currentIndex());
    }
    return shown.toStdString();
  }
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text().toStdString();
  return widget->windowTitle().toStdString();
}

bool SetControlText(Window& control, const char* text) {
  QWidget* widget = control.widget;
  if (widget == nullptr) return false;
  std::string bytes = text == nullptr ? "" : text;
  if (QLineEdit* edit = LineEditOf(control)) {
    // Cut before it is stored, so that the remembered bytes match what is shown and the
    // textChanged handler finds nothing left to cut. Here the limit is counted in bytes.
    if (control.control->textLimit != 0) bytes = CutBytes(bytes, control.control->textLimit);
    const QString value = DisplayText(bytes);
    // Both must be stored before setText, which fires textChanged at once: the handler, and a
    // dialog that asks for the text when notified, read it through ControlText.
    control.control->setBytes = bytes;
    control.control->setShown = value;
    const pm::HWND handle = control.handle;
    if (edit->text() == value) {
      Notify(handle, pm::CBN_EFCHANGE);  // an unchanged text is still reported, as a typed one is
    } else {
      edit->setText(value);
    }
    return true;
  }
  const QString value = DisplayText(bytes);
  if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(value);
  else if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setText(value);
  else widget->setWindowTitle(value);
  return true;
}

// Returns the procedure replaced, which the new one needs for messages it does not handle itself,
// or null when nothing was changed. The repaint lets the new procedure draw at once and not at the
// next chance paint.
pm::PFNWP WinSubclassWindow(pm::HWND hwnd, pm::PFNWP procedure) {
  Window* window = FindWindow(hwnd);
  if (window == nullptr || procedure == nullptr) return nullptr;
  const pm::PFNWP previous = window->procedure;
  window->procedure = procedure;
  if (window->widget != nullptr) window->widget->update();
  return previous;
}

pm::BOOL WinEnableWindow(pm::HWND hwnd, pm::BOOL enable) {
  Window* window = FindWindow(hwnd);
  if (window == nullptr || window->widget == nullptr) return pm::kFalse;
  window->widget->setEnabled(enable != pm::kFalse);
  return pm::kTrue;
}

// A widget inside a disabled parent counts as disabled too, even if it was never disabled itself.
pm::BOOL WinIsWindowEnabled(pm::HWND hwnd) {
  Window* window = FindWindow(hwnd);
  return window != nullptr && window->widget != nullptr && window->widget->isEnabled() ? pm::kTrue : pm::kFalse;
}

pm::BOOL WinEnableWindowUpdate(pm::HWND hwnd, pm::BOOL enable) {
  Window* window = FindWindow(hwnd);
  if (window == nullptr || window->widget == nullptr) return pm::kFalse;
  // Qt repaints the widget when updates are enabled again, so changes made meanwhile need no paint
  // request of their own.
  window->widget->setUpdatesEnabled(enable != pm::kFalse);
  return pm::kTrue;
}

pm::BOOL WinSetWindowPtr(pm::HWND hwnd, pm::LONG index, void* pointer) {
  Window* window = FindWindow(hwnd);
  if (window == nullptr) return pm::kFalse;
  // Just the pointer is stored, under whatever index the caller picks; a second call with that
  // index replaces it, and what it points to remains the caller's to free.
  window->pointers[index] = pointer;
  return pm::kTrue;
}

void* WinQueryWindowPtr(pm::HWND hwnd, pm::LONG index) {
  Window* window = FindWindow(hwnd);
  if (window == nullptr) return nullptr;
  // Uses find and not [], so that asking for an index never set gives null without adding an
  // entry.
  const auto found = window->pointers.find(index);
  return found == window->pointers.end() ? nullptr : found->second;
}

pm::MRESULT WinSendDlgItemMsg(pm::HWND dialog, pm::ULONG id, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  const pm::HWND control = WinWindowFromID(dialog, id);
  // A missing control gives 0, which the sender cannot tell from a control that answered 0.
  return control == 0 ? 0 : WinSendMsg(control, msg, mp1, mp2);
}

pm::BOOL WinSetDlgItemText(pm::HWND dialog, pm::ULONG id, const char* text) {
  return WinSetWindowText(WinWindowFromID(dialog, id), text);
}

pm::ULONG WinQueryDlgItemText(pm::HWND dialog, pm::ULONG id, pm::LONG bufferBytes, char* buffer) {
  return WinQueryWindowText(WinWindowFromID(dialog, id), bufferBytes, buffer);
}

pm::ULONG WinQueryWindowText(pm::HWND hwnd, pm::LONG bufferBytes, char* buffer) {
  if (buffer == nullptr || bufferBytes <= 0) return 0;
  // Terminated before the lookup, so that an unknown window leaves an empty text and not the
  // buffer's old content.
  buffer[0] = '\0';
  Window* window = FindWindow(hwnd);
  if (window == nullptr || window->widget == nullptr) return 0;
  const std::string text =
      window->control != nullptr ? ControlText(*window) : window->widget->windowTitle().toStdString();
  return CopyTextCut(text, buffer, static_cast<std::size_t>(bufferBytes));
}

pm::ULONG CopyTextCut(const std::string& text, char* buffer, std::size_t bufferBytes) {
  if (buffer == nullptr || bufferBytes == 0) return 0;
  // One byte is kept for the terminator, which the returned length leaves out. "né" is 3 bytes, so
  // a 3-byte buffer has room for 2; the cut would split the "é", and the result is "n" with length
  // 1.
  const std::size_t length = CutLength(text, bufferBytes - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<pm::ULONG>(length);
}

}  // namespace quarvel::platform::win
