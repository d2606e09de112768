/*
 * Checks that a sway get_tree reply is reduced to its windows, and that those windows are paired
 * with announced toplevels. One fixed reply feeds both the parsing and the pairing test, so
 * changing its ids, titles or nesting shifts the expectations in both. A third test feeds in text
 * that holds no usable tree.
 */
#include "platform/desktop/wlr/sway_tree.h"

#include <gtest/gtest.h>

namespace quarvel::platform::wlr {
namespace {

// A get_tree reply cut down to what matters: a tiled and a floating window on a workspace,
// one on the scratchpad, and containers that are no windows.
constexpr const char* kTree = R"({
  "id": 1, "type": "root", "name": "root", "nodes": [
    {"id": 2, "type": "output", "name": "__i3", "nodes": [
      {"id": 3, "type": "workspace", "name": "__i3_scratch", "nodes": [], "floating_nodes": [
        {"id": 9, "type": "floating_con", "name": "mail", "app_id": "foot", "pid": 40}]}]},
    {"id": 4, "type": "output", "name": "HEADLESS-1", "nodes": [
      {"id": 5, "type": "workspace", "name": "1", "nodes": [
        {"id": 6, "type": "con", "name": null, "nodes": [
          {"id": 7, "type": "con", "name": "editor", "app_id": "foot", "pid": 41}]}],
       "floating_nodes": [
        {"id": 8, "type": "floating_con", "name": "editor", "app_id": "foot", "pid": 42}]}]}]})";

TEST(SwayTree, WindowsWithTheirScratchpadState) {
  // Views are expected in document order: 9 under the first output, then 7 nested inside the
  // nameless container 6, then the floating 8.
  const std::vector<SwayView> views = ParseSwayTree(kTree);
  // ASSERT stops the test here on a wrong count, so the indexing below stays in bounds.
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[0].conId, 9);
  EXPECT_TRUE(views[0].scratchpad);
  EXPECT_EQ(views[0].title, "mail");
  EXPECT_EQ(views[1].conId, 7);
  EXPECT_FALSE(views[1].scratchpad);
  EXPECT_EQ(views[2].conId, 8);
  EXPECT_FALSE(views[2].scratchpad) << "a floating window on a workspace is not minimized";
}

TEST(SwayTree, TextThatIsNoTreeGivesNoWindows) {
  // The last two are valid JSON of the wrong shape: an array at the root, and a "nodes" that is a
  // string.
  for (const char* text : {"", "not json", "[1, 2]", R"({"nodes": "x"})"}) {
    EXPECT_TRUE(ParseSwayTree(text).empty()) << text;
  }
}

TEST(SwayTree, WindowsPairByTitleAndAppIdThenByAge) {
  const std::vector<SwayView> views = ParseSwayTree(kTree);
  // Announced oldest first: the editor of container 7, the one of container 8, then mail.
  const std::vector<Toplevel> windows = {
      {.id = 3, .title = "mail", .appId = "foot"},
      {.id = 1, .title = "editor", .appId = "foot"},
      {.id = 2, .title = "editor", .appId = "foot"},
      {.id = 4, .title = "gone", .appId = "foot"},
      {.id = 5, .title = "mail", .appId = "other"},
  };
  // The result maps a toplevel's id to an index into views, not to a conId. Both editors agree in
  // title and app_id, so age decides: ids 1 and 2 take containers 7 and 8, in ascending order.
  const std::map<std::uint32_t, std::size_t> pairs = MatchViews(windows, views);
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(views[pairs.at(1)].conId, 7);
  EXPECT_EQ(views[pairs.at(2)].conId, 8);
  EXPECT_EQ(views[pairs.at(3)].conId, 9);
  EXPECT_FALSE(pairs.contains(4)) << "no container has its title";
  EXPECT_FALSE(pairs.contains(5)) << "the app_id must agree too";
}

}  // namespace
}  // namespace quarvel::platform::wlr
