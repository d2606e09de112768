"""A running quarvel takes what qvsetup changes in the profile, without a restart: a key
bound while it runs works within a second, an unbound one reaches the focused window
again, and a profile damaged by another program is not taken. While the key definition
dialog is open a change waits: Cancel takes it, and OK saves the dialog's edits over it, so
both are kept."""

import os
import subprocess
import sys
import time
import unittest

import harness
from resident_session import ResidentSession

QVSETUP = os.path.join(harness.BIN, "qvsetup")
PROFILE = os.path.join("config", "quarvel", "OS2", "QUARVEL.INI")


class LiveReload(unittest.TestCase):
    def setUp(self):
        self.x = ResidentSession(self)
        self.target, self.editor = self.x.window("target"), self.x.window("editor")
        self.qvsetup("Ctrl+Shift+B", "NOTHING")  # a complete profile, so no first-start dialog
        self.x.start_quarvel("h")

    def qvsetup(self, *args):
        done = subprocess.run([QVSETUP, *args, "/Quiet"], env=self.x.env, capture_output=True)
        self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace"))

    def press_until_switched(self):
        """Presses Ctrl+Shift+A in the editor until it switches to the target; the time
        from the call to the press that switched."""
        start = time.monotonic()
        deadline = start + harness.TIMEOUT
        while True:
            pressed_at = time.monotonic()
            self.x.press("ctrl+shift+a")
            try:
                harness.wait_for(lambda: self.x.active() == self.target.id, "", timeout=0.15)
                return pressed_at - start
            except AssertionError:
                if time.monotonic() > deadline:
                    raise AssertionError("Ctrl+Shift+A never switched to the target")

    def test_bound_and_unbound_while_running(self):
        x = self.x
        x.activate(self.editor)
        x.press("ctrl+shift+a")
        harness.wait_for(lambda: self.editor.pressed("a"), "the unbound key to reach the editor")

        self.qvsetup("Ctrl+Shift+A", "TARGET")
        took = self.press_until_switched()
        # 0 ms: the first press, made as soon as qvsetup had ended, switched.
        print("\nthe press that switched came %.0f ms after qvsetup ended" % (took * 1e3),
              file=sys.stderr)
        self.assertLess(took, 1.0)

        self.qvsetup("Ctrl+Shift+A", "NOTHING")
        x.activate(self.editor)
        before = len(self.editor.pressed("a"))
        deadline = time.monotonic() + harness.TIMEOUT
        while len(self.editor.pressed("a")) == before:
            self.assertLess(time.monotonic(), deadline, "the key never passed through again")
            x.press("ctrl+shift+a")
            x.settle(self.editor)
        self.assertEqual(x.active(), self.editor.id)

    def test_a_damaged_profile_is_not_taken(self):
        x = self.x
        self.qvsetup("Ctrl+Shift+A", "TARGET")
        x.activate(self.editor)
        self.press_until_switched()

        # Another program writes a profile with one bad hex digit in the bindings.
        path = os.path.join(x.tmp, PROFILE)
        with open(path) as f:
            lines = f.read().split("\n")
        line = next(i for i, text in enumerate(lines) if text.startswith("defs = x'"))
        lines[line] = lines[line].replace("x'", "x'g", 1)
        with open(path + ".new", "w") as f:
            f.write("\n".join(lines))
        os.rename(path + ".new", path)

        harness.wait_for(lambda: "not taken" in x.quarvel_errors(), "the refusal")
        self.assertIn("%s:%d:" % (path, line + 1), x.quarvel_errors())
        box = harness.wait_for(lambda: self._message_box(), "the message box")
        x.xdotool("windowactivate", "--sync", str(box))
        x.press("Return")
        harness.wait_for(lambda: not self._message_box(), "the box to close")

        # The definitions in force stay.
        x.activate(self.editor)
        self.assertLess(self.press_until_switched(), harness.TIMEOUT)

    def open_key_dialog(self):
        x = self.x
        x.press_until("ctrl+shift+0", x.main_active, "the main window to be shown")
        x.press("ctrl+d")
        return harness.wait_for(lambda: self._window_named("^Key Definitions$"), "the dialog")

    def close_key_dialog(self, key):
        dialog = self._window_named("^Key Definitions$")
        self.x.xdotool("windowactivate", "--sync", str(dialog))
        self.x.press(key)
        harness.wait_for(lambda: not self._window_named("^Key Definitions$"), "the dialog to close")

    def test_a_change_waits_while_the_dialog_is_open_and_cancel_takes_it(self):
        self.open_key_dialog()
        self.qvsetup("Ctrl+Shift+A", "TARGET")
        self.close_key_dialog("Escape")
        self.x.activate(self.editor)
        self.press_until_switched()

    def test_ok_keeps_a_change_made_meanwhile(self):
        self.open_key_dialog()
        self.qvsetup("Ctrl+Shift+A", "TARGET")
        self.close_key_dialog("Return")
        listed = subprocess.run([QVSETUP, "/Display"], env=self.x.env, capture_output=True,
                                text=True).stdout
        self.assertIn("TARGET", listed, "OK wrote over qvsetup's change")
        # And it is in force.
        self.x.activate(self.editor)
        self.press_until_switched()

    def _window_named(self, pattern):
        found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                str(self.x.quarvel.pid), "--name", pattern],
                               env=self.x.env, capture_output=True, text=True).stdout.split()
        return int(found[0]) if found else None

    def _message_box(self):
        # The main window is hidden (letter h): a visible window of that name is the box.
        box = self._window_named("^Quarvel$")
        return box if box != self.x.main else None


if __name__ == "__main__":
    unittest.main()
