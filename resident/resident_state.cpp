/*
 * Holds the one state object, built on first use, and looks letters up in it.
 */
#include "resident/resident_state.h"

#include <cstring>

namespace quarvel::resident {

ResidentState& Resident() {
  static ResidentState state;
  return state;
}

bool HasLetter(char letter) { return std::strchr(Resident().startupLetters, letter) != nullptr; }

}  // namespace quarvel::resident
