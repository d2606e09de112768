#include "platform/system/modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/modules_testing.h"
#include "resources/qvres.h"

namespace quarvel::platform {

namespace {

using ResourceFunction = const unsigned char* (*)(std::uint32_t, std::uint32_t, std::uint32_t*);

struct LoadedModule {
  void* library = nullptr;
  ResourceFunction resource = nullptr;  // null for a module that holds no resources
};

struct ModuleTable {
  std::mutex mutex;
  std::vector<LoadedModule> slots;  // handle h is slot h - 1; a freed slot has library null
  std::optional<std::vector<std::string>> testFolders;
};

ModuleTable& Modules() {
  static auto* table = new ModuleTable;  // never destroyed: handles may be freed at exit
  return *table;
}

// "QVRES" -> "libqvres.so". Names that could reach outside the search folders are refused.
std::optional<std::string> LibraryFileName(const char* moduleName) {
  if (moduleName == nullptr || moduleName[0] == '\0') return std::nullopt;
  std::string file = "lib";
  for (const char* c = moduleName; *c != '\0'; ++c) {
    if (*c == '/' || *c == '\\' || *c == '.') return std::nullopt;
    file += (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c - 'A' + 'a') : *c;
  }
  return file + ".so";
}

std::string ProgramFolder() {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string program(path, static_cast<std::size_t>(length));
  const std::size_t slash = program.rfind('/');
  return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

void* OpenLibrary(const std::string& file, const std::optional<std::vector<std::string>>& test) {
  std::vector<std::string> folders;
  if (test) {
    folders = *test;
  } else {
    const std::string program = ProgramFolder();
    if (!program.empty()) folders.push_back(program + "/" QUARVEL_MODULE_DIR_FROM_BIN);
    // The build tree is searched only by programs that run from it: an installed program
    // never loads a module from a developer's build folder.
    const std::string buildTree = QUARVEL_BUILD_TREE "/";
    if (program.compare(0, buildTree.size(), buildTree) == 0) {
      folders.push_back(QUARVEL_BUILD_MODULE_DIR);
    }
  }
  for (const std::string& folder : folders) {
    if (folder.empty() || folder.front() != '/') continue;  // never relative to the current folder
    if (void* library = ::dlopen((folder + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL)) {
      return library;
    }
  }
  // A bare name makes the dynamic loader search the system library path.
  return test ? nullptr : ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void CopyCut(char* buffer, pm::ULONG bytes, const char* text) {
  if (buffer == nullptr || bytes == 0) return;
  const std::size_t length = std::min<std::size_t>(std::strlen(text), bytes - 1);
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
}

}  // namespace

pm::ULONG DosLoadModule(char* failName, pm::ULONG failNameBytes, const char* moduleName,
                        pm::HMODULE* module) {
  try {
    const std::optional<std::string> file = LibraryFileName(moduleName);
    ModuleTable& table = Modules();
    const std::lock_guard lock(table.mutex);
    void* library = (file && module != nullptr) ? OpenLibrary(*file, table.testFolders) : nullptr;
    if (library == nullptr) {
      CopyCut(failName, failNameBytes, moduleName == nullptr ? "" : moduleName);
      return ERROR_FILE_NOT_FOUND;
    }
    LoadedModule loaded{library,
                        reinterpret_cast<ResourceFunction>(::dlsym(library, QV_RESOURCE_SYMBOL))};
    auto freeSlot = std::find_if(table.slots.begin(), table.slots.end(),
                                 [](const LoadedModule& slot) { return slot.library == nullptr; });
    if (freeSlot == table.slots.end()) freeSlot = table.slots.insert(table.slots.end(), loaded);
    else *freeSlot = loaded;
    *module = static_cast<pm::HMODULE>(freeSlot - table.slots.begin() + 1);
    return NO_ERROR;
  } catch (...) {
    CopyCut(failName, failNameBytes, moduleName == nullptr ? "" : moduleName);
    return ERROR_FILE_NOT_FOUND;
  }
}

pm::ULONG DosFreeModule(pm::HMODULE module) {
  ModuleTable& table = Modules();
  const std::lock_guard lock(table.mutex);
  if (module == 0 || module > table.slots.size() || table.slots[module - 1].library == nullptr) {
    return ERROR_INVALID_HANDLE;
  }
  ::dlclose(table.slots[module - 1].library);
  table.slots[module - 1] = {};
  return NO_ERROR;
}

pm::ULONG DosQueryProcAddr(pm::HMODULE module, pm::ULONG ordinal, const char* name, void** address) {
  if (address == nullptr) return ERROR_PROC_NOT_FOUND;
  *address = nullptr;
  ModuleTable& table = Modules();
  const std::lock_guard lock(table.mutex);
  if (module == 0 || module > table.slots.size() || table.slots[module - 1].library == nullptr) {
    return ERROR_INVALID_HANDLE;
  }
  if (ordinal != 0 || name == nullptr) return ERROR_PROC_NOT_FOUND;
  *address = ::dlsym(table.slots[module - 1].library, name);
  return *address == nullptr ? ERROR_PROC_NOT_FOUND : NO_ERROR;
}

pm::LONG WinLoadString(pm::HAB /*hab*/, pm::HMODULE module, pm::ULONG id, pm::LONG bufferSize,
                       char* buffer) {
  if (buffer == nullptr || bufferSize <= 0) return 0;
  buffer[0] = '\0';
  ResourceFunction resource = nullptr;
  {
    ModuleTable& table = Modules();
    const std::lock_guard lock(table.mutex);
    if (module == 0 || module > table.slots.size()) return 0;
    resource = table.slots[module - 1].resource;
  }
  if (resource == nullptr) return 0;
  std::uint32_t size = 0;
  const unsigned char* text = resource(QVRT_STRING, id, &size);
  if (text == nullptr) return 0;

  std::size_t length = std::min<std::size_t>(size, static_cast<std::size_t>(bufferSize) - 1);
  // Never end inside a character: back off while the first byte left out continues one.
  while (length > 0 && length < size && (text[length] & 0xC0) == 0x80) --length;
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return static_cast<pm::LONG>(length);
}

const unsigned char* DosGetResource(pm::HMODULE module, pm::ULONG type, pm::ULONG id,
                                    pm::ULONG* size) {
  if (size != nullptr) *size = 0;
  ResourceFunction resource = nullptr;
  {
    ModuleTable& table = Modules();
    const std::lock_guard lock(table.mutex);
    if (module == 0 || module > table.slots.size()) return nullptr;
    resource = table.slots[module - 1].resource;
  }
  if (resource == nullptr) return nullptr;
  std::uint32_t found = 0;
  const unsigned char* bytes = resource(type, id, &found);
  if (bytes != nullptr && size != nullptr) *size = found;
  return bytes;
}

namespace testing {

void SetModuleSearchFolders(const std::vector<std::string>& folders) {
  ModuleTable& table = Modules();
  const std::lock_guard lock(table.mutex);
  table.testFolders = folders;
}

void ResetModuleSearchFolders() {
  ModuleTable& table = Modules();
  const std::lock_guard lock(table.mutex);
  table.testFolders.reset();
}

}  // namespace testing

}  // namespace quarvel::platform
