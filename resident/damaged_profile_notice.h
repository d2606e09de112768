// Telling the user, at start, that the definition profile has lines that cannot be read.
#pragma once

namespace quarvel::resident {

// When the definition profile has lines that cannot be read, keeps a copy of it as
// "<file>.bad" and shows a message box naming the file, the first such line and the copy.
// A file too large to be read is neither read nor copied, and the box says so. Runs while
// the main window is created, before anything can write the profile.
void ShowDamagedProfileNotice();

}  // namespace quarvel::resident
