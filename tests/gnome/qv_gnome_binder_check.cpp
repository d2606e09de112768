// Stands in for the binding-sync capture over the GNOME binder: binds and unbinds what it
// is told, one command per line on standard input, and reports the binder's events as they
// come. Key codes are hex (scan code << 8 | Alt 1, Ctrl 2, Shift 4).
//
//   bind INDEX CODE     -> "bind <result>"     (done, taken, unnamed, deferred, failed)
//   unbind INDEX CODE   -> "unbind <result>"
//   taken INDEX CODE    -> "taken <holder>"    (empty when free)
//   plan INDEX WINDOW   -> "plan"              (only that key's press switches, to WINDOW)
//   accel CODE          -> "accel <accelerator>"
// events: "pressed INDEX", "lost", "ready", "gone"
// On the end of its input it releases what it holds, as the capture does, and stops.
#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop/gnome/gnome_desktop.h"
#include "platform/input/gnome/accelerator.h"
#include "platform/input/gnome/gnome_binder.h"
#include "platform/input/key_capture.h"

using namespace quarvel::platform;

namespace {

std::mutex outputMutex;

void Say(const std::string& line) {
  const std::lock_guard lock(outputMutex);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

const char* ResultName(input::ChangeResult result) {
  switch (result) {
    case input::ChangeResult::Done: return "done";
    case input::ChangeResult::Taken: return "taken";
    case input::ChangeResult::Unnamed: return "unnamed";
    case input::ChangeResult::Deferred: return "deferred";
    case input::ChangeResult::Failed: return "failed";
  }
  return "?";
}

class PrintingEvents final : public input::BinderEvents {
 public:
  void Pressed(int keyIndex) override { Say("pressed " + std::to_string(keyIndex)); }
  void Lost() override { Say("lost"); }
  void Ready() override { Say("ready"); }
  void Gone() override { Say("gone"); }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::string error;
  std::unique_ptr<gnome::GnomeDesktop> desktop = gnome::GnomeDesktop::Open(&error);
  if (desktop == nullptr) {
    std::fprintf(stderr, "qv_gnome_binder_check: %s\n", error.c_str());
    return 1;
  }
  input::GnomeBinder binder(desktop->Client());
  PrintingEvents events;
  if (!binder.Start(events, &error)) {
    std::fprintf(stderr, "qv_gnome_binder_check: %s\n", error.c_str());
    return 1;
  }
  Say("started");
  std::map<int, std::uint16_t> bound;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    input::CaptureKey key;
    unsigned code = 0;
    in >> command;
    if (command != "accel") in >> key.index;
    in >> std::hex >> code;
    if (command == "plan") {
      std::vector<std::uint32_t> targets(input::kBindableKeys, 0);
      if (key.index >= 0 && key.index < input::kBindableKeys) {
        targets[static_cast<std::size_t>(key.index)] = code;
      }
      binder.PlanSwitches(targets);
      Say("plan");
      continue;
    }
    key.code = static_cast<std::uint16_t>(code);
    if (command == "bind" || command == "unbind") {
      const input::ChordChange change{key, command == "bind"};
      input::ChangeResult result = input::ChangeResult::Failed;
      binder.Apply({&change, 1}, {&result, 1});
      if (result == input::ChangeResult::Done) {
        if (change.bind) {
          bound[key.index] = key.code;
        } else {
          bound.erase(key.index);
        }
      }
      Say(command + " " + ResultName(result));
    } else if (command == "taken") {
      Say("taken " + binder.TakenBy(key));
    } else if (command == "accel") {
      Say("accel " + input::GnomeAccelerator(key.code));
    } else {
      Say("unknown");
    }
  }
  for (const auto& [index, keyCode] : bound) {
    const input::ChordChange change{{index, keyCode}, false};
    input::ChangeResult result = input::ChangeResult::Failed;
    binder.Apply({&change, 1}, {&result, 1});
  }
  binder.Stop();
  return 0;
}
