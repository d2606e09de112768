#include "platform/profile/profile_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>

namespace quarvel::platform::profile {

namespace {

// As many links as the kernel itself follows in one path.
constexpr int kMaxLinks = 40;

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string Parent(const std::string& folder) {
  const std::size_t slash = folder.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

// The components of `path` put in front of `pending`, in order.
void PushFront(std::deque<std::string>& pending, const std::string& path) {
  std::deque<std::string> parts;
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  pending.insert(pending.begin(), parts.begin(), parts.end());
}

// `entry` with the components still pending, as written: what the path names once the
// missing entries are made.
std::string WithRest(std::string entry, const std::deque<std::string>& pending) {
  for (const std::string& part : pending) {
    if (part == "..") {
      entry = Parent(entry);
    } else if (part != ".") {
      entry = Join(entry, part);
    }
  }
  return entry;
}

}  // namespace

bool FolderMayHoldLinks(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  const bool trusted = info.st_uid == ::geteuid() || info.st_uid == 0;
  return trusted && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

ResolvedPath ResolveProfilePath(const std::string& path) {
  ResolvedPath resolved;
  if (path.empty() || path.front() != '/') {
    resolved.problem = "not an absolute path";
    return resolved;
  }
  std::deque<std::string> pending;
  PushFront(pending, path);
  std::string current = "/";
  int links = 0;
  while (!pending.empty()) {
    const std::string name = pending.front();
    pending.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      current = Parent(current);
      continue;
    }
    resolved.steps.push_back({current, name});
    const std::string entry = Join(current, name);
    struct stat info {};
    if (::lstat(entry.c_str(), &info) != 0) {
      // Missing (or unreachable): the rest is a path still to be made.
      resolved.file = WithRest(entry, pending);
      return resolved;
    }
    if (S_ISLNK(info.st_mode)) {
      if (++links > kMaxLinks) {
        resolved.file = WithRest(entry, pending);
        return resolved;
      }
      if (!FolderMayHoldLinks(current)) {
        resolved.problem = entry + " is a symbolic link in " + current +
                           ", a folder that other users may write to; it is not followed";
        return resolved;
      }
      char target[PATH_MAX];
      const ssize_t length = ::readlink(entry.c_str(), target, sizeof target);
      if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) {
        resolved.file = WithRest(entry, pending);
        return resolved;
      }
      const std::string link(target, static_cast<std::size_t>(length));
      if (link.front() == '/') current = "/";
      PushFront(pending, link);
      continue;
    }
    if (S_ISDIR(info.st_mode)) {
      current = entry;
      continue;
    }
    // A file: the end of the path, or a file where a folder should be (opening then fails).
    resolved.file = WithRest(entry, pending);
    resolved.exists = pending.empty();
    return resolved;
  }
  // The path names a folder.
  resolved.file = current;
  resolved.exists = true;
  return resolved;
}

}  // namespace quarvel::platform::profile
