/*
 * Turns an emulator's session records into toggle-ring names through a HostBridge. The count from
 * CountSessions goes to NameOffers or SeedRing, which both fetch fresh records with QueryRecords,
 * pass over those that fail Qualifies and build the names with FormHostSessionName. Forming a name
 * clears the record's type byte, so a used record no longer qualifies and has to be queried again.
 * A failed bridge call ends the step without a result.
 */
#include "hook/dialogs/host_sessions.h"

#include <cstring>
#include <new>

#include "hook/engine/names.h"

namespace quarvel::dialogs::host {

namespace {

constexpr std::uint16_t kFirstFailingCountCode = 3;
constexpr std::size_t kWorkBytes = engine::kNameBytes;

bool Connected(std::uint16_t rc) { return rc == 0 || rc == 4 || rc == 5; }

// One call; the bridge sees `size` bytes of data and the length `length`. False when the
// bridge failed.
bool Call(HostBridge& bridge, std::uint16_t function, void* data, std::uint16_t size,
          std::uint16_t length, std::uint16_t& rc) {
  return bridge.Call(function, static_cast<std::uint8_t*>(data), size, length, rc);
}

// Connect and disconnect get the whole record; its first byte names the session.
constexpr std::uint16_t kRecordBytes = sizeof(EmuSessionRecord);

// Clears the whole field, then copies at most its size less one, so a long name is cut and the
// field still ends in a NUL.
void CopyName(engine::NameField& field, const char* text) {
  field.fill('\0');
  std::memcpy(field.data(), text, strnlen(text, field.size() - 1));
}

}  // namespace

std::uint16_t CountSessions(HostBridge* bridge) {
  if (bridge == nullptr) return 0;
  std::uint16_t length = 1;
  std::uint16_t rc = 0;
  std::uint8_t work[8] = {};  // too short for any record: the query answers with a count
  if (!bridge->Call(EMUBRIDGE_QUERY_SESSIONS, work, sizeof work, length, rc)) return 0;
  // Codes 0 to 2 are success. A failing code reads as no sessions, which also keeps the later
  // steps from asking for records.
  if (rc >= kFirstFailingCountCode) return 0;
  return length > kMostHostRecords ? kMostHostRecords : length;
}

bool QueryRecords(HostBridge* bridge, std::uint16_t count, HostRecords& records) {
  records.clear();
  if (bridge == nullptr || count == 0) return false;
  if (count > kMostHostRecords) count = kMostHostRecords;
  try {
    records.assign(count, EmuSessionRecord{});
  } catch (const std::bad_alloc&) {
    records.clear();
    return false;
  }
  std::uint16_t rc = 0;
  // The cap above keeps this product within 16 bits: 5461 records take 65532 bytes, while 5462
  // would wrap round to 8.
  const auto bytes = static_cast<std::uint16_t>(count * sizeof(EmuSessionRecord));
  if (!Call(*bridge, EMUBRIDGE_QUERY_SESSIONS, records.data(), bytes, bytes, rc)) {
    records.clear();
    return false;
  }
  return true;
}

bool Qualifies(const EmuSessionRecord& record) {
  return record.type == EMUBRIDGE_HOST_SESSION && record.psSize != 0;
}

void FormHostSessionName(EmuSessionRecord& record, char* work) {
  // With the type byte cleared, the long name and the byte after it form a text.
  record.type = '\0';
  char* longName = reinterpret_cast<char*>(&record) + offsetof(EmuSessionRecord, longName);
  engine::TrimName(longName);
  engine::UpperName(longName);
  // At most 8 name characters, 3 for the separator, the short name and the NUL: 13 bytes of work
  // at the longest.
  const std::size_t length = std::strlen(longName);
  std::memcpy(work, longName, length);
  std::memcpy(work + length, " - ", 3);
  work[length + 3] = record.shortName;
  work[length + 4] = '\0';
}

std::vector<std::string> NameOffers(HostBridge* bridge, std::uint16_t count,
                                    HostRecords& records, const PanelTitleReader& panelTitle) {
  std::vector<std::string> offers;
  if (count == 0 || !QueryRecords(bridge, count, records)) return offers;
  char work[kWorkBytes] = {};
  for (EmuSessionRecord& record : records) {
    if (!Qualifies(record)) continue;
    FormHostSessionName(record, work);
    offers.emplace_back(work);
  }
  if (panelTitle && panelTitle(work)) offers.emplace_back(work);
  return offers;
}

bool SeedRing(HostBridge* bridge, std::uint16_t count, HostRecords& records,
              std::array<engine::NameField, engine::kToggleSlots>& togname,
              const PanelTitleReader& panelTitle) {
  if (count == 0 || togname[0][0] != '\0') return false;
  if (!QueryRecords(bridge, count, records)) return false;
  // Filled apart and kept only when the bridge answered every call.
  std::array<engine::NameField, engine::kToggleSlots> seeded = togname;
  // The next free entry. It can lag behind the record's position, since a record that does not
  // qualify or gives no name takes no entry.
  std::size_t filled = 0;
  char work[kWorkBytes] = {};
  for (EmuSessionRecord& record : records) {
    if (filled >= seeded.size()) break;
    if (!Qualifies(record)) continue;
    std::uint16_t rc = 0;
    // Connecting only tests whether the session can be reached; it is disconnected again before
    // its name is formed.
    if (!Call(*bridge, EMUBRIDGE_CONNECT, &record, kRecordBytes, 1, rc)) return false;
    if (Connected(rc)) {
      record.type = '\0';
      std::uint16_t ignored = 0;
      if (!Call(*bridge, EMUBRIDGE_DISCONNECT, &record, kRecordBytes, 1, ignored)) return false;
      FormHostSessionName(record, work);
      CopyName(seeded[filled++], work);
    } else if (panelTitle && panelTitle(work)) {
      CopyName(seeded[filled++], work);
    }
  }
  // With two names filled, entries 2 and up are blanked, including names that stood behind the
  // empty entry 0.
  for (std::size_t j = filled; j < seeded.size(); ++j) seeded[j].fill('\0');
  togname = seeded;
  return true;
}

}  // namespace quarvel::dialogs::host
