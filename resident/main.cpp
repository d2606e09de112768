// quarvel: the resident hot-key program.
#include "resident/program_entry.h"
#include "resident/session_backend.h"

int main(int argc, char** argv) {
  const auto hook = quarvel::resident::MakeSessionHookInstaller();
  return quarvel::resident::RunQuarvel(argc, argv, *hook);
}
