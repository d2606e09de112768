#include "resident/profile_reload.h"

#include <optional>
#include <utility>

#include "hook/engine/definition_profile.h"
#include "hook/engine/engine_state.h"
#include "hook/engine/qvhook.h"
#include "platform/profile/profile_file.h"
#include "platform/profile/profile_format.h"
#include "platform/system/boot_drive.h"

namespace quarvel::resident {

namespace {

using engine::DefinitionSet;
namespace profile = platform::profile;

// After a read that raced with a writer, the next read waits this long, so that a program
// that rewrites the file over and over does not keep this one busy.
constexpr int kRereadDelayMs = 50;

struct ExpectedItem {
  const char* key;
  std::size_t size;
  bool required;  // a profile without "inilevel" is of level 0, which is still complete
};

constexpr ExpectedItem kItems[] = {
    {engine::item::kDefs, sizeof(DefinitionSet::defs), true},
    {engine::item::kSessname, sizeof(DefinitionSet::sessname), true},
    {engine::item::kSessflag, sizeof(DefinitionSet::sessflag), true},
    {engine::item::kExacflag, sizeof(DefinitionSet::exacflag), true},
    {engine::item::kTogname, sizeof(DefinitionSet::togname), true},
    {engine::item::kSkipflag, sizeof(DefinitionSet::skipflag), true},
    {engine::item::kLoopflag, sizeof(DefinitionSet::loopflag), true},
    {engine::item::kSkiphide, sizeof(DefinitionSet::skiphide), true},
    {engine::item::kInilevel, sizeof(std::uint32_t), false},
};

// Why the profile text `bytes` cannot be taken as a whole, or nothing when it can.
std::optional<ProfileRefusal> FindFault(const std::string& file, const std::string& bytes) {
  const profile::ParseResult parsed = profile::ParseProfile(bytes);
  if (!parsed.diagnostics.empty()) {
    const profile::Diagnostic& first = parsed.diagnostics.front();
    return ProfileRefusal{file, first.line, first.message};
  }
  if (parsed.errorCount > 0) return ProfileRefusal{file, 0, "the file cannot be read"};
  for (const ExpectedItem& item : kItems) {
    const std::string* value = parsed.items.Find(engine::kProfileApp, item.key);
    if (value == nullptr) {
      if (!item.required) continue;
      return ProfileRefusal{file, 0,
                            std::string("[") + engine::kProfileApp + "] has no \"" + item.key + "\""};
    }
    if (value->size() != item.size) {
      return ProfileRefusal{file, 0,
                            "\"" + std::string(item.key) + "\" holds " +
                                std::to_string(value->size()) + " bytes instead of " +
                                std::to_string(item.size)};
    }
  }
  return std::nullopt;
}

// An empty profile, as the profile store creates on first use, or one without any of the
// definitions: there is nothing to take, and nothing is wrong with it.
bool HoldsNoDefinitions(const std::string& bytes) {
  const profile::ParseResult parsed = profile::ParseProfile(bytes);
  if (parsed.errorCount > 0) return false;
  for (const ExpectedItem& item : kItems) {
    if (parsed.items.Find(engine::kProfileApp, item.key) != nullptr) return false;
  }
  return true;
}

}  // namespace

ProfileReload::ProfileReload(std::string path, std::function<void(const ProfileRefusal&)> refused)
    : path_(std::move(path)),
      refused_(std::move(refused)),
      watcher_(path_, [this] { Changed(); }) {
  reread_.setSingleShot(true);
  reread_.setInterval(kRereadDelayMs);
  QObject::connect(&reread_, &QTimer::timeout, [this] { watcher_.Notice(); });
}

void ProfileReload::Changed() { Check(); }

void ProfileReload::Hold() { watcher_.Hold(); }

void ProfileReload::Resume() { watcher_.Resume(); }

void ProfileReload::ResumeAfterOwnWrite() {
  // What the program wrote is what it holds: the events of that write, still queued,
  // find this content and change nothing. A change another program made while the dialog
  // was open was written over by the dialog's result.
  const profile::FileContent content = profile::ReadProfileFile(path_);
  knowsContent_ = content.status == profile::ReadStatus::kRead;
  known_ = knowsContent_ ? content.bytes : std::string();
  watcher_.Forget();
  watcher_.Resume();
}

ProfileReload::Outcome ProfileReload::Check() {
  ++checks_;
  const profile::FileContent content = profile::ReadProfileFile(path_);
  if (content.status == profile::ReadStatus::kMissing) return last_ = Outcome::kMissing;
  if (knowsContent_ && content.status == profile::ReadStatus::kRead && content.bytes == known_) {
    return last_ = Outcome::kUnchanged;
  }
  known_ = content.bytes;
  knowsContent_ = content.status == profile::ReadStatus::kRead;
  if (content.status != profile::ReadStatus::kRead) {
    refused_(ProfileRefusal{path_, 0, "the file cannot be read"});
    return last_ = Outcome::kRefused;
  }
  if (HoldsNoDefinitions(content.bytes)) return last_ = Outcome::kMissing;
  if (std::optional<ProfileRefusal> fault = FindFault(path_, content.bytes)) {
    refused_(*fault);
    return last_ = Outcome::kRefused;
  }

  DefinitionSet previous;
  {
    engine::EngineLockGuard guard(engine::EngineLock());
    previous = engine::Engine().definitions;
  }
  rpro();
  // rpro read the file once more. Unless it is still what was checked, a writer came in
  // between: what rpro read may be anything, so the definitions go back to what they were
  // and the file is read again.
  const profile::FileContent after = profile::ReadProfileFile(path_);
  if (after.status != profile::ReadStatus::kRead || after.bytes != content.bytes) {
    {
      engine::EngineLockGuard guard(engine::EngineLock());
      engine::Engine().definitions = previous;
    }
    knowsContent_ = false;
    reread_.start();
    return last_ = Outcome::kChanging;
  }
  return last_ = Outcome::kTaken;
}

std::string DefinitionProfileFile() {
  const std::optional<std::string> mapped = platform::MapDrivePath(engine::DefinitionProfilePath());
  if (!mapped || mapped->empty() || mapped->front() != '/') return {};
  return *mapped;
}

}  // namespace quarvel::resident
