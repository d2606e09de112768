// Message boxes as they are shown: a long line without blanks wraps within the screen.
#include <QApplication>
#include <QLabel>
#include <QScreen>

#include "platform/win/message_box_widget.h"
#include "tests/dialogs/dialog_fixture.h"

namespace quarvel::dialogs::testing {
namespace {

using MessageBoxTest = DialogTest;

TEST_F(MessageBoxTest, ALongLineWrapsWithinTheScreen) {
  // The 300 letters in a row hold no blank, so wrapping at blanks alone would leave them on one
  // very wide line.
  const std::string path = "/home/user/" + std::string(300, 'x') + "/OS2/QUARVEL.INI";
  const std::string text =
      "The list of keys could not be printed.\n\n" + path + ": No such file or directory";
  const auto box =
      platform::win::BuildMessageBox(nullptr, text, "Quarvel", pm::MB_OK | pm::MB_ERROR);
  // The sizes below can be measured only once the box is shown and laid out.
  box->show();
  Pump();
  const QRect screen = box->screen()->availableGeometry();
  EXPECT_LE(box->frameGeometry().width(), screen.width());
  QLabel* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  ASSERT_NE(label, nullptr);
  EXPECT_GE(label->height(), 4 * label->fontMetrics().height())
      << "the path goes on over several lines";
  EXPECT_LE(label->geometry().right(), box->width()) << "and stays inside the box";
  QString shown = label->text();
  // Zero-width spaces (U+200B) give the long line its places to break. With them removed the label
  // must equal the text passed in, so nothing else was added or lost.
  shown.remove(QChar(0x200B));
  EXPECT_EQ(shown.toStdString(), text) << "the breaks show nothing";
}

}  // namespace
}  // namespace quarvel::dialogs::testing
