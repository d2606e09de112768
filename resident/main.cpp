// quarvel: the resident hot-key program.
#include "resident/autostart.h"
#include "resident/program_entry.h"
#include "resident/session_backend.h"
#include "resident/startup_letters.h"

int main(int argc, char** argv) {
  // Started by the session for a user who never set up keys: nothing to do or to say.
  if (quarvel::resident::HasLongOption(argc, argv, quarvel::resident::kAutostartOption) &&
      !quarvel::resident::HaveDefinitions()) {
    return 0;
  }
  const auto hook = quarvel::resident::MakeSessionHookInstaller();
  return quarvel::resident::RunQuarvel(argc, argv, *hook);
}
