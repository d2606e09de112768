// KWin's windows over KDE's window-management protocol (org_kde_plasma_window_management),
// the task bars' way to list and control windows. KWin offers it only to programs it trusts:
// one whose installed desktop file has an absolute Exec= naming it and the protocol in
// X-KDE-Wayland-Interfaces=, or any client when KWIN_WAYLAND_NO_PERMISSION_CHECKS=1.
//
// The connection is this object's own, read by a thread of its own; one lock guards the
// connection and the table. A window is listed once KWin has sent its initial state.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/desktop/kwin/kwin_windows.h"

struct wl_array;
struct wl_display;
struct wl_registry;
struct org_kde_plasma_window_management;
struct org_kde_plasma_window;

namespace quarvel::platform::kwin {

class PlasmaWindowList final : public KWinWindowList {
 public:
  // Connects to `display` (null: $WAYLAND_DISPLAY) and reads the current list. Null, with
  // `error` set, when there is no compositor or it does not offer the protocol.
  static std::unique_ptr<PlasmaWindowList> Open(const char* display, std::string* error);
  ~PlasmaWindowList() override;

  PlasmaWindowList(const PlasmaWindowList&) = delete;
  PlasmaWindowList& operator=(const PlasmaWindowList&) = delete;

  std::string How() const override { return "KDE's window-management protocol"; }
  bool Sync() override;
  bool CatchUp() override;
  bool Connected() const override;
  void SetOnChange(std::function<void()> onChange) override;
  std::vector<KWinWindow> Snapshot() const override;
  std::optional<KWinWindow> Find(std::uint32_t id) const override;
  bool Activate(std::uint32_t id) override;
  bool SetMinimized(std::uint32_t id, bool minimized) override;
  bool SetMaximized(std::uint32_t id, bool maximized) override;

  struct Entry;
  friend struct WindowListener;

 private:
  PlasmaWindowList() = default;

  static void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
  static void OnGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
  static void OnShowDesktop(void* data, org_kde_plasma_window_management* manager,
                            std::uint32_t state);
  static void OnWindow(void* data, org_kde_plasma_window_management* manager, std::uint32_t id);
  static void OnStackingOrder(void* data, org_kde_plasma_window_management* manager, wl_array* ids);
  static void OnStackingOrderUuid(void* data, org_kde_plasma_window_management* manager,
                                  const char* uuids);
  static void OnWindowWithUuid(void* data, org_kde_plasma_window_management* manager,
                               std::uint32_t id, const char* uuid);

  void Track(org_kde_plasma_window* window, std::string uuid);
  Entry* FindEntry(std::uint32_t id) const;
  bool SetState(std::uint32_t id, std::uint32_t flags, std::uint32_t state);
  void ReadLoop();
  // Runs onChange_ if the last reading changed the list. Called without the lock.
  void Notify();
  bool Flush();
  bool LostLocked();

  mutable std::mutex mutex_;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  org_kde_plasma_window_management* manager_ = nullptr;
  std::uint32_t version_ = 0;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::uint32_t nextId_ = 1;
  bool lost_ = false;
  bool changed_ = false;    // a change was read and not yet told
  std::mutex notifyMutex_;  // guards onChange_
  std::function<void()> onChange_;
  int stopFd_ = -1;
  std::thread reader_;
};

}  // namespace quarvel::platform::kwin
