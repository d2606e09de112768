// Window churn for the reliability suite: keeps N titled windows open, and for a given time
// destroys and creates windows at a given rate and changes titles (hostile ones too:
// invalid UTF-8, control characters, long). The windows ask not to take the focus when
// they appear, so keys keep going to the window the test focused.
//
//   qv_churn WINDOWS CHURN_PER_SECOND TITLES_PER_SECOND SECONDS
//
// Prints "created C destroyed D titles T" at the end.
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Churn {
  xcb_connection_t* c;
  xcb_ewmh_connection_t ewmh;
  xcb_screen_t* screen;
  std::mt19937 random{7};
  long created = 0, destroyed = 0, titles = 0;

  std::string Title() {
    std::string title = "churn " + std::to_string(random() % 100000);
    if (random() % 3 == 0) {
      const char hostile[] = {'\xff', '\xfe', '\x01', '\x1b', '\x7f', '\xc3', '\x28', '\xe2'};
      const std::size_t length = random() % 1200;
      for (std::size_t i = 0; i < length; ++i) title.push_back(hostile[random() % sizeof hostile]);
    }
    return title;
  }

  void SetTitle(xcb_window_t window) {
    const std::string title = Title();
    xcb_icccm_set_wm_name(c, window, XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(title.size()),
                          title.data());
    xcb_ewmh_set_wm_name(&ewmh, window, static_cast<std::uint32_t>(title.size()), title.data());
    ++titles;
  }

  xcb_window_t Open() {
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {screen->white_pixel};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root,
                      static_cast<std::int16_t>(random() % 800), static_cast<std::int16_t>(random() % 600),
                      120, 60, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL, values);
    SetTitle(window);
    const std::uint32_t never = 0;  // a user time of 0: do not focus on map
    xcb_ewmh_set_wm_user_time(&ewmh, window, never);
    xcb_icccm_wm_hints_t hints{};
    xcb_icccm_wm_hints_set_input(&hints, 0);
    xcb_icccm_wm_hints_set_normal(&hints);
    xcb_icccm_set_wm_hints(c, window, &hints);
    xcb_map_window(c, window);
    ++created;
    return window;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: qv_churn WINDOWS CHURN_PER_SECOND TITLES_PER_SECOND SECONDS\n");
    return 2;
  }
  const int count = std::atoi(argv[1]);
  const double churnRate = std::atof(argv[2]);
  const double titleRate = std::atof(argv[3]);
  const double seconds = std::atof(argv[4]);
  int screenNumber = 0;
  Churn churn{};
  churn.c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(churn.c) != 0 || count <= 0) return 1;
  if (xcb_ewmh_init_atoms_replies(&churn.ewmh, xcb_ewmh_init_atoms(churn.c, &churn.ewmh), nullptr) == 0) {
    return 1;
  }
  churn.screen = churn.ewmh.screens[screenNumber];
  std::vector<xcb_window_t> windows;
  for (int i = 0; i < count; ++i) windows.push_back(churn.Open());
  xcb_flush(churn.c);

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  double churnDue = 0, titleDue = 0;
  const auto tick = std::chrono::milliseconds(10);
  while (Clock::now() < end) {
    churnDue += churnRate * 0.01;
    titleDue += titleRate * 0.01;
    for (; churnDue >= 1; churnDue -= 1) {
      const std::size_t victim = churn.random() % windows.size();
      xcb_destroy_window(churn.c, windows[victim]);
      ++churn.destroyed;
      windows[victim] = churn.Open();
    }
    for (; titleDue >= 1; titleDue -= 1) churn.SetTitle(windows[churn.random() % windows.size()]);
    xcb_flush(churn.c);
    while (xcb_generic_event_t* event = xcb_poll_for_event(churn.c)) std::free(event);
    if (xcb_connection_has_error(churn.c) != 0) return 1;
    std::this_thread::sleep_for(tick);
  }
  std::printf("created %ld destroyed %ld titles %ld\n", churn.created, churn.destroyed, churn.titles);
  xcb_ewmh_connection_wipe(&churn.ewmh);
  xcb_disconnect(churn.c);
  return 0;
}
