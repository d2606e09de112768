/*
 * Turns sway's JSON layout tree into a flat list of windows and pairs them with the protocol's
 * windows. ParseSwayTree walks the tree through Collect, which carries down whether the scratchpad
 * workspace lies above. MatchViews then works on titles, app ids and ages alone and returns
 * indexes, so its result is valid only for the vector it was given.
 */
#include "platform/desktop/wlr/sway_tree.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace quarvel::platform::wlr {

namespace {

constexpr std::string_view kScratchpadWorkspace = "__i3_scratch";

// A missing key and a value that is no string, such as a null app_id, both give an empty string.
std::string StringOf(const nlohmann::json& node, const char* key) {
  const auto it = node.find(key);
  return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// inScratchpad is passed by value: once set it reaches the whole subtree below the workspace, but
// not its siblings.
void Collect(const nlohmann::json& node, bool inScratchpad, std::vector<SwayView>& views) {
  if (!node.is_object()) return;
  const std::string type = StringOf(node, "type");
  if (type == "workspace" && StringOf(node, "name") == kScratchpadWorkspace) inScratchpad = true;
  // A window is a container with a program behind it: a pid, an app_id or an X11 class.
  const auto pid = node.find("pid");
  // The test asks for a numeric pid; a container without one is not listed, but its children are
  // still visited.
  if ((type == "con" || type == "floating_con") && pid != node.end() && pid->is_number()) {
    SwayView view;
    const auto id = node.find("id");
    view.conId = id != node.end() && id->is_number_integer() ? id->get<std::int64_t>() : 0;
    view.title = StringOf(node, "name");
    view.appId = StringOf(node, "app_id");
    view.scratchpad = inScratchpad;
    views.push_back(std::move(view));
  }
  // Sway keeps floating windows in a list of their own, so both lists are walked.
  for (const char* children : {"nodes", "floating_nodes"}) {
    const auto list = node.find(children);
    if (list == node.end() || !list->is_array()) continue;
    for (const nlohmann::json& child : *list) Collect(child, inScratchpad, views);
  }
}

}  // namespace

std::vector<SwayView> ParseSwayTree(std::string_view json) {
  std::vector<SwayView> views;
  // With exceptions off, text that does not parse comes back as a discarded value.
  const nlohmann::json tree = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (tree.is_discarded()) return views;
  Collect(tree, false, views);
  return views;
}

std::map<std::uint32_t, std::size_t> MatchViews(const std::vector<Toplevel>& windows,
                                                const std::vector<SwayView>& views) {
  // Sorts indexes instead of the views, because the result must index the caller's order. With
  // containers 20 and 12 in that order, byAge is {1, 0}; if windows 3 and 8 share their title and
  // app_id with both, 3 gets index 1 (container 12) and 8 gets index 0 (container 20).
  std::vector<std::size_t> byAge(views.size());
  for (std::size_t i = 0; i < views.size(); ++i) byAge[i] = i;
  std::sort(byAge.begin(), byAge.end(),
            [&views](std::size_t a, std::size_t b) { return views[a].conId < views[b].conId; });
  // The protocol announces windows oldest first; its numbers grow the same way.
  std::vector<const Toplevel*> windowsByAge;
  windowsByAge.reserve(windows.size());
  for (const Toplevel& window : windows) windowsByAge.push_back(&window);
  std::sort(windowsByAge.begin(), windowsByAge.end(),
            [](const Toplevel* a, const Toplevel* b) { return a->id < b->id; });

  std::map<std::uint32_t, std::size_t> pairs;
  // Indexed by position in byAge, not in views. It gives each container to one window at most, so
  // that twins do not both get the oldest.
  std::vector<bool> taken(byAge.size(), false);
  for (const Toplevel* window : windowsByAge) {
    for (std::size_t i = 0; i < byAge.size(); ++i) {
      const SwayView& view = views[byAge[i]];
      if (taken[i] || view.title != window->title || view.appId != window->appId) continue;
      taken[i] = true;
      pairs[window->id] = byAge[i];
      break;
    }
  }
  return pairs;
}

}  // namespace quarvel::platform::wlr
