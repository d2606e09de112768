// quarvel: the resident hot-key program.
#include "resident/hook_installer.h"
#include "resident/program_entry.h"

int main(int argc, char** argv) {
  const auto hook = quarvel::resident::MakeX11HookInstaller();
  return quarvel::resident::RunQuarvel(argc, argv, *hook);
}
