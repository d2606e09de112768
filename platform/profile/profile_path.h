// Where a profile path really leads: its components looked up one by one, symbolic links
// followed, but only where no other user can have planted them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quarvel::platform::profile {

// One name looked up on the way: the entry `name` of the real folder `folder`. A change of
// that entry (made, removed, renamed, replaced) changes where the path leads.
struct PathStep {
  std::string folder;
  std::string name;
};

struct ResolvedPath {
  // The file the path leads to, with every link followed and no link left in it; it may
  // not exist yet. Empty when the path may not be followed (see `problem`).
  std::optional<std::string> file;
  std::string problem;          // why `file` is empty
  std::vector<PathStep> steps;  // every entry looked up, in order
  bool exists = false;          // whether `file` names an entry that exists now
};

// Resolves the absolute path `path`. A link is followed only when the folder that holds it
// belongs to this user (or to root) and no one else may write to it: anyone else who may
// write there could have put the link in, and lead the profile's writes anywhere. A loop
// of links is left where it stops (opening it then fails).
ResolvedPath ResolveProfilePath(const std::string& path);

// Whether a link in `folder` may be followed (see ResolveProfilePath).
bool FolderMayHoldLinks(const std::string& folder);

}  // namespace quarvel::platform::profile
