// Stands in for the binding-sync capture over the KGlobalAccel binder: one command per line
// on standard input, one answer per line on standard output; the binder's events are
// written as they come.
//
//   bind INDEX CODE     -> "result <Done|Taken|Unnamed|Deferred|Failed>"
//   unbind INDEX CODE   -> "result ..."
//   taken INDEX CODE    -> "taken <who holds the chord, or nothing>"
//   name INDEX CODE     -> "name <the chord as KDE shows it>"
//   stop                -> "stopped"  (unregisters everything)
// Events: "pressed INDEX", "lost", "ready", "gone". CODE is the key code in hex (scan code
// << 8 | Alt 1, Ctrl 2, Shift 4); INDEX a key index in decimal.
#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/input/kde/kglobalaccel_binder.h"

using namespace quarvel::platform::input;

namespace {

std::mutex outputMutex;

void Say(const std::string& line) {
  std::lock_guard<std::mutex> guard(outputMutex);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

class PrintingEvents final : public BinderEvents {
 public:
  void Pressed(int keyIndex) override { Say("pressed " + std::to_string(keyIndex)); }
  void Lost() override { Say("lost"); }
  void Ready() override { Say("ready"); }
  void Gone() override { Say("gone"); }
};

const char* NameOf(ChangeResult result) {
  switch (result) {
    case ChangeResult::Done: return "Done";
    case ChangeResult::Taken: return "Taken";
    case ChangeResult::Unnamed: return "Unnamed";
    case ChangeResult::Deferred: return "Deferred";
    case ChangeResult::Failed: return "Failed";
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);  // for Qt D-Bus
  PrintingEvents events;
  KGlobalAccelBinder binder;
  std::string error;
  if (!binder.Start(events, &error)) {
    std::fprintf(stderr, "qv_kde_binder_driver: %s\n", error.c_str());
    return 1;
  }
  Say("ready to bind");
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    CaptureKey key;
    words >> command >> std::dec >> key.index >> std::hex >> key.code;
    if (command == "bind" || command == "unbind") {
      const ChordChange change{key, command == "bind"};
      ChangeResult result = ChangeResult::Failed;
      binder.Apply({&change, 1}, {&result, 1});
      Say(std::string("result ") + NameOf(result));
    } else if (command == "taken") {
      Say("taken " + binder.TakenBy(key));
    } else if (command == "name") {
      Say("name " + binder.ChordName(key));
    } else if (command == "stop") {
      binder.Stop();
      Say("stopped");
    } else {
      Say("unknown");
    }
  }
  return 0;
}
