// Printing off the GUI thread: the view dialog hands its lines to a print job on a thread
// of its own, and hears of its end by a posted message, so that a slow or hung print
// command never holds the window.
#pragma once

#include <optional>
#include <string>

#include "platform/pm/pm_types.h"

namespace quarvel::dialogs {

struct PrintResult {
  bool printed = false;
  std::string error;  // why not, when not printed
};

// Prints `text` through the printer device on a thread of its own; when the job has ended,
// posts `done` to `dialog`, whose result TakePrintResult then gives. A job whose dialog has
// gone by then writes its failure to standard error. False (and nothing started) while a
// job of `dialog` still runs.
bool StartPrintJob(pm::HWND dialog, pm::ULONG done, std::string text);

// The result of `dialog`'s ended job, once; nothing while it runs or when there is none.
std::optional<PrintResult> TakePrintResult(pm::HWND dialog);

// Stops every job that still runs and waits for their threads; the program's end does
// this by itself.
void StopPrintJobs();

}  // namespace quarvel::dialogs
