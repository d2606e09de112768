#include "platform/win/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <atomic>
#include <cstdio>

#include "platform/win/window_table.h"
#include "platform/win/win_testing.h"

namespace quarvel::platform::win {

namespace {

inline constexpr pm::ULONG kButtonMask = 0x000F;
inline constexpr pm::ULONG kIconMask = 0x00F0;

std::atomic<bool> boxesShown{true};

pm::ULONG DefaultAnswer(pm::ULONG style) {
  switch (style & kButtonMask) {
    case pm::MB_YESNO: return pm::MBID_NO;
    case pm::MB_ENTER: return pm::MBID_ENTER;
    default: return pm::MBID_OK;
  }
}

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

pm::ULONG WinMessageBox(pm::HWND, pm::HWND owner, const char* text, const char* caption,
                        pm::ULONG, pm::ULONG style) {
  const std::string shownText = text == nullptr ? "" : text;
  const std::string shownCaption = caption == nullptr ? "" : caption;
  std::fprintf(stderr, "%s: %s\n", shownCaption.c_str(), shownText.c_str());
  std::fflush(stderr);
  if (!boxesShown.load()) return DefaultAnswer(style);
  pm::ULONG answer = pm::MBID_ERROR;
  if (testing::NoteMessageBox({owner, shownText, shownCaption, style}, &answer)) return answer;

  Window* ownerWindow = FindWindow(owner);
  QWidget* parent = ownerWindow == nullptr ? nullptr : ownerWindow->widget.data();
  if (parent != nullptr) parent = parent->window();
  QMessageBox box(IconOf(style), QString::fromUtf8(shownCaption.c_str()),
                  QString::fromUtf8(shownText.c_str()), QMessageBox::NoButton, parent);
  switch (style & kButtonMask) {
    case pm::MB_YESNO: {
      box.addButton(QMessageBox::Yes);
      box.setDefaultButton(box.addButton(QMessageBox::No));
      return box.exec() == QMessageBox::Yes ? pm::MBID_YES : pm::MBID_NO;
    }
    case pm::MB_ENTER: {
      QPushButton* enter = box.addButton(QStringLiteral("Enter"), QMessageBox::AcceptRole);
      box.setDefaultButton(enter);
      box.setEscapeButton(enter);
      box.exec();
      return pm::MBID_ENTER;
    }
    default: {
      box.setDefaultButton(box.addButton(QMessageBox::Ok));
      box.setEscapeButton(QMessageBox::Ok);
      box.exec();
      return pm::MBID_OK;
    }
  }
}

void SetMessageBoxesShown(bool shown) { boxesShown.store(shown); }

pm::BOOL WinAlarm(pm::HWND, pm::ULONG style) {
  testing::NoteAlarm(style);
  QApplication::beep();
  return pm::kTrue;
}

}  // namespace quarvel::platform::win
