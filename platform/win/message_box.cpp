/*
 * Runs modal message boxes and turns the pressed button into an MBID code. WinMessageBox first
 * writes the text to standard error, then may answer without a box when boxes are switched off, a
 * test takes the call or the program is quitting. Otherwise BuildMessageBox makes the widget and
 * Run executes it while it is listed in OpenBoxes, where WinDismissMessageBox can find it by owner
 * and id.
 */
#include "platform/win/message_box.h"

#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/win/display_text.h"
#include "platform/win/message_box_widget.h"
#include "platform/win/message_dispatch.h"
#include "platform/win/win_testing.h"
#include "platform/win/window_table.h"

namespace quarvel::platform::win {

namespace {

// A style holds its buttons in the low four bits and its icon in the next four: 0x0034 splits into
// 0x0004 and 0x0030, and the latter gives the Information icon.
inline constexpr pm::ULONG kButtonMask = 0x000F;
inline constexpr pm::ULONG kIconMask = 0x00F0;

// The boxes whose loop runs now, innermost last.
struct OpenBox {
  pm::HWND owner;
  pm::ULONG windowId;
  QMessageBox* box;
};
std::vector<OpenBox>& OpenBoxes() {
  static std::vector<OpenBox> boxes;
  return boxes;
}

// Runs `box` with its entry in OpenBoxes for as long as it is open.
int Run(QMessageBox& box, pm::HWND owner, pm::ULONG windowId) {
  OpenBoxes().push_back({owner, windowId, &box});
  const int result = box.exec();
  std::vector<OpenBox>& boxes = OpenBoxes();
  // The entry must go before the caller destroys the box, or a later dismissal would call through
  // a dangling pointer.
  boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [&box](const OpenBox& open) { return open.box == &box; }),
              boxes.end());
  return result;
}

std::atomic<bool> boxesShown{true};

// Has to agree with the default buttons that BuildMessageBox sets, as it stands in for them when
// no box is shown.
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

namespace {

// Long runs without a blank (a path, a command's message) get places where a line may
// break, so that the box wraps them within the screen instead of reaching past its edge.
QString Wrappable(const QString& text) {
  constexpr int kRun = 24;
  QString out;
  // Room for the text and at most one break per 24 characters: an unbroken run of 50 gets breaks
  // after the 24th and 48th, so 50 + 2 in all.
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

std::unique_ptr<QMessageBox> BuildMessageBox(QWidget* parent, const std::string& text,
                                             const std::string& caption, pm::ULONG style) {
  auto box =
      std::make_unique<QMessageBox>(IconOf(style), DisplayText(caption),
                                    Wrappable(DisplayText(text)), QMessageBox::NoButton, parent);
  // Without this Qt may take text that looks like markup for rich text and not show it as written.
  box->setTextFormat(Qt::PlainText);
  switch (style & kButtonMask) {
    case pm::MB_YESNO:
      box->addButton(QMessageBox::Yes);
      box->setDefaultButton(box->addButton(QMessageBox::No));
      break;
    case pm::MB_ENTER: {
      QPushButton* enter = box->addButton(QStringLiteral("Enter"), QMessageBox::AcceptRole);
      box->setDefaultButton(enter);
      // With its sole button as escape button, the box can also be closed by Escape.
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
                        pm::ULONG windowId, pm::ULONG style) {
  const std::string shownText = text == nullptr ? "" : text;
  const std::string shownCaption = caption == nullptr ? "" : caption;
  // Comes before the early returns below, so the text is written even when no box appears.
  std::fprintf(stderr, "%s: %s\n", shownCaption.c_str(), shownText.c_str());
  std::fflush(stderr);
  if (!boxesShown.load()) return DefaultAnswer(style);
  pm::ULONG answer = pm::MBID_ERROR;
  if (testing::NoteMessageBox({owner, shownText, shownCaption, style}, &answer)) return answer;
  // After WM_QUIT the program is ending: the text above is all that is left of the box.
  if (QuitDelivered()) return pm::MBID_ERROR;

  Window* ownerWindow = FindWindow(owner);
  QWidget* parent = ownerWindow == nullptr ? nullptr : ownerWindow->widget.data();
  // The owner may be a child widget; the box belongs to the top-level window around it.
  if (parent != nullptr) parent = parent->window();
  const std::unique_ptr<QMessageBox> box = BuildMessageBox(parent, shownText, shownCaption, style);
  const int pressed = Run(*box, owner, windowId);
  switch (style & kButtonMask) {
    // Anything but Yes counts as No, including a box closed by WinDismissMessageBox. The other
    // styles have one button, so their answer needs no look at the result.
    case pm::MB_YESNO: return pressed == QMessageBox::Yes ? pm::MBID_YES : pm::MBID_NO;
    case pm::MB_ENTER: return pm::MBID_ENTER;
    default: return pm::MBID_OK;
  }
}

void WinDismissMessageBox(pm::HWND owner, pm::ULONG windowId) {
  for (const OpenBox& open : OpenBoxes()) {
    // Rejecting only ends the box's loop; Run removes the entry after exec returns, so the list
    // does not change under this iteration.
    if (open.owner == owner && open.windowId == windowId) open.box->reject();
  }
}

void SetMessageBoxesShown(bool shown) { boxesShown.store(shown); }

}  // namespace quarvel::platform::win
