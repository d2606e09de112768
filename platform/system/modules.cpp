#include "platform/system/modules.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/elf_check.h"
#include "platform/system/modules_testing.h"
#include "resources/qvres.h"

namespace quarvel::platform {

namespace {

using ResourceFunction = const unsigned char* (*)(std::uint32_t, std::uint32_t, std::uint32_t*);

struct LoadedModule {
  void* library = nullptr;
  ResourceFunction resource = nullptr;  // null for a module that holds no resources
  std::uintptr_t base = 0;              // the load address
  std::vector<MappedRange> ranges;      // what is mapped from the file, from `base`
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

// Modules that come from elsewhere and carry no seal; every other module is built by
// this system and sealed.
bool Foreign(const std::string& file) { return file == "libemubridge.so"; }

// Opens `path` when the file checks out; a damaged file is refused before the dynamic
// loader maps any of it.
void* OpenChecked(const std::string& path, const std::string& file, CheckedModule* checked) {
  if (::access(path.c_str(), F_OK) != 0) return nullptr;
  std::string problem;
  if (!CheckSharedLibraryFile(path, !Foreign(file), checked, &problem)) {
    std::fprintf(stderr, "module refused: %s\n", problem.c_str());
    return nullptr;
  }
  return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The file DosLoadModule opens for the library file name `file`: the first one found in
// the search folders; empty when there is none.
std::string FindLibrary(const std::string& file, const std::optional<std::vector<std::string>>& test) {
  std::vector<std::string> folders;
  if (test) {
    folders = *test;
  } else {
    // The build tree has the installed layout, so this one folder serves programs that run
    // from it as well; no path of the build is compiled in.
    const std::string program = ProgramFolder();
    if (!program.empty()) folders.push_back(program + "/" QUARVEL_MODULE_DIR_FROM_BIN);
    // Then the system library path, by the folders the dynamic loader itself would search
    // for a bare name (LD_LIBRARY_PATH first), so that the file found can be checked first.
    if (const char* extra = std::getenv("LD_LIBRARY_PATH")) {  // NOLINT(concurrency-mt-unsafe)
      std::string list = extra;
      for (std::size_t start = 0; start <= list.size();) {
        const std::size_t colon = std::min(list.find(':', start), list.size());
        folders.push_back(list.substr(start, colon - start));
        start = colon + 1;
      }
    }
    for (const char* folder : {"/usr/local/lib", "/usr/lib/" QUARVEL_MULTIARCH, "/usr/lib",
                               "/lib/" QUARVEL_MULTIARCH, "/lib"}) {
      folders.emplace_back(folder);
    }
  }
  for (const std::string& folder : folders) {
    if (folder.empty() || folder.front() != '/') continue;  // never relative to the current folder
    const std::string path = folder + "/" + file;
    // The first file found is the module: a damaged one is not passed over for another.
    if (::access(path.c_str(), F_OK) == 0) return path;
  }
  return {};
}

void* OpenLibrary(const std::string& file, const std::optional<std::vector<std::string>>& test,
                  CheckedModule* checked) {
  const std::string path = FindLibrary(file, test);
  return path.empty() ? nullptr : OpenChecked(path, file, checked);
}

// Whether [bytes, bytes + count) lies in what the module maps from its file.
bool InsideModule(const LoadedModule& module, const unsigned char* bytes, std::uint64_t count) {
  const auto address = reinterpret_cast<std::uintptr_t>(bytes);
  if (address < module.base) return false;
  const std::uint64_t offset = address - module.base;
  for (const MappedRange& range : module.ranges) {
    if (offset >= range.address && offset - range.address <= range.size &&
        count <= range.size - (offset - range.address)) {
      return true;
    }
  }
  return false;
}

// A resource as the module answers it, when it lies inside the module and ends in its NUL.
const unsigned char* CheckedResource(const LoadedModule& module, pm::ULONG type, pm::ULONG id,
                                     std::uint32_t* size) {
  *size = 0;
  if (module.resource == nullptr) return nullptr;
  std::uint32_t found = 0;
  const unsigned char* bytes = module.resource(type, id, &found);
  if (bytes == nullptr || !InsideModule(module, bytes, std::uint64_t{found} + 1) ||
      bytes[found] != '\0') {
    return nullptr;
  }
  *size = found;
  return bytes;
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
    CheckedModule checked;
    void* library =
        (file && module != nullptr) ? OpenLibrary(*file, table.testFolders, &checked) : nullptr;
    if (library == nullptr) {
      CopyCut(failName, failNameBytes, moduleName == nullptr ? "" : moduleName);
      return ERROR_FILE_NOT_FOUND;
    }
    LoadedModule loaded{library,
                        reinterpret_cast<ResourceFunction>(::dlsym(library, QV_RESOURCE_SYMBOL)),
                        0, std::move(checked.ranges)};
    link_map* map = nullptr;
    if (::dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr) loaded.base = map->l_addr;
    // The resource function must lie in the module's own code.
    const auto* function = reinterpret_cast<const unsigned char*>(loaded.resource);
    if (loaded.resource != nullptr &&
        !InsideModule(loaded, function, 1)) {
      loaded.resource = nullptr;
    }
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

std::string FindModuleFile(const char* moduleName) {
  try {
    const std::optional<std::string> file = LibraryFileName(moduleName);
    if (!file) return {};
    std::string path;
    {
      ModuleTable& table = Modules();
      const std::lock_guard lock(table.mutex);
      path = FindLibrary(*file, table.testFolders);
    }
    if (path.empty()) return {};
    std::string problem;
    CheckedModule checked;
    if (!CheckSharedLibraryFile(path, !Foreign(*file), &checked, &problem)) {
      std::fprintf(stderr, "module refused: %s\n", problem.c_str());
      return {};
    }
    return path;
  } catch (...) {
    return {};
  }
}

std::string FindHelperProgram(const char* name) {
  try {
    if (name == nullptr || std::strchr(name, '/') != nullptr) return {};
    // The module folder beside the program, as for the modules: the build tree has the
    // installed layout, so this serves programs that run from it as well.
    const std::string program = ProgramFolder();
    if (program.empty()) return {};
    const std::string path = program + "/" QUARVEL_MODULE_DIR_FROM_BIN "/" + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  } catch (...) {
  }
  return {};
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
  std::uint32_t size = 0;
  const unsigned char* text = nullptr;
  {
    ModuleTable& table = Modules();
    const std::lock_guard lock(table.mutex);
    if (module == 0 || module > table.slots.size()) return 0;
    text = CheckedResource(table.slots[module - 1], QVRT_STRING, id, &size);
  }
  if (text == nullptr) return 0;

  std::size_t length = std::min<std::size_t>(size, static_cast<std::size_t>(bufferSize) - 1);
  // Never end inside a character: back off while the first byte left out continues one.
  while (length > 0 && length < size && (text[length] & 0xC0) == 0x80) --length;
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return static_cast<pm::LONG>(length);
}

std::string FillFirst(std::string text, const std::string& mark, const std::string& value) {
  if (const std::size_t at = text.find(mark); at != std::string::npos)
    text.replace(at, mark.size(), value);
  return text;
}

std::string FillNumbered(std::string_view text, std::span<const std::string> values) {
  std::string filled;
  filled.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const bool mark = text[at] == '%' && at + 1 < text.size() && text[at + 1] >= '1' &&
                      text[at + 1] <= '9' &&
                      static_cast<std::size_t>(text[at + 1] - '1') < values.size();
    if (mark) {
      filled += values[static_cast<std::size_t>(text[at + 1] - '1')];
      ++at;
    } else {
      filled += text[at];
    }
  }
  return filled;
}

const unsigned char* DosGetResource(pm::HMODULE module, pm::ULONG type, pm::ULONG id,
                                    pm::ULONG* size) {
  if (size != nullptr) *size = 0;
  std::uint32_t found = 0;
  const unsigned char* bytes = nullptr;
  {
    ModuleTable& table = Modules();
    const std::lock_guard lock(table.mutex);
    if (module == 0 || module > table.slots.size()) return nullptr;
    bytes = CheckedResource(table.slots[module - 1], type, id, &found);
  }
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
