"""The three alarms of the real quarvel sound different. With no sound system to play the
desktop's sounds (as on this private X server, and forced so with libcanberra's own
CANBERRA_DRIVER), each rings the X server's bell under the sound's name, with a pitch and
length of its own; qv_bell_watch hears the bells. The view of the definitions gives all
three: Enter with no window to switch to (warning), a print that works (note) and one
that fails (error)."""

import os
import subprocess
import unittest

import harness
from resident_session import ResidentSession


class Alarms(unittest.TestCase):
    def test_note_warning_and_error_ring_three_different_named_bells(self):
        x = ResidentSession(self)
        x.env["CANBERRA_DRIVER"] = "none"
        fail = os.path.join(x.tmp, "printer-fails")
        x.profile("--printer-command", "/bin/sh", "-c", 'cat >/dev/null; test ! -e "$1"', "printer", fail)
        _, log = x._spawn([os.path.join(harness.BIN, "qv_bell_watch")], "bells.log")
        bells = lambda: [line.split()[1:] for line in open(log).read().splitlines() if line.startswith("bell ")]
        harness.wait_for(lambda: "ready" in open(log).read(), "the bell watch to start")

        x.start_quarvel()
        x.wait(lambda: x.listed() and x.main_active(), "the main window to be shown")
        x.press("ctrl+l")
        x.wait(lambda: x.active() not in (0, x.main), "the view of the definitions")
        x.press("Return")  # no line chosen: nothing to switch to
        harness.wait_for(lambda: len(bells()) == 1, "the warning")
        x.press("alt+p")
        harness.wait_for(lambda: len(bells()) == 2, "the note of a finished print")
        open(fail, "w").close()
        x.press("alt+p")
        harness.wait_for(lambda: len(bells()) == 3, "the error of a failed print")

        warning, note, error = bells()
        self.assertEqual([warning[0], note[0], error[0]], ["dialog-warning", "dialog-information", "dialog-error"])
        self.assertEqual(len({tuple(b[1:]) for b in (warning, note, error)}), 3,
                         "each rings at a pitch and length of its own: %s" % bells())


if __name__ == "__main__":
    unittest.main()
