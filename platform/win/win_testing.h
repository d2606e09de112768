// What tests observe of the window layer: posts, message boxes and alarms. Recording is
// off until a test turns it on; production code never does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win/win_defs.h"

namespace quarvel::platform::win::testing {

struct Post {
  pm::HWND hwnd;
  pm::ULONG msg;
  pm::MPARAM mp1;
  pm::MPARAM mp2;
};

struct MessageBoxShown {
  pm::HWND owner;
  std::string text;
  std::string caption;
  pm::ULONG style;
};

// Starts (or restarts, emptied) recording of posts, message boxes and alarms. While
// recording, message boxes are not shown (each answers `answer`) and alarms are silent.
void StartRecording(pm::ULONG messageBoxAnswer = pm::MBID_OK);
void StopRecording();
bool IsRecording();

std::vector<Post> Posts();
std::vector<MessageBoxShown> MessageBoxes();
std::vector<pm::ULONG> Alarms();

// Called for every recorded message box, as it would be shown (null: nothing).
void SetMessageBoxObserver(std::function<void()> observer);

// Called by the layer itself.
void NotePost(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);
// Returns true (with the answer) when the box was recorded instead of shown.
bool NoteMessageBox(const MessageBoxShown& box, pm::ULONG* answer);
// Returns true when the alarm was recorded instead of sounded.
bool NoteAlarm(pm::ULONG style);

}  // namespace quarvel::platform::win::testing
