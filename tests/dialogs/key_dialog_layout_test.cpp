// The key definition dialog as laid out for people: it opens whole on a 1024x768 screen,
// no key button cuts its label even at the smallest size the dialog allows, and every
// control can be reached by its own mnemonic, each letter used once.
#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <map>
#include <set>

#include "platform/win/frame_window.h"
#include "platform/win/window_table.h"
#include "tests/dialogs/dialog_fixture.h"

namespace quarvel::dialogs::testing {
namespace {

using namespace platform::win;

// Room a window manager's title bar and borders take from the screen.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 48;

class KeyDialogLayoutTest : public KeyDialogTest {
 protected:
  QWidget* DialogWidget() const { return FindWindow(dialog_)->widget.data(); }

  std::vector<QPushButton*> KeyButtons() const {
    std::vector<QPushButton*> buttons;
    for (QPushButton* button : DialogWidget()->findChildren<QPushButton*>()) {
      const QString name = button->objectName();
      const bool key = name.startsWith("id") && name.mid(2).toUInt() >= control::kFirstKeyButton;
      if (key || name.startsWith("modifier")) {
        buttons.push_back(button);
      }
    }
    return buttons;
  }

  // The key buttons whose label is wider than the button leaves for it.
  std::vector<std::string> CutLabels() const {
    std::vector<std::string> cut;
    for (QPushButton* button : KeyButtons()) {
      const int room = button->width() - 4;
      if (button->fontMetrics().horizontalAdvance(button->text()) > room) {
        cut.push_back(button->toolTip().toStdString() + " (" +
                      std::to_string(button->fontMetrics().horizontalAdvance(button->text())) + " px in " +
                      std::to_string(button->width()) + " px)");
      }
    }
    return cut;
  }
};

TEST_F(KeyDialogLayoutTest, OpensWholeOnA1024By768ScreenAndShrinksWithoutCuttingAKeyLabel) {
  OpenKeyDialog();
  QWidget* dialog = DialogWidget();
  ASSERT_NE(dialog, nullptr);
  EXPECT_LE(dialog->width() + kFrameWidth, 1024);
  EXPECT_LE(dialog->height() + kFrameHeight, 768);
  ASSERT_GT(KeyButtons().size(), 100u) << "the keyboard is filled in";
  EXPECT_EQ(CutLabels(), std::vector<std::string>{}) << "at the size it opens with";

  dialog->resize(1, 1);  // the layout holds it at its minimum
  Pump();
  EXPECT_LT(dialog->width(), 1024 - kFrameWidth) << "it can be made narrower than it opens";
  EXPECT_EQ(CutLabels(), std::vector<std::string>{}) << "at its smallest";
  for (QPushButton* button : KeyButtons()) {
    if (button->toolTip() == "Q") {
      EXPECT_LT(button->height(), button->width()) << "a key, not a column";
    }
  }
}

TEST_F(KeyDialogLayoutTest, EveryControlHasItsOwnMnemonicAndAName) {
  OpenKeyDialog();
  QWidget* dialog = DialogWidget();
  static const QRegularExpression mnemonic("&([^&])");
  std::map<QChar, std::string> letters;
  std::set<QWidget*> reachable;
  auto take = [&](const QString& text, QWidget* target, const QString& owner) {
    const QRegularExpressionMatch match = mnemonic.match(text);
    if (!match.hasMatch()) return;
    const QChar letter = match.captured(1).at(0).toLower();
    const auto [at, fresh] = letters.emplace(letter, owner.toStdString());
    EXPECT_TRUE(fresh) << "Alt+" << QString(letter).toStdString() << " is both " << at->second << " and "
                       << owner.toStdString();
    reachable.insert(target);
  };
  for (QLabel* label : dialog->findChildren<QLabel*>()) {
    if (label->buddy() != nullptr) take(label->text(), label->buddy(), label->objectName());
  }
  for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
    take(button->text(), button, button->objectName());
  }
  for (QWidget* widget : dialog->findChildren<QWidget*>()) {
    const QString name = widget->objectName();
    const bool control = name.startsWith("id") && name.mid(2).toInt() < static_cast<int>(control::kFirstKeyButton);
    if (!control) continue;
    EXPECT_TRUE(reachable.count(widget)) << name.toStdString() << " has no mnemonic";
    EXPECT_NE(widget->focusPolicy() & Qt::TabFocus, 0) << name.toStdString() << " is no tab stop";
    EXPECT_FALSE(widget->accessibleName().isEmpty()) << name.toStdString() << " has no accessible name";
  }
  EXPECT_GE(reachable.size(), 18u) << "the lists, fields, boxes, choices and buttons";
}

}  // namespace
}  // namespace quarvel::dialogs::testing
