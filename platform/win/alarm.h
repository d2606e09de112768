// Alarms: the three of WinAlarm (note, warning, error) sound different.
//
// Each is played as the desktop's sound of that kind, the event of the freedesktop sound
// theme ("dialog-information", "dialog-warning", "dialog-error") through libcanberra.
// Where no sound can be played that way (no sound system, or a theme without the sound),
// an X display rings its XKB bell under the same name, with a pitch and length of its own,
// so that a desktop that maps bell names to sounds plays the named one, and a plain bell
// still tells the three apart; elsewhere the toolkit's beep sounds.
#pragma once

#include "platform/win/win_defs.h"

namespace quarvel::platform::win {

struct AlarmSound {
  const char* name;  // the sound theme's event, also the bell's name
  int pitchHz;
  int durationMs;
};

// The sound of WA_NOTE, WA_WARNING or WA_ERROR (another style sounds as WA_WARNING).
AlarmSound AlarmSoundOf(pm::ULONG style);

// Sounds the alarm of `style`. While the layer records for tests, only the record is made.
pm::BOOL WinAlarm(pm::HWND desktop, pm::ULONG style);

}  // namespace quarvel::platform::win
