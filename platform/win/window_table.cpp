/*
 * Owns the records of this program's windows and gives out their handles. The GUI thread uses the
 * map without a lock; creation and destruction also update a locked set of live handles, which
 * lets WindowExists answer on any thread without touching the map. Parents list their children by
 * handle, and destroying a window removes its whole subtree.
 */
#include "platform/win/window_table.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <unordered_map>

namespace quarvel::platform::win {

namespace {

struct Table {
  std::unordered_map<pm::HWND, std::unique_ptr<Window>> windows;  // GUI thread only
  std::mutex liveMutex;
  std::set<pm::HWND> live;  // mirrors the keys of `windows`, for any thread
  pm::HWND next = 1;
};

Table& Windows() {
  static auto* table = new Table;  // never destroyed: a late post from another thread may ask
  return *table;
}

}  // namespace

Window& CreateWindowRecord(WindowKind kind, pm::PFNWP procedure, pm::HWND parent, pm::ULONG id) {
  Table& table = Windows();
  auto window = std::make_unique<Window>();
  // The counter starts at 1, so the first handle is 0x80000001.
  window->handle = kOwnHandleBit | table.next++;
  window->kind = kind;
  window->procedure = procedure;
  window->parent = parent;
  window->id = id;
  // The map holds pointers, so this reference stays valid when later insertions rehash it.
  Window& added = *window;
  table.windows.emplace(added.handle, std::move(window));
  {
    const std::lock_guard lock(table.liveMutex);
    table.live.insert(added.handle);
  }
  if (Window* up = FindWindow(parent)) up->children.push_back(added.handle);
  return added;
}

Window* FindWindow(pm::HWND hwnd) {
  if (!IsOwnHandle(hwnd)) return nullptr;
  Table& table = Windows();
  const auto found = table.windows.find(hwnd);
  return found == table.windows.end() ? nullptr : found->second.get();
}

bool WindowExists(pm::HWND hwnd) {
  Table& table = Windows();
  const std::lock_guard lock(table.liveMutex);
  return table.live.count(hwnd) != 0;
}

Window* FindWindowOfWidget(const QWidget* widget) {
  // Without this check a null argument would match a record whose widget is unset or already
  // deleted.
  if (widget == nullptr) return nullptr;
  for (auto& [handle, window] : Windows().windows) {
    if (window->widget == widget) return window.get();
  }
  return nullptr;
}

void DestroyWindowRecord(pm::HWND hwnd) {
  Window* window = FindWindow(hwnd);
  if (window == nullptr) return;
  // Iterates over a copy because each child's destruction erases its handle from this window's
  // `children`.
  for (pm::HWND child : std::vector<pm::HWND>(window->children)) DestroyWindowRecord(child);
  if (Window* up = FindWindow(window->parent)) {
    auto& siblings = up->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
  }
  Table& table = Windows();
  {
    const std::lock_guard lock(table.liveMutex);
    table.live.erase(hwnd);
  }
  table.windows.erase(hwnd);
}

std::vector<pm::HWND> AllWindows() {
  std::vector<pm::HWND> handles;
  for (auto& [handle, window] : Windows().windows) handles.push_back(handle);
  return handles;
}

}  // namespace quarvel::platform::win
