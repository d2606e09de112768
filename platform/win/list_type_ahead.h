// Type-ahead in a list box: the characters typed in a row form a name, and the list
// selects the item of that name, else the first from the current one that starts with it.
//
// Key names are long ("Ctrl+Shift+E") and some are the start of others ("Ctrl+Shift+Equals"),
// so the typed text goes on for as long as the user keeps typing, a pause of up to
// kTypeAheadPauseMs between two characters, and an item that is the whole typed name wins
// over one that only starts with it. Backspace takes back the last character.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

class QListWidget;

namespace quarvel::platform::win {

inline constexpr std::int64_t kTypeAheadPauseMs = 1000;

class ListTypeAhead final : public QObject {
 public:
  // Installs itself on `list`, which owns it.
  explicit ListTypeAhead(QListWidget* list);

  bool eventFilter(QObject* object, QEvent* event) override;

  // The row that typed `text` chooses: the first item, from row `from` on and around, that
  // is `text` (letter case aside), else the first that starts with it; -1 for none.
  static int FindRow(const QListWidget& list, const QString& text, int from);

 private:
  QListWidget* list_;
  QString typed_;
  std::int64_t lastMs_ = 0;
};

}  // namespace quarvel::platform::win
