/*
 * Reads window and root properties in two steps, sending requests and collecting replies, and
 * turns them into WindowState and RootState. FetchWindowStates joins the steps for a list of
 * windows; CollectWindow hands the cookies of one window to a reader per property. A property that
 * is missing or malformed leaves a default in place, and just a failed attributes reply makes a
 * window count as gone. Each cookie may be collected once, so a set of requests belongs to one
 * collect call.
 */
#include "platform/desktop/x11/window_snapshot.h"

#include <xcb/xcb_icccm.h>

#include <cstdlib>
#include <string_view>

#include "platform/desktop/x11/window_title.h"

namespace quarvel::platform::x11 {

namespace {

constexpr std::uint32_t kIconicState = 3;

// Frees an error returned in place of a reply.
void Forget(xcb_generic_error_t* error) { std::free(error); }

}  // namespace

// Nothing waits here. The cookies are collected in the same order as they are sent, so waiting for
// one seldom leaves an earlier reply outstanding.
WindowRequests SendWindowRequests(X11Context& context, xcb_window_t window) {
  WindowRequests pending;
  pending.attributes = xcb_get_window_attributes(context.connection, window);
  pending.netName = xcb_ewmh_get_wm_name(&context.ewmh, window);
  pending.wmName = xcb_icccm_get_wm_name(context.connection, window);
  pending.netState = xcb_ewmh_get_wm_state(&context.ewmh, window);
  // The length of 2 counts 32-bit units: WM_STATE holds the state and an icon window.
  pending.wmState =
      xcb_get_property(context.connection, 0, window, context.wmState, context.wmState, 0, 2);
  pending.desktop = xcb_ewmh_get_wm_desktop(&context.ewmh, window);
  pending.hints = xcb_icccm_get_wm_hints(context.connection, window);
  return pending;
}

namespace {

// Prefers _NET_WM_NAME and falls back to WM_NAME, but collects both replies in either case, as
// both were requested. With neither, the title keeps the zero bytes it was created with.
void ReadTitle(X11Context& context, const WindowRequests& pending, WindowState& state) {
  xcb_generic_error_t* error = nullptr;
  xcb_ewmh_get_utf8_strings_reply_t utf8;
  context.counter.BeforeWait(pending.netName.sequence);
  const bool haveNetName =
      xcb_ewmh_get_wm_name_reply(&context.ewmh, pending.netName, &utf8, &error) != 0;
  Forget(error);
  // The same pointer goes into the next call and is freed again after it, so it must not keep the
  // freed address.
  error = nullptr;
  xcb_icccm_get_text_property_reply_t text;
  context.counter.BeforeWait(pending.wmName.sequence);
  const bool haveWmName =
      xcb_icccm_get_wm_name_reply(context.connection, pending.wmName, &text, &error) != 0;
  Forget(error);

  if (haveNetName) {
    CopyTitle(std::string_view(utf8.strings, utf8.strings_len), TitleEncoding::Utf8, state.title,
              sizeof state.title);
  } else if (haveWmName && text.format == 8) {
    // STRING is Latin-1; UTF8_STRING and COMPOUND_TEXT (ASCII in the common case) are
    // taken as they come.
    const TitleEncoding encoding =
        text.encoding == XCB_ATOM_STRING ? TitleEncoding::Latin1 : TitleEncoding::Utf8;
    CopyTitle(std::string_view(text.name, text.name_len), encoding, state.title,
              sizeof state.title);
  }
  // The wipes come after CopyTitle because the string views point into the replies. A reply struct
  // is filled only on success, hence the conditions.
  if (haveNetName) xcb_ewmh_get_utf8_strings_reply_wipe(&utf8);
  if (haveWmName) xcb_icccm_get_text_property_reply_wipe(&text);
}

void ReadNetState(X11Context& context, const WindowRequests& pending, WindowState& state) {
  xcb_generic_error_t* error = nullptr;
  xcb_ewmh_get_atoms_reply_t atoms;
  context.counter.BeforeWait(pending.netState.sequence);
  if (xcb_ewmh_get_wm_state_reply(&context.ewmh, pending.netState, &atoms, &error) == 0) {
    Forget(error);
    return;
  }
  const xcb_ewmh_connection_t& ewmh = context.ewmh;
  for (std::uint32_t i = 0; i < atoms.atoms_len; ++i) {
    const xcb_atom_t atom = atoms.atoms[i];
    // Each atom is tested against every flag, so the results are or-ed: a plain assignment would
    // let the next atom clear a flag already found.
    state.skipTaskbar |= atom == ewmh._NET_WM_STATE_SKIP_TASKBAR;
    state.skipPager |= atom == ewmh._NET_WM_STATE_SKIP_PAGER;
    state.hidden |= atom == ewmh._NET_WM_STATE_HIDDEN;
    state.maximizedVert |= atom == ewmh._NET_WM_STATE_MAXIMIZED_VERT;
    state.maximizedHorz |= atom == ewmh._NET_WM_STATE_MAXIMIZED_HORZ;
  }
  xcb_ewmh_get_atoms_reply_wipe(&atoms);
}

void ReadIcccmState(X11Context& context, const WindowRequests& pending, WindowState& state) {
  xcb_generic_error_t* error = nullptr;
  context.counter.BeforeWait(pending.wmState.sequence);
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(context.connection, pending.wmState, &error);
  Forget(error);
  if (reply == nullptr) return;
  if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
    const auto* value = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    // Any other state, such as normal or withdrawn, gives false.
    state.iconic = value[0] == kIconicState;
  }
  std::free(reply);
}

void ReadDesktop(X11Context& context, const WindowRequests& pending, WindowState& state) {
  xcb_generic_error_t* error = nullptr;
  context.counter.BeforeWait(pending.desktop.sequence);
  if (xcb_ewmh_get_wm_desktop_reply(&context.ewmh, pending.desktop, &state.desktop, &error) ==
      0) {
    // Without a readable desktop the window counts as being on all of them, so RequestActivate
    // does not switch desktops for it.
    state.desktop = kAllDesktops;
  }
  Forget(error);
}

void ReadHints(X11Context& context, const WindowRequests& pending, WindowState& state) {
  xcb_generic_error_t* error = nullptr;
  xcb_icccm_wm_hints_t hints;
  context.counter.BeforeWait(pending.hints.sequence);
  // The input field means something only when its flag is set; otherwise acceptsFocus keeps its
  // default of true. The order of the two tests also keeps hints from being read before a
  // successful reply has filled it.
  if (xcb_icccm_get_wm_hints_reply(context.connection, pending.hints, &hints, &error) != 0 &&
      (hints.flags & XCB_ICCCM_WM_HINT_INPUT) != 0) {
    state.acceptsFocus = hints.input != 0;
  }
  Forget(error);
}

}  // namespace

bool CollectWindow(X11Context& context, const WindowRequests& pending, WindowState& state) {
  xcb_generic_error_t* error = nullptr;
  context.counter.BeforeWait(pending.attributes.sequence);
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(context.connection, pending.attributes, &error);
  Forget(error);
  // Unviewable means mapped below an unmapped ancestor, such as a client in a hidden frame. It
  // counts as mapped here, whereas TopLevelClients looks for viewable windows.
  if (attributes != nullptr) state.mapped = attributes->map_state == XCB_MAP_STATE_VIEWABLE ||
                                            attributes->map_state == XCB_MAP_STATE_UNVIEWABLE;
  ReadTitle(context, pending, state);
  ReadNetState(context, pending, state);
  ReadIcccmState(context, pending, state);
  ReadDesktop(context, pending, state);
  ReadHints(context, pending, state);
  const bool exists = attributes != nullptr;
  std::free(attributes);
  return exists;
}

// The bits can combine. A window both minimized and maximized gets those two without SWP_RESTORE,
// and one maximized only vertically counts as restored. An unmapped window that is neither iconic,
// minimized nor maximized gets SWP_HIDE and SWP_RESTORE.
pm::ULONG WindowState::Flags(bool hiddenSupported) const {
  pm::ULONG fl = 0;
  const bool minimized = Minimized(hiddenSupported);
  const bool maximized = maximizedVert && maximizedHorz;
  if (minimized) fl |= pm::SWP_MINIMIZE;
  if (maximized) fl |= pm::SWP_MAXIMIZE;
  // Iconic windows are normally unmapped too, so being unmapped alone does not mean hidden.
  if (!mapped && !iconic) fl |= pm::SWP_HIDE;
  if (!minimized && !maximized) fl |= pm::SWP_RESTORE;
  return fl;
}

// The two flags are stored with the cookies because CollectRoot must wait only for requests that
// were really sent; the other cookies stay zero.
RootRequests SendRootRequests(X11Context& context, bool list, bool active) {
  xcb_ewmh_connection_t* ewmh = &context.ewmh;
  RootRequests requests;
  requests.list = list;
  requests.active = active;
  if (list) requests.clientList = xcb_ewmh_get_client_list(ewmh, context.screen);
  if (active) {
    requests.activeWindow = xcb_ewmh_get_active_window(ewmh, context.screen);
    requests.currentDesktop = xcb_ewmh_get_current_desktop(ewmh, context.screen);
  }
  return requests;
}

bool CollectRoot(X11Context& context, const RootRequests& requests, RootState& root) {
  xcb_ewmh_connection_t* ewmh = &context.ewmh;
  xcb_generic_error_t* error = nullptr;
  // Stays true when the list was not asked for, and root.clients is then left untouched.
  bool haveList = true;
  if (requests.list) {
    // Cleared before the reply is read, so a failure cannot leave the clients of an earlier call
    // behind.
    root.clients.clear();
    xcb_ewmh_get_windows_reply_t windows;
    context.counter.BeforeWait(requests.clientList.sequence);
    haveList = xcb_ewmh_get_client_list_reply(ewmh, requests.clientList, &windows, &error) != 0;
    Forget(error);
    error = nullptr;
    if (haveList) {
      root.clients.assign(windows.windows, windows.windows + windows.windows_len);
      xcb_ewmh_get_windows_reply_wipe(&windows);
    }
  }
  if (requests.active) {
    context.counter.BeforeWait(requests.activeWindow.sequence);
    if (xcb_ewmh_get_active_window_reply(ewmh, requests.activeWindow, &root.active, &error) ==
        0) {
      root.active = XCB_NONE;
    }
    Forget(error);
    error = nullptr;
    if (xcb_ewmh_get_current_desktop_reply(ewmh, requests.currentDesktop, &root.currentDesktop,
                                           &error) == 0) {
      root.currentDesktop = 0;
    }
    Forget(error);
  }
  return haveList;
}

void FetchWindowStates(X11Context& context, std::span<const xcb_window_t> windows,
                       std::vector<WindowState>& out) {
  out.clear();
  std::vector<WindowRequests> pending;
  pending.reserve(windows.size());
  // This loop must finish before the first collect below; merging the two would cost a wait for
  // every window.
  for (xcb_window_t window : windows) pending.push_back(SendWindowRequests(context, window));
  for (std::size_t i = 0; i < windows.size(); ++i) {
    // A fresh state for each window matters, since the readers set some fields only on success and
    // would otherwise leave the previous window's values.
    WindowState state;
    state.window = windows[i];
    // Once a window is left out, positions in out no longer match those in windows, so callers
    // must go by state.window, as WindowCache::Update does.
    if (CollectWindow(context, pending[i], state)) out.push_back(state);
  }
}

}  // namespace quarvel::platform::x11
