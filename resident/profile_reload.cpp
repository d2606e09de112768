#include "resident/profile_reload.h"

#include <optional>
#include <string>
#include <utility>

#include "hook/engine/definition_merge.h"
#include "hook/engine/definition_profile.h"
#include "hook/engine/definition_save.h"
#include "platform/profile/profile_file.h"
#include "platform/profile/profile_lock.h"
#include "platform/profile/profile_format.h"
#include "platform/system/boot_drive.h"

namespace quarvel::resident {

namespace {

using engine::DefinitionSet;
namespace profile = platform::profile;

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
  enum Kind {
    kComplete,
    kWithoutLevel,  // complete but for "inilevel": also what a file cut short may look like
    kNoDefinitions,
    kFaulty,
  } kind;
  ProfileRefusal refusal;  // for kFaulty
};

// A profile is complete when it reads without an error and holds every item of the
// definitions with its size. One without any of them (as the profile store creates on
// first use) has nothing to take and nothing wrong with it.
Assessment Assess(const std::string& file, const profile::ParseResult& parsed) {
  if (!parsed.diagnostics.empty()) {
    const profile::Diagnostic& first = parsed.diagnostics.front();
    return {Assessment::kFaulty, {file, first.line, first.message}};
  }
  if (parsed.errorCount > 0) return {Assessment::kFaulty, {file, 0, "the file cannot be read"}};
  bool found = false;
  bool level = false;
  std::optional<ProfileRefusal> fault;
  for (const ExpectedItem& item : kItems) {
    const std::string* value = parsed.items.Find(engine::kProfileApp, item.key);
    found = found || value != nullptr;
    if (!item.required) level = value != nullptr;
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
  return {level ? Assessment::kComplete : Assessment::kWithoutLevel, {}};
}

}  // namespace

ProfileReload::ProfileReload(std::string path, std::string top,
                             std::function<void(const ProfileRefusal&)> refused,
                             std::function<void()> taken)
    : path_(std::move(path)),
      refused_(std::move(refused)),
      taken_(std::move(taken)),
      watcher_(
          path_, std::move(top), [this] { Changed(); },
          [this] {
            // A writer is still at work: the quiet time starts again.
            if (quiet_.isActive()) quiet_.start();
          }) {
  quiet_.setSingleShot(true);
  quiet_.setInterval(kQuietMs);
  QObject::connect(&quiet_, &QTimer::timeout, [this] {
    quietCheck_ = true;
    watcher_.Notice();
  });
}

void ProfileReload::Changed() { Check(); }

void ProfileReload::Hold() { watcher_.Hold(); }

void ProfileReload::Resume() { watcher_.Resume(); }

engine::DefinitionSet ProfileReload::MergeBase(const engine::DefinitionSet& openedWith) const {
  return unsavedBase_ ? *unsavedBase_ : openedWith;
}

void ProfileReload::ResumeAfterSave(bool saved, const engine::DefinitionSet& base) {
  // After a save, the program's own write is read back like any change: it is what is in
  // force already. After a failed one, every profile taken later keeps the edits.
  if (saved) {
    unsavedBase_.reset();
  } else {
    unsavedBase_ = base;
  }
  watcher_.Resume();
}

void ProfileReload::Remember(const std::string& bytes) {
  known_ = bytes;
  knownProblem_.reset();
}

ProfileReload::Outcome ProfileReload::Settle() {
  quiet_.start();
  return last_ = Outcome::kSettling;
}

void ProfileReload::Take(const DefinitionSet& read, const std::string& bytes) {
  quiet_.stop();
  if (unsavedBase_) {
    const engine::MergeResult merged =
        engine::MergeDefinitions(*unsavedBase_, engine::DefinitionsInForce(), read);
    unsavedBase_ = read;
    engine::PutInForce(merged.merged);
  } else {
    engine::PutInForce(read);
  }
  Remember(bytes);
  last_ = Outcome::kTaken;
  if (taken_) taken_();
}

ProfileReload::Outcome ProfileReload::Refuse(const ProfileRefusal& refusal,
                                             const std::string* bytes) {
  quiet_.stop();
  if (bytes != nullptr) {
    Remember(*bytes);
  } else {
    // Told once, until the file changes.
    if (knownProblem_ == refusal.reason) return last_ = Outcome::kUnchanged;
    known_.reset();
    knownProblem_ = refusal.reason;
  }
  refused_(refusal);
  return last_ = Outcome::kRefused;
}

ProfileReload::Outcome ProfileReload::Check() {
  ++checks_;
  const bool quiet = std::exchange(quietCheck_, false);
  std::string problem;
  const std::optional<std::string> file = platform::ProfileFileOf(path_.c_str(), &problem);
  if (!file) return Refuse({path_, 0, problem.empty() ? "the path names no file" : problem}, nullptr);
  const profile::FileContent content = profile::ReadProfileFile(*file);
  switch (content.status) {
    case profile::ReadStatus::kMissing:
      quiet_.stop();
      known_.reset();
      knownProblem_.reset();
      return last_ = Outcome::kMissing;
    case profile::ReadStatus::kFailed:
      return Refuse({*file, 0, "the file cannot be read"}, nullptr);
    case profile::ReadStatus::kTooLarge:
      return Refuse({*file, 0, "the file is larger than " + std::to_string(profile::kMaxFileBytes) +
                                   " bytes"},
                    nullptr);
    case profile::ReadStatus::kRead: break;
  }
  if (known_ == content.bytes) {
    quiet_.stop();
    return last_ = Outcome::kUnchanged;
  }
  const profile::ParseResult parsed = profile::ParseContent(content);
  const Assessment assessment = Assess(*file, parsed);
  if (assessment.kind == Assessment::kComplete || (quiet && assessment.kind == Assessment::kWithoutLevel)) {
    DefinitionSet read = engine::DefinitionsInForce();
    engine::ReadDefinitions(read, parsed.items);
    Take(read, content.bytes);
    return last_;
  }
  // Perhaps a writer has not finished yet: judged once the file has been quiet.
  if (!quiet) return Settle();
  if (assessment.kind == Assessment::kNoDefinitions) {
    quiet_.stop();
    Remember(content.bytes);
    return last_ = Outcome::kMissing;
  }
  return Refuse(assessment.refusal, &content.bytes);
}

std::string DefinitionProfileFile() {
  const std::optional<std::string> mapped = platform::MapDrivePath(engine::DefinitionProfilePath());
  if (!mapped || mapped->empty() || mapped->front() != '/') return {};
  return *mapped;
}

std::string DefinitionProfileWatchTop() {
  const std::string root = platform::DriveCRoot();
  const std::size_t slash = root.rfind('/');
  if (root.empty() || root.front() != '/' || slash == std::string::npos) return {};
  return slash == 0 ? "/" : root.substr(0, slash);
}

}  // namespace quarvel::resident
