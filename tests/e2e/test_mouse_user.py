"""A first-time user with a mouse binds Ctrl+Shift+E to the window of the editor and uses
it. The real quarvel starts without a profile, so the key definitions open by themselves
under the welcome help; every control is found through the accessibility bus, as a screen
reader finds it, and reached by moving the mouse there and clicking. Only the session's
name is typed. Then Ctrl+Shift+E, pressed in another window, brings the editor forward,
and the binding was saved for qvsetup to list."""

import os
import subprocess
import unittest

import accessibility
import harness
from resident_session import ResidentSession

DIALOG = "dialog:Key Definitions"


class MouseUser(unittest.TestCase):
    def test_a_mouse_user_binds_ctrl_shift_e_to_the_editor_and_uses_it(self):
        if not accessibility.available():
            self.skipTest("the accessibility bus (at-spi2-core, python3-gi, gir1.2-atspi-2.0) is not installed")
        x = ResidentSession(self, screen="1024x768x24")
        a11y = accessibility.Accessible(x)
        editor = x.window("Notes - Editor")
        terminal = x.window("Terminal")
        x.start_quarvel()
        a11y.wait_located(DIALOG)
        a11y.wait_located("filler:Quarvel Help")

        # The welcome help lies over the dialog: a click on the dialog brings it forward.
        a11y.click(DIALOG, "label:Keys")
        a11y.click(DIALOG, "radio button:With Ctrl and Shift")
        a11y.click(DIALOG, "push button:E")
        keys = (DIALOG, "list:Keys")
        self.assertTrue(a11y.locate(*keys, "list item:Ctrl+Shift+E")[4], "the key is shown in the list")
        a11y.click_item((DIALOG, "list:Function of the key"), "Session slot 1")
        a11y.click(DIALOG, "combo box:Session name", "text:")
        x.xdotool("type", "--delay", "40", "Editor")
        a11y.click(DIALOG, "push button:OK")
        x.wait(lambda: a11y.locate(DIALOG) is None or not a11y.locate(DIALOG)[4], "the dialog to close")

        x.activate(terminal)
        x.press("ctrl+shift+e")
        x.wait_active(editor)

        listed = subprocess.run([os.path.join(harness.BIN, "qvsetup"), "/Display"], env=x.env,
                                capture_output=True, text=True).stdout
        self.assertRegex(listed, r"Ctrl\+Shift\+E\s+\"EDITOR\"")


if __name__ == "__main__":
    unittest.main()
