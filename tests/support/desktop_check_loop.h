// The command loop of the desktop check programs: drives a Desktop directly, one command
// per line on standard input, one answer per line on standard output, so that a test can
// change the desktop between two calls. The same commands serve every back end:
//
//   list             -> "entry <hwnd> <visibility> <jump> <fl> <title in hex>"..., "end"
//   all              -> the same, from the whole-list read instead of the 256-entry block
//   count            -> "count <n>"          (the entries of the whole list)
//   pos HWND         -> "pos <ok> <fl>"
//   show HWND        -> "show <ok>"
//   post HWND CMD    -> "post <ok>"          (WM_SYSCOMMAND with CMD, hex)
//   switch HWND      -> "switch <ok>"
//   active           -> "active <hwnd>"
//   press            -> "press"              (a new key press: nothing fetched before is reused)
// Numbers are hex. A back end's own commands, with the two numbers that may follow them,
// go to `extra`, which answers true when it knew the command.
#pragma once

#include <cstdio>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/pm/messages.h"

namespace quarvel::testing {

using ExtraCheckCommand =
    std::function<bool(const std::string& command, pm::ULONG first, pm::ULONG second)>;

inline int RunDesktopCheck(platform::Desktop& desktop, const std::function<void()>& press,
                           const ExtraCheckCommand& extra = {}) {
  static pm::SWBLOCK block;
  std::vector<pm::SWENTRY> whole;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    pm::ULONG hwnd = 0;
    pm::ULONG argument = 0;
    in >> command >> std::hex >> hwnd >> argument;
    if (command == "list" || command == "all") {
      if (command == "list") {
        const pm::ULONG count = desktop.QuerySwitchList(nullptr, 0);
        desktop.QuerySwitchList(&block, pm::SwitchBlockBytes(count));
        whole.assign(block.aswentry, block.aswentry + block.cswentry);
      } else {
        desktop.ReadSwitchList(whole);
      }
      for (const pm::SWENTRY& listed : whole) {
        const pm::SWCNTRL& entry = listed.swctl;
        pm::SWP swp{};
        desktop.QueryWindowPos(entry.hwnd, &swp);
        std::printf("entry %x %x %x %x ", entry.hwnd, entry.uchVisibility, entry.fbJump, swp.fl);
        for (const char* c = entry.szSwtitle; *c != '\0'; ++c) {
          std::printf("%02x", static_cast<unsigned char>(*c));
        }
        std::printf("\n");
      }
      std::printf("end\n");
    } else if (command == "count") {
      std::printf("count %x\n", desktop.QuerySwitchList(nullptr, 0));
    } else if (command == "pos") {
      pm::SWP swp{};
      const bool ok = desktop.QueryWindowPos(hwnd, &swp);
      std::printf("pos %d %x\n", ok ? 1 : 0, swp.fl);
    } else if (command == "show") {
      std::printf("show %d\n", desktop.SetWindowPos(hwnd, pm::HWND_TOP, 0, 0, 0, 0, pm::SWP_SHOW));
    } else if (command == "post") {
      std::printf("post %d\n", desktop.PostMsg(hwnd, pm::WM_SYSCOMMAND, argument, 0));
    } else if (command == "switch") {
      std::printf("switch %d\n", desktop.SwitchToProgram(hwnd));
    } else if (command == "active") {
      std::printf("active %x\n", desktop.QueryActiveWindow());
    } else if (command == "press") {
      press();
      std::printf("press\n");
    } else if (!extra || !extra(command, hwnd, argument)) {
      std::printf("unknown\n");
    }
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace quarvel::testing
