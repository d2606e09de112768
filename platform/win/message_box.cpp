#include "platform/win/message_box.h"

#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <memory>

#include "platform/win/display_text.h"
#include "platform/win/message_box_widget.h"
#include "platform/win/window_table.h"
#include "platform/win/win_testing.h"

namespace quarvel::platform::win {

namespace {

inline constexpr pm::ULONG kButtonMask = 0x000F;
inline constexpr pm::ULONG kIconMask = 0x00F0;

QMessageBox::Icon IconOf(pm::ULONG style) {
  switch (style & kIconMask) {
    case pm::MB_ERROR: return QMessageBox::Critical;
    case pm::MB_WARNING: return QMessageBox::Warning;
    case pm::MB_ICONQUESTION: return QMessageBox::Question;
    case 0x0030: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

}  // namespace

namespace {

// Long runs without a blank (a path, a command's message) get places where a line may
// break, so that the box wraps them within the screen instead of reaching past its edge.
QString Wrappable(const QString& text) {
  constexpr int kRun = 24;
  QString out;
  out.reserve(text.size() + text.size() / kRun);
  int run = 0;
  for (const QChar c : text) {
    out += c;
    run = c.isSpace() ? 0 : run + 1;
    if (run == kRun) {
      out += QChar(0x200B);  // zero width space: a break opportunity that shows nothing
      run = 0;
    }
  }
  return out;
}

}  // namespace

std::unique_ptr<QMessageBox> BuildMessageBox(QWidget* parent, const std::string& text, const std::string& caption,
                                             pm::ULONG style) {
  auto box = std::make_unique<QMessageBox>(IconOf(style), DisplayText(caption), Wrappable(DisplayText(text)),
                                           QMessageBox::NoButton, parent);
  box->setTextFormat(Qt::PlainText);
  switch (style & kButtonMask) {
    case pm::MB_YESNO:
      box->addButton(QMessageBox::Yes);
      box->setDefaultButton(box->addButton(QMessageBox::No));
      break;
    case pm::MB_ENTER: {
      QPushButton* enter = box->addButton(QStringLiteral("Enter"), QMessageBox::AcceptRole);
      box->setDefaultButton(enter);
      box->setEscapeButton(enter);
      break;
    }
    default:
      box->setDefaultButton(box->addButton(QMessageBox::Ok));
      box->setEscapeButton(QMessageBox::Ok);
      break;
  }
  return box;
}

pm::ULONG WinMessageBox(pm::HWND, pm::HWND owner, const char* text, const char* caption,
                        pm::ULONG, pm::ULONG style) {
  const std::string shownText = text == nullptr ? "" : text;
  const std::string shownCaption = caption == nullptr ? "" : caption;
  std::fprintf(stderr, "%s: %s\n", shownCaption.c_str(), shownText.c_str());
  std::fflush(stderr);
  pm::ULONG answer = pm::MBID_ERROR;
  if (testing::NoteMessageBox({owner, shownText, shownCaption, style}, &answer)) return answer;

  Window* ownerWindow = FindWindow(owner);
  QWidget* parent = ownerWindow == nullptr ? nullptr : ownerWindow->widget.data();
  if (parent != nullptr) parent = parent->window();
  const std::unique_ptr<QMessageBox> box = BuildMessageBox(parent, shownText, shownCaption, style);
  const int pressed = box->exec();
  switch (style & kButtonMask) {
    case pm::MB_YESNO: return pressed == QMessageBox::Yes ? pm::MBID_YES : pm::MBID_NO;
    case pm::MB_ENTER: return pm::MBID_ENTER;
    default: return pm::MBID_OK;
  }
}

}  // namespace quarvel::platform::win
