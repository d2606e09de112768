// Where the program's own windows go inside the work area.
#include "platform/win/work_area.h"

#include <gtest/gtest.h>

#include <optional>

namespace quarvel::platform::win {
namespace {

// (2, 20, 2, 4): thin borders, a title bar; the work area leaves room for a bottom panel.
const QMargins kFrame(2, 20, 2, 4);
// With kFrame taken off, the largest client area is 1020 by 416.
const QRect kArea(0, 0, 1024, 440);

struct Case {
  const char* what;
  QSize size;
  // The owner includes its frame but the expected client does not: beside an owner ending at x 300
  // with its top at 50, the client starts at 302, 70.
  std::optional<QRect> owner;  // frame rectangle
  Placement placement;
  QRect client;
};

TEST(PlaceInside, KeepsTheFramedWindowInsideTheWorkArea) {
  // For the first case the framed size is 404 by 224, centred at 310, 108; adding the left and top
  // margins gives 312, 128. With room on neither side, the 564 wide frame is pushed back to x 460,
  // so the client starts at 462.
  const Case cases[] = {
      {"no owner: centred", {400, 200}, std::nullopt, Placement::kBeside, {312, 128, 400, 200}},
      {"taller than the area: shrunk to fit with its frame", {560, 440}, std::nullopt,
       Placement::kBeside, {232, 20, 560, 416}},
      {"beside, room on the right", {300, 200}, QRect(100, 50, 200, 100), Placement::kBeside,
       {302, 70, 300, 200}},
      {"beside, room on the left only", {300, 200}, QRect(700, 50, 200, 100),
       Placement::kBeside, {398, 70, 300, 200}},
      {"beside, room on neither side: moved in over the owner", {560, 300},
       QRect(389, 100, 246, 270), Placement::kBeside, {462, 120, 560, 300}},
      {"beside an owner low on the screen: moved up above the panel", {300, 200},
       QRect(100, 300, 200, 100), Placement::kBeside, {302, 236, 300, 200}},
      {"centred on its owner", {200, 100}, QRect(400, 100, 300, 200), Placement::kCenteredOn,
       {450, 158, 200, 100}},
      {"centred on an owner at the edge: moved in", {400, 300}, QRect(0, 0, 100, 100),
       Placement::kCenteredOn, {2, 20, 400, 300}},
  };
  for (const Case& c : cases) {
    const QRect client = PlaceInside(c.size, kFrame, kArea, c.owner, c.placement);
    EXPECT_EQ(client, c.client) << c.what;
    // Checks the rule itself, apart from the expected numbers: the window with its frame stays
    // inside the area.
    EXPECT_TRUE(kArea.contains(client.marginsAdded(kFrame))) << c.what;
  }
}

// Taking the frame off a 3 by 10 area leaves -1 by -14, so the size must stop at 1. The position
// is not checked, since the framed window cannot fit.
TEST(PlaceInside, AnAreaSmallerThanTheFrameStillGivesAWindow) {
  const QRect client = PlaceInside({300, 200}, kFrame, QRect(0, 0, 3, 10), std::nullopt,
                                   Placement::kBeside);
  EXPECT_GE(client.width(), 1);
  EXPECT_GE(client.height(), 1);
}

}  // namespace
}  // namespace quarvel::platform::win
