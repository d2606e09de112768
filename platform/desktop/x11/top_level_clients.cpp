/*
 * Builds a root state from the window tree itself, for use when no EWMH client list can be read.
 * Fetch drives it: FindClients searches down from the root and yields the clients in stacking
 * order, Fetch merges them into order_, and FocusedClient maps the focus window onto that list.
 * order_ lives on between calls, so the result of one Fetch depends on those before it. Requests
 * go out in batches, and Read and Children later wait for the replies by cookie.
 */
#include "platform/desktop/x11/top_level_clients.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace quarvel::platform::x11 {

namespace {

// A withdrawn window may still carry WM_STATE with this value, so the property's presence alone
// does not make a client.
constexpr std::uint32_t kWithdrawnState = 0;
// Frames nest clients one or two windows deep; deeper is not searched.
constexpr int kSearchDepth = 3;

struct Probe {
  xcb_window_t window;
  std::size_t top;  // index of the root child it lies under, for the stacking order
  xcb_get_window_attributes_cookie_t attributes;
  xcb_get_property_cookie_t wmState;
};

// All three stay false when both replies fail, for example for a window destroyed meanwhile; it is
// then neither listed nor searched.
struct Found {
  bool managed = false;  // carries WM_STATE, not withdrawn
  bool viewable = false;
  bool overrideRedirect = false;
};

// Takes a cookie rather than a window so that a caller can send many queries before waiting for
// the first. The server lists children bottom to top, and the stacking order of the clients rests
// on that. A failed query gives an empty list.
std::vector<xcb_window_t> Children(X11Context& context, xcb_query_tree_cookie_t cookie) {
  std::vector<xcb_window_t> children;
  context.counter.BeforeWait(cookie.sequence);
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(context.connection, cookie, nullptr);
  if (tree == nullptr) return children;
  const xcb_window_t* first = xcb_query_tree_children(tree);
  children.assign(first, first + xcb_query_tree_children_length(tree));
  std::free(tree);
  return children;
}

Found Read(X11Context& context, const Probe& probe) {
  Found found;
  context.counter.BeforeWait(probe.attributes.sequence);
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(context.connection, probe.attributes, nullptr);
  if (attributes != nullptr) {
    found.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    found.overrideRedirect = attributes->override_redirect != 0;
    std::free(attributes);
  }
  context.counter.BeforeWait(probe.wmState.sequence);
  xcb_get_property_reply_t* state =
      xcb_get_property_reply(context.connection, probe.wmState, nullptr);
  if (state != nullptr) {
    // A missing property comes as a reply with format 0, not as null, so the format is tested too.
    // The length is in bytes: 4 is the one 32-bit value read here.
    if (state->format == 32 && xcb_get_property_value_length(state) >= 4) {
      const auto* value = static_cast<const std::uint32_t*>(xcb_get_property_value(state));
      found.managed = value[0] != kWithdrawnState;
    }
    std::free(state);
  }
  return found;
}

}  // namespace

void TopLevelClients::FindClients(std::vector<xcb_window_t>& clients) {
  const std::vector<xcb_window_t> tops =
      Children(context_, xcb_query_tree(context_.connection, context_.root));
  // The search goes level by level, so it meets clients out of stacking order. Sorting them by
  // root child repairs that: with a frame A holding client X below a bare client B, level 0 finds
  // B and level 1 finds X, yet the result is X, B.
  std::vector<std::vector<xcb_window_t>> managedUnder(tops.size());
  std::vector<bool> plainTop(tops.size(), false);

  std::vector<Probe> level;
  for (std::size_t i = 0; i < tops.size(); ++i) level.push_back({tops[i], i, {}, {}});
  bool anyManaged = false;
  for (int depth = 0; depth < kSearchDepth && !level.empty(); ++depth) {
    // One batch per level: every request of the level is sent before the first reply.
    for (Probe& probe : level) {
      probe.attributes = xcb_get_window_attributes(context_.connection, probe.window);
      probe.wmState = xcb_get_property(context_.connection, 0, probe.window, context_.wmState,
                                       context_.wmState, 0, 2);
    }
    std::vector<const Probe*> descend;  // mapped windows without WM_STATE: frames, maybe
    for (const Probe& probe : level) {
      const Found found = Read(context_, probe);
      // A managed window is not searched further, so windows inside a client never become entries
      // through it.
      if (found.managed) {
        managedUnder[probe.top].push_back(probe.window);
        anyManaged = true;
      } else if (found.viewable && !found.overrideRedirect) {
        if (depth == 0) plainTop[probe.top] = true;
        // Points into level, which must therefore stay unchanged until next is complete.
        descend.push_back(&probe);
      }
    }
    std::vector<Probe> next;
    // The last level is probed but its children are not asked for: with a depth of 3, tree queries
    // follow levels 0 and 1.
    if (depth + 1 < kSearchDepth) {
      std::vector<xcb_query_tree_cookie_t> trees;
      for (const Probe* probe : descend) trees.push_back(xcb_query_tree(context_.connection, probe->window));
      for (std::size_t i = 0; i < descend.size(); ++i) {
        for (xcb_window_t child : Children(context_, trees[i])) next.push_back({child, descend[i]->top, {}, {}});
      }
    }
    level = std::move(next);
  }

  clients.clear();
  for (std::size_t i = 0; i < tops.size(); ++i) {
    // A single managed window anywhere switches the fallback off, and mapped root children without
    // WM_STATE are then left out.
    if (anyManaged) {
      clients.insert(clients.end(), managedUnder[i].begin(), managedUnder[i].end());
    } else if (plainTop[i]) {
      clients.push_back(tops[i]);
    }
  }
}

xcb_window_t TopLevelClients::FocusedClient(const std::vector<xcb_window_t>& clients) {
  const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(context_.connection);
  context_.counter.BeforeWait(cookie.sequence);
  xcb_get_input_focus_reply_t* focus =
      xcb_get_input_focus_reply(context_.connection, cookie, nullptr);
  if (focus == nullptr) return XCB_NONE;
  xcb_window_t window = focus->focus;
  std::free(focus);
  // The focus may lie on a window inside the client: go up to the client.
  for (int depth = 0; depth < 8; ++depth) {
    // None and PointerRoot are special focus values, not windows, so they must be caught before
    // the tree query.
    if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || window == context_.root) {
      return XCB_NONE;
    }
    if (std::find(clients.begin(), clients.end(), window) != clients.end()) return window;
    const xcb_query_tree_cookie_t tree = xcb_query_tree(context_.connection, window);
    context_.counter.BeforeWait(tree.sequence);
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(context_.connection, tree, nullptr);
    if (reply == nullptr) return XCB_NONE;
    window = reply->parent;
    std::free(reply);
  }
  return XCB_NONE;
}

void TopLevelClients::Fetch(RootState& root) {
  std::vector<xcb_window_t> stacking;
  FindClients(stacking);
  const std::unordered_set<xcb_window_t> present(stacking.begin(), stacking.end());
  // Order matters: departed windows go first, then new ones are appended. With order_ A, B, C and
  // stacking C, D, A, this leaves A, C and the loop below makes it A, C, D. A window that vanishes
  // for one Fetch returns at the end.
  std::erase_if(order_, [&](xcb_window_t window) { return !present.contains(window); });
  const std::unordered_set<xcb_window_t> known(order_.begin(), order_.end());
  for (xcb_window_t window : stacking) {
    if (!known.contains(window)) order_.push_back(window);
  }
  root.clients = order_;
  root.active = FocusedClient(order_);
  root.currentDesktop = 0;
}

}  // namespace quarvel::platform::x11
