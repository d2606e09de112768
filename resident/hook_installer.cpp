#include "resident/hook_installer.h"

#include <dlfcn.h>

namespace quarvel::resident {

pm::HMODULE QueryHookModule() {
  void* library = ::dlopen("libqvhook.so", RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr) return 0;
  ::dlclose(library);  // only drops the reference just taken
  return 1;
}

}  // namespace quarvel::resident
