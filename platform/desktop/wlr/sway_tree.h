// What sway's layout tree (the get_tree reply) says about each window, and which window
// of the foreign-toplevel list each one is.
#pragma once

#include <cstdint>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/wlr/toplevel_list.h"

namespace quarvel::platform::wlr {

struct SwayView {
  std::int64_t conId = 0;
  std::string title;
  std::string appId;
  bool scratchpad = false;  // on the hidden scratchpad workspace: minimized, to us
};

// The windows of a get_tree reply, in tree order. Empty when the text is no tree.
std::vector<SwayView> ParseSwayTree(std::string_view json);

// Pairs each window of the protocol's list with its sway container. Neither side names
// the other, so windows are paired by title and app_id; among windows that share both,
// by age: sway numbers containers in the order it maps windows, which is the order it
// announces them to the protocol's clients. A window without a partner is left out.
// The values index `views`.
std::map<std::uint32_t, std::size_t> MatchViews(const std::vector<Toplevel>& windows,
                                                const std::vector<SwayView>& views);

}  // namespace quarvel::platform::wlr
