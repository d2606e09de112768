"""The key definitions dialog of the real quarvel, as a user meets it: opened from the
menu, a key bound in it works at once, Cancel puts the old binding back, OK saves it for
qvsetup to list; and on a first start the dialog opens by itself under its help."""

import os
import subprocess
import unittest

import harness
from resident_session import ResidentSession

DIALOG_TITLE = "Key Definitions"
HELP_TITLE = "Quarvel Help"


class KeyDialogSession(ResidentSession):
    def find(self, title, besides=()):
        found = subprocess.run(["xdotool", "search", "--all", "--pid", str(self.quarvel.pid),
                                "--name", "^%s$" % title],
                               env=self.env, capture_output=True, text=True).stdout.split()
        shown = [int(w) for w in found if int(w) not in besides and self.viewable(int(w))]
        return harness.Window(self, shown[0], None) if shown else None

    def wait_dialog(self):
        dialog = self.wait(lambda: self.find(DIALOG_TITLE), "the key definitions dialog")
        self.wait_active(dialog)
        return dialog

    def type(self, text):
        self.xdotool("type", "--delay", "30", text)

    def bind_to_slot(self, key_name, slot_label, session):
        """Chooses the key in the key list, its slot in the function list and the slot's
        session name, by keyboard as a user would."""
        self.press("alt+k")
        self.type(key_name)
        self.press("alt+u")
        self.type(slot_label)
        self.press("alt+n")
        self.type(session)

    def qvsetup_display(self):
        return subprocess.run([os.path.join(harness.BIN, "qvsetup"), "/Display"], env=self.env,
                              capture_output=True, text=True).stdout


class KeyDialog(unittest.TestCase):
    def test_a_key_bound_in_the_dialog_works_before_ok_and_cancel_puts_it_back(self):
        x = KeyDialogSession(self)
        target = x.window("target")
        other = x.window("other")
        x.start_quarvel("d")
        x.wait(lambda: x.main_active(), "the main window to be active")

        x.press("alt+k")  # the Keys menu
        x.press("d")      # Define keys...
        dialog = x.wait_dialog()
        x.bind_to_slot("Ctrl+Shift+K", "Session slot 1", "target")
        x.press("ctrl+shift+k")
        x.wait_active(target)  # the new binding works while the dialog is open

        x.activate(dialog)
        x.press("Escape")  # Cancel: there were changes, so it asks
        x.wait(lambda: x.find("Quarvel", besides=(x.main,)), "the question whether to discard")
        x.press("alt+y")
        x.wait(lambda: x.find(DIALOG_TITLE) is None, "the dialog to close")

        x.activate(other)
        before = len(other.pressed("k"))
        x.press("ctrl+shift+k")
        x.settle(other)
        self.assertEqual(len(other.pressed("k")), before + 1, "the old binding is back: the key reaches the window")
        self.assertEqual(x.active(), other.id)
        self.assertNotIn("TARGET", x.qvsetup_display())

        x.activate(harness.Window(x, x.main, None))
        x.press("ctrl+d")
        x.wait_dialog()
        x.bind_to_slot("Ctrl+Shift+K", "Session slot 1", "target")
        x.press("alt+o")
        x.wait(lambda: x.find(DIALOG_TITLE) is None, "the dialog to close with OK")
        listing = x.wait(lambda: "TARGET" in x.qvsetup_display() and x.qvsetup_display(),
                         "the saved profile")
        line = next(l for l in listing.splitlines() if "Ctrl+Shift+K" in l)
        self.assertIn("TARGET", line)
        x.activate(other)
        x.press("ctrl+shift+k")
        x.wait_active(target)

    def test_first_start_opens_the_dialog_with_its_help_over_it(self):
        x = KeyDialogSession(self)
        x.start_quarvel()
        dialog = x.wait(lambda: x.find(DIALOG_TITLE), "the dialog to open by itself")
        help_window = x.wait(lambda: x.find(HELP_TITLE), "help panel 505")
        self.assertEqual(x.top_of([dialog, help_window]).id, help_window.id)
        self.assertIsNone(x.quarvel.poll())


if __name__ == "__main__":
    unittest.main()
