#include "platform/win/list_type_ahead.h"

#include <QKeyEvent>
#include <QListWidget>
#include <chrono>

namespace quarvel::platform::win {

namespace {

// The time of a key press in milliseconds: the window system's, where it gives one.
std::int64_t PressTimeMs(const QKeyEvent& key) {
  if (key.timestamp() != 0) return static_cast<std::int64_t>(key.timestamp());
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool IsPlainTyping(const QKeyEvent& key) {
  return (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
}

}  // namespace

ListTypeAhead::ListTypeAhead(QListWidget* list) : QObject(list), list_(list) {
  list->installEventFilter(this);
}

int ListTypeAhead::FindRow(const QListWidget& list, const QString& text, int from) {
  const int count = list.count();
  if (text.isEmpty() || count == 0) return -1;
  const int start = from < 0 || from >= count ? 0 : from;
  int startsWith = -1;
  for (int step = 0; step < count; ++step) {
    const int row = (start + step) % count;
    const QString item = list.item(row)->text();
    if (QString::compare(item, text, Qt::CaseInsensitive) == 0) return row;
    if (startsWith < 0 && item.startsWith(text, Qt::CaseInsensitive)) startsWith = row;
  }
  return startsWith;
}

bool ListTypeAhead::eventFilter(QObject*, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto& key = *static_cast<QKeyEvent*>(event);
  if (!IsPlainTyping(key)) return false;
  const std::int64_t now = PressTimeMs(key);
  const bool going = !typed_.isEmpty() && now - lastMs_ <= kTypeAheadPauseMs && now >= lastMs_;
  QString typed = going ? typed_ : QString();
  if (key.key() == Qt::Key_Backspace) {
    if (!going) return false;
    typed.chop(1);
  } else {
    const QString text = key.text();
    if (text.isEmpty() || !text.at(0).isPrint()) return false;
    if (text == QStringLiteral(" ") && !going) return false;  // Space alone keeps its own meaning
    typed += text;
  }
  typed_ = typed;
  lastMs_ = now;
  if (typed.isEmpty()) return true;
  // A new search begins behind the current item, so that the same letter again goes on to
  // the next item; a search that goes on keeps the current item while it still matches.
  const int current = list_->currentRow();
  int row = FindRow(*list_, typed, going ? current : current + 1);
  if (row < 0 && typed.size() > 1 && typed.count(typed.at(0)) == typed.size()) {
    row = FindRow(*list_, typed.left(1), current + 1);  // "fff": the third item starting with F
  }
  if (row >= 0) list_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  return true;
}

}  // namespace quarvel::platform::win
