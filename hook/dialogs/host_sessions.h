// Host sessions of a terminal emulator, asked through its bridge (emubridge.h), as names
// for the toggle ring: the names offered in the ring-name field, and the ring an empty one
// is filled with.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "hook/dialogs/emubridge.h"
#include "hook/engine/definition_set.h"

namespace quarvel::dialogs::host {

using HostRecords = std::vector<EmuSessionRecord>;

// The emulator bridge as these steps call it.
class HostBridge {
 public:
  virtual ~HostBridge() = default;
  // EMUCALL(function, data, length, rc) with the `size` bytes at `data` as its data. False
  // when the bridge failed (it crashed, hung, or wrote outside its data): nothing it
  // answered counts, and every later call fails too.
  virtual bool Call(std::uint16_t function, std::uint8_t* data, std::uint16_t size,
                    std::uint16_t& length, std::uint16_t& rc) = 0;
};

// Reads the panel title into `work` (at least 32 bytes); false when there is none.
using PanelTitleReader = std::function<bool(char* work)>;

// The most records one query can carry: its length word counts bytes in 16 bits.
inline constexpr std::uint16_t kMostHostRecords = 0xFFFF / sizeof(EmuSessionRecord);

// The number of sessions the emulator reports (at most kMostHostRecords); 0 without a
// bridge (null) or when the query fails.
std::uint16_t CountSessions(HostBridge* bridge);

// Asks the emulator for `count` records into `records` (resized, zero-filled first, so a
// bridge that fills fewer leaves records that do not qualify). False when the buffer
// cannot be had or the bridge failed; `records` is then empty.
bool QueryRecords(HostBridge* bridge, std::uint16_t count, HostRecords& records);

// A host session with a presentation space.
bool Qualifies(const EmuSessionRecord& record);

// Forms the record's session name in `work` (at least 13 bytes): the long name, trimmed
// and upper-cased, then " - " and the short name ("PAYROLL - A"). The record's type byte
// becomes 0 on the way, as the name is formed inside the record.
void FormHostSessionName(EmuSessionRecord& record, char* work);

// The names to offer for the toggle ring, in record order: each qualifying record's
// session name, then the panel title when one is stored. Nothing for a count of 0, nor
// when the bridge failed.
std::vector<std::string> NameOffers(HostBridge* bridge, std::uint16_t count,
                                    HostRecords& records, const PanelTitleReader& panelTitle);

// Fills an empty toggle ring (entry 0 empty) from fresh records: each qualifying session
// that can be connected gives its session name, one that cannot gives the panel title
// (or nothing without one); the entries after the last one filled become empty. A ring
// whose entry 0 is set, or a count of 0, is left alone, and so is the ring when the bridge
// fails on the way. Returns whether it seeded.
bool SeedRing(HostBridge* bridge, std::uint16_t count, HostRecords& records,
              std::array<engine::NameField, engine::kToggleSlots>& togname,
              const PanelTitleReader& panelTitle);

}  // namespace quarvel::dialogs::host
