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

// What a profile text holds for the running program.
struct Assessment {
  enum Kind { kComplete, kNoDefinitions, kFaulty } kind;
  ProfileRefusal refusal;  // for kFaulty
};

// A profile is complete when it reads without an error and holds every item of the
// definitions with its size. One without any of them (as the profile store creates on
// first use) has nothing to take and nothing wrong with it.
Assessment Assess(const std::string& file, const std::string& bytes) {
  const profile::ParseResult parsed = profile::ParseProfile(bytes);
  if (!parsed.diagnostics.empty()) {
    const profile::Diagnostic& first = parsed.diagnostics.front();
    return {Assessment::kFaulty, {file, first.line, first.message}};
  }
  if (parsed.errorCount > 0) return {Assessment::kFaulty, {file, 0, "the file cannot be read"}};
  bool found = false;
  std::optional<ProfileRefusal> fault;
  for (const ExpectedItem& item : kItems) {
    const std::string* value = parsed.items.Find(engine::kProfileApp, item.key);
    found = found || value != nullptr;
    if (fault) continue;
    if (value == nullptr && item.required) {
      fault = ProfileRefusal{file, 0,
                             std::string("[") + engine::kProfileApp + "] has no \"" + item.key + "\""};
    } else if (value != nullptr && value->size() != item.size) {
      fault = ProfileRefusal{file, 0,
                             "\"" + std::string(item.key) + "\" holds " +
                                 std::to_string(value->size()) + " bytes instead of " +
                                 std::to_string(item.size)};
    }
  }
  if (!found) return {Assessment::kNoDefinitions, {}};
  if (fault) return {Assessment::kFaulty, *fault};
  return {Assessment::kComplete, {}};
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
  const Assessment assessment = Assess(path_, content.bytes);
  if (assessment.kind == Assessment::kNoDefinitions) return last_ = Outcome::kMissing;
  if (assessment.kind == Assessment::kFaulty) {
    refused_(assessment.refusal);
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
    engine::NotifyDefinitionsChanged();  // the grabs follow the definitions back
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
