/*
 * Lists the names that occur more than once in the toggle ring, with their places counted from 1,
 * as one line of text; it is empty when there are none. The ring ends at its first empty entry.
 */
#include "hook/dialogs/ring_duplicates.h"

#include <cstring>
#include <vector>

namespace quarvel::dialogs {

std::string RingDuplicates(const decltype(engine::DefinitionSet::togname)& ring) {
  std::size_t used = 0;
  while (used < ring.size() && ring[used][0] != '\0') ++used;
  std::vector<bool> told(used, false);
  std::string out;
  for (std::size_t i = 0; i < used; ++i) {
    if (told[i]) continue;
    std::vector<std::size_t> places{i};
    for (std::size_t j = i + 1; j < used; ++j) {
      if (std::strncmp(ring[i].data(), ring[j].data(), ring[i].size()) == 0) {
        places.push_back(j);
        told[j] = true;
      }
    }
    if (places.size() < 2) continue;
    std::string where;
    for (std::size_t p = 0; p < places.size(); ++p) {
      // For A, B, A, B, A the result is "A (1, 3 and 5); B (2 and 4)".
      if (p > 0) where += p + 1 == places.size() ? " and " : ", ";
      where += std::to_string(places[p] + 1);
    }
    if (!out.empty()) out += "; ";
    out +=
        std::string(ring[i].data(), strnlen(ring[i].data(), ring[i].size())) + " (" + where + ")";
  }
  return out;
}

}  // namespace quarvel::dialogs
