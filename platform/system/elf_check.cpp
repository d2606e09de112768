/*
 * Decides whether a shared library file is intact by reading it into memory and checking its
 * tables there, so nothing is mapped or run. CheckSharedLibraryFile loads the bytes and gives them
 * to a Checker, whose steps build on each other: the file header bounds the program headers, these
 * yield the loadable segments, and the segments translate the addresses in the dynamic section
 * into file offsets. The seal is looked up and compared last. The first failed step ends the check
 * with its reason.
 */
#include "platform/system/elf_check.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "platform/system/module_seal.h"

// The program's own ELF header, placed by the linker: the module must be of the same kind.
extern "C" const ElfW(Ehdr) __ehdr_start;  // NOLINT(bugprone-reserved-identifier)

namespace quarvel::platform {

namespace {

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Dyn = ElfW(Dyn);

// 256 MiB, checked before the buffer is allocated, because the whole file is held in memory.
constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;
constexpr unsigned kMaxProgramHeaders = 256;

std::optional<std::vector<unsigned char>> ReadWholeFile(const std::string& path,
                                                        std::string* problem) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *problem = "cannot open it: " + std::string(std::strerror(errno));
    return std::nullopt;
  }
  struct stat info {};
  std::vector<unsigned char> bytes;
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
            static_cast<std::uint64_t>(info.st_size) <= kMaxFileBytes;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
      const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      // Zero bytes before the expected size means the file shrank after fstat, so it counts as a
      // failure; without this the loop would never end.
      ok = got > 0;
      if (ok) done += static_cast<std::size_t>(got);
    }
  }
  ::close(fd);
  if (!ok) {
    *problem = "it is not a readable regular file of a sensible size";
    return std::nullopt;
  }
  return bytes;
}

// [offset, offset + size) inside [0, limit), without overflow.
bool Within(std::uint64_t offset, std::uint64_t size, std::uint64_t limit) {
  // The subtraction cannot wrap because the first test comes first. With limit 100, offset 90 and
  // size 20, 20 <= 10 fails; adding offset and size instead could wrap past zero for huge values
  // and pass.
  return offset <= limit && size <= limit - offset;
}

// Keeps references to the caller's bytes and problem text, so both must outlive it. Each step
// relies on the members filled by the one before and is meant to run once.
class Checker {
 public:
  Checker(const std::vector<unsigned char>& bytes, std::string* problem)
      : bytes_(bytes), problem_(problem) {}

  bool Run(bool requireSeal, CheckedModule* checked) {
    // The order matters: Segments reads the program headers that Header has bounded, and Dynamic
    // needs the segments collected by Segments.
    if (!Header() || !Segments() || !Dynamic()) return false;
    const std::optional<std::uint64_t> seal = FindSeal();
    if (!seal && requireSeal) return Fail("it carries no seal");
    // A seal that is present must match even when none is required.
    if (seal && !SealMatches(*seal)) return Fail("its content does not match its seal");
    checked->ranges.clear();
    for (const Phdr& load : loads_) {
      checked->ranges.push_back({load.p_vaddr, load.p_filesz, (load.p_flags & PF_X) != 0});
    }
    checked->sealed = seal.has_value();
    return true;
  }

 private:
  bool Fail(const char* why) {
    *problem_ = why;
    return false;
  }

  template <typename T>
  T At(std::uint64_t offset) const {
    // Copying avoids a misaligned read, since offsets come from the file. Nothing is
    // bounds-checked here: callers must have shown that the whole T lies inside the bytes.
    T value;
    std::memcpy(&value, bytes_.data() + offset, sizeof value);
    return value;
  }

  bool Header() {
    if (bytes_.size() < sizeof(Ehdr)) return Fail("it is shorter than an ELF header");
    header_ = At<Ehdr>(0);
    if (std::memcmp(header_.e_ident, ELFMAG, SELFMAG) != 0) return Fail("it is not an ELF file");
    // The running program serves as the reference, so no machine type needs to be named here.
    if (header_.e_ident[EI_CLASS] != __ehdr_start.e_ident[EI_CLASS] ||
        header_.e_ident[EI_DATA] != __ehdr_start.e_ident[EI_DATA] ||
        header_.e_machine != __ehdr_start.e_machine) {
      return Fail("it is built for another kind of machine");
    }
    if (header_.e_ident[EI_VERSION] != EV_CURRENT || header_.e_version != EV_CURRENT ||
        header_.e_type != ET_DYN || header_.e_ehsize != sizeof(Ehdr) ||
        header_.e_phentsize != sizeof(Phdr) || header_.e_phnum == 0 ||
        header_.e_phnum > kMaxProgramHeaders ||
        !Within(header_.e_phoff, std::uint64_t{header_.e_phnum} * sizeof(Phdr), bytes_.size())) {
      return Fail("its ELF header is damaged");
    }
    return true;
  }

  bool Segments() {
    // End in memory of the previous loadable segment. Requiring each start to be at or above it
    // keeps the segments ascending and free of overlap, which also makes an address belong to at
    // most one of them.
    std::uint64_t end = 0;
    for (unsigned i = 0; i < header_.e_phnum; ++i) {
      const Phdr segment = At<Phdr>(header_.e_phoff + i * sizeof(Phdr));
      if (segment.p_type == PT_DYNAMIC) dynamics_.push_back(segment);
      if (segment.p_type == PT_NOTE) notes_.push_back(segment);
      if (segment.p_type != PT_LOAD) continue;
      const std::uint64_t align = segment.p_align;
      if (!Within(segment.p_offset, segment.p_filesz, bytes_.size())) {
        return Fail("a loadable segment reaches past the end of the file");
      }
      // The loader maps whole pages, so file offset and address must leave the same remainder:
      // with alignment 0x1000, offset 0x2e10 fits address 0x3e10, both leaving 0xe10. The limits
      // of 2^32 on size and 2^40 on address keep the sum below from overflowing.
      if (segment.p_filesz > segment.p_memsz || segment.p_memsz > (std::uint64_t{1} << 32) ||
          (align > 1 && ((align & (align - 1)) != 0 ||
                         segment.p_offset % align != segment.p_vaddr % align)) ||
          segment.p_vaddr < end || segment.p_vaddr > (std::uint64_t{1} << 40)) {
        return Fail("its loadable segments are damaged");
      }
      end = segment.p_vaddr + segment.p_memsz;
      loads_.push_back(segment);
    }
    if (loads_.empty()) return Fail("it has no loadable segment");
    if (dynamics_.size() != 1) return Fail("it has no single dynamic section");
    return true;
  }

  // The file offset of [address, address + size) when it lies in the file-backed part of
  // one loadable segment.
  std::optional<std::uint64_t> FileOffset(std::uint64_t address, std::uint64_t size) const {
    // For a segment at address 0x3000, file offset 0x2000 and file size 0x500, address 0x3100 with
    // size 0x10 gives 0x2100. Size 0x500 from there would run into the zero-filled part or beyond,
    // and gives no offset.
    for (const Phdr& load : loads_) {
      if (address >= load.p_vaddr && Within(address - load.p_vaddr, size, load.p_filesz)) {
        return load.p_offset + (address - load.p_vaddr);
      }
    }
    return std::nullopt;
  }

  bool Dynamic() {
    const Phdr& dynamic = dynamics_.front();
    const std::optional<std::uint64_t> start = FileOffset(dynamic.p_vaddr, dynamic.p_filesz);
    // The section is found by address once loaded but by offset in the file; both must lead to the
    // same bytes, or the entries checked here would not be those the loader uses.
    if (!start || *start != dynamic.p_offset || dynamic.p_filesz < sizeof(Dyn)) {
      return Fail("its dynamic section lies outside its loadable segments");
    }
    // Tables given by an address entry and a size entry, which may come in either order, so they
    // are paired up only after the loop. The string table must stay first: sized[0] is used for it
    // below.
    struct Sized {
      std::int64_t addressTag, sizeTag;
      std::uint64_t address = 0, size = 0;
      bool hasAddress = false, hasSize = false;
    } sized[] = {{DT_STRTAB, DT_STRSZ},       {DT_RELA, DT_RELASZ},
                 {DT_REL, DT_RELSZ},          {DT_JMPREL, DT_PLTRELSZ},
                 {DT_INIT_ARRAY, DT_INIT_ARRAYSZ}, {DT_FINI_ARRAY, DT_FINI_ARRAYSZ}};
    std::vector<std::uint64_t> names;  // string table offsets
    std::vector<std::uint64_t> addresses;
    bool ended = false, symbols = false, hash = false;
    for (std::uint64_t at = *start; at + sizeof(Dyn) <= *start + dynamic.p_filesz; at += sizeof(Dyn)) {
      const Dyn entry = At<Dyn>(at);
      if (entry.d_tag == DT_NULL) {
        ended = true;
        break;
      }
      const std::uint64_t value = entry.d_un.d_val;
      for (Sized& s : sized) {
        if (entry.d_tag == s.addressTag) s.address = value, s.hasAddress = true;
        if (entry.d_tag == s.sizeTag) s.size = value, s.hasSize = true;
      }
      switch (entry.d_tag) {
        case DT_NEEDED: case DT_SONAME: case DT_RPATH: case DT_RUNPATH:
          names.push_back(value);
          break;
        case DT_SYMTAB:
          symbols = true;
          addresses.push_back(value);
          break;
        case DT_HASH: case DT_GNU_HASH:
          hash = true;
          addresses.push_back(value);
          break;
        case DT_INIT: case DT_FINI: case DT_VERSYM: case DT_VERDEF: case DT_VERNEED:
        case DT_PLTGOT:
          addresses.push_back(value);
          break;
        default:
          break;
      }
    }
    // Without a DT_NULL inside the section, a reader that stops only at that entry would run past
    // its end.
    if (!ended || !symbols || !hash || !sized[0].hasAddress || !sized[0].hasSize) {
      return Fail("its dynamic section is damaged");
    }
    for (const Sized& s : sized) {
      if (s.hasAddress != s.hasSize || (s.hasAddress && !FileOffset(s.address, s.size))) {
        return Fail("its dynamic section points outside the file");
      }
    }
    for (std::uint64_t address : addresses) {
      // These entries carry no size of their own here, so only their first byte is checked.
      if (!FileOffset(address, 1)) return Fail("its dynamic section points outside the file");
    }
    const std::uint64_t strings = *FileOffset(sized[0].address, sized[0].size);
    const std::uint64_t stringBytes = sized[0].size;
    // With a NUL as the last byte, a name starting anywhere inside the table also ends inside it,
    // so checking the start offsets below is enough.
    if (stringBytes == 0 || bytes_[strings + stringBytes - 1] != '\0') {
      return Fail("its string table is damaged");
    }
    for (std::uint64_t name : names) {
      if (name >= stringBytes) return Fail("its string table is damaged");
    }
    return true;
  }

  // The digest the seal note holds, and where it lies, when the file carries one.
  std::optional<std::uint64_t> FindSeal() {
    for (const Phdr& note : notes_) {
      if (!Within(note.p_offset, note.p_filesz, bytes_.size())) continue;
      std::uint64_t at = note.p_offset;
      const std::uint64_t end = note.p_offset + note.p_filesz;
      // Each note has a 12-byte header of three 32-bit numbers. `at` never passes `end`, because a
      // note reaching beyond it stops the loop, so the subtraction cannot wrap.
      while (end - at >= 12) {
        const auto nameSize = At<std::uint32_t>(at);
        const auto descSize = At<std::uint32_t>(at + 4);
        const auto type = At<std::uint32_t>(at + 8);
        const std::uint64_t name = at + 12;
        // Name and descriptor are padded to multiples of four: 5 bytes take 8, and 8 stay 8.
        // Widening to 64 bits first keeps a huge size from wrapping to a small one.
        const std::uint64_t desc = name + ((std::uint64_t{nameSize} + 3) & ~std::uint64_t{3});
        const std::uint64_t next = desc + ((std::uint64_t{descSize} + 3) & ~std::uint64_t{3});
        if (next > end) break;
        if (type == kSealNoteType && nameSize == sizeof kSealNoteName && descSize == 8 &&
            std::memcmp(bytes_.data() + name, kSealNoteName, sizeof kSealNoteName) == 0) {
          sealAt_ = desc;
          std::uint64_t digest = 0;
          // The digest is stored lowest byte first, so reading from byte 7 down rebuilds it on any
          // byte order: 01 02 followed by zeros gives 0x0201.
          for (int i = 7; i >= 0; --i) digest = (digest << 8) | bytes_[desc + static_cast<unsigned>(i)];
          return digest;
        }
        at = next;
      }
    }
    return std::nullopt;
  }

  // The digest over the whole file, the seal itself taken as zero: any damage, also to
  // parts the loader does not map, shows.
  bool SealMatches(std::uint64_t expected) const {
    // Needs sealAt_ from a successful FindSeal, which also guarantees that eight bytes follow it.
    // The digest is chained over the bytes before the seal, eight zeros in its place, and the
    // bytes after, because it cannot cover its own value.
    std::uint64_t digest = SealDigest(kSealDigestStart, bytes_.data(), sealAt_);
    const unsigned char zeros[8] = {};
    digest = SealDigest(digest, zeros, sizeof zeros);
    digest = SealDigest(digest, bytes_.data() + sealAt_ + 8, bytes_.size() - sealAt_ - 8);
    return digest == expected;
  }

  const std::vector<unsigned char>& bytes_;
  std::string* problem_;
  Ehdr header_{};
  std::vector<Phdr> loads_, dynamics_, notes_;
  std::uint64_t sealAt_ = 0;
};

}  // namespace

bool CheckSharedLibraryFile(const std::string& path, bool requireSeal, CheckedModule* checked,
                            std::string* problem) {
  // Working on local results lets callers pass null for either output, and leaves `checked`
  // untouched on failure and `problem` untouched on success.
  std::string why;
  std::optional<std::vector<unsigned char>> bytes = ReadWholeFile(path, &why);
  CheckedModule result;
  const bool ok = bytes && Checker(*bytes, &why).Run(requireSeal, &result);
  if (!ok && problem != nullptr) *problem = path + ": " + why;
  if (ok && checked != nullptr) *checked = std::move(result);
  return ok;
}

}  // namespace quarvel::platform
