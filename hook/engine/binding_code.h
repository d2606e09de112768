// The function or session bound to a key.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quarvel::engine {

using BindingCode = std::uint16_t;

enum Binding : BindingCode {
  NOTHING = 0,
  HOTVIEW = 1,
  TOGFOR = 2,
  TOGBACK = 3,
  TOGMIN = 4,
  TOGMAX = 5,
  TOGRES = 6,
  MINALL = 7,
  MAXALL = 8,
  RESALL = 9,
  LOCKUP = 10,
  SHUTDOWN = 11,
};

inline constexpr int kSessionSlots = 32;
inline constexpr int kToggleSlots = 32;
inline constexpr BindingCode kFirstSessionBinding = 12;
inline constexpr BindingCode kLastValidBinding = kFirstSessionBinding + kSessionSlots - 1;  // 43
inline constexpr int kFunctionCount = 12;

// Keywords of codes 0 to 11, as the configurator and the listings name them.
inline constexpr std::array<std::string_view, kFunctionCount> kFunctionKeywords = {
    "NOTHING", "HOTVIEW", "TOGFOR", "TOGBACK", "TOGMIN", "TOGMAX",
    "TOGRES",  "MINALL",  "MAXALL", "RESALL",  "LOCKUP", "SHUTDOWN"};

constexpr bool IsSessionBinding(BindingCode code) {
  return code >= kFirstSessionBinding && code <= kLastValidBinding;
}
constexpr int SessionSlotOf(BindingCode code) { return code - kFirstSessionBinding; }
constexpr BindingCode SessionBinding(int slot) {
  return static_cast<BindingCode>(kFirstSessionBinding + slot);
}

}  // namespace quarvel::engine
