"""The dialogs of the main window's menu, opened as a user opens them: the key
definitions, the view of the definitions and the product information. From the view, a
double-click on a line switches to the window it names, and Print hands the list to a
private print system whose queue writes to a file."""

import os
import re
import subprocess
import unittest

import harness
import private_cups
from resident_session import ResidentSession

STRINGS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../resources/strings/strings.txt")


def string(sid):
    with open(STRINGS, encoding="utf-8") as f:
        found = re.search(r'^%d "(.*)"$' % sid, f.read(), re.M)
    return found.group(1)


def view_line(key_index, bound):
    return (string(6000 + key_index).ljust(22) + bound)[:63]


ALT_A = 43  # key index of Alt+A
CTRL_SHIFT_0 = 339  # bound to the function that shows the main window, built in


class Dialogs(unittest.TestCase):
    def start(self):
        x = ResidentSession(self)
        x.profile("--bind", "1e:a=slot0", "--session", "0=EDITOR")
        x.start_quarvel()
        x.wait(lambda: x.listed() and x.main_active(), "the main window to be shown")
        return x

    def dialog(self, x, title):
        def find():
            found = subprocess.run(["xdotool", "search", "--pid", str(x.quarvel.pid), "--name",
                                    "^%s$" % title], env=x.env, capture_output=True,
                                   text=True).stdout.split()
            # xdotool's name match is loose (it also found the main window here): keep the
            # managed window whose own name is the title.
            managed = [int(w) for w in found if int(w) in x.client_list()
                       and '= "%s"' % title in x.xprop("-id", w, "WM_NAME")]
            return managed[0] if managed else None
        return harness.wait_for(find, "the dialog %r" % title)

    def activate_main(self, x):
        x.xdotool("windowactivate", "--sync", str(x.main))
        x.wait(x.main_active, "the main window to be active")

    def close_with_escape(self, x, dialog):
        x.wait(lambda: x.active() == dialog, "the dialog to have the focus")
        x.press("Escape")
        x.wait(lambda: not x.viewable(dialog), "the dialog to close")

    def test_each_menu_command_opens_its_dialog(self):
        x = self.start()
        for menu, item, title in [("alt+k", "d", "Key Definitions"),
                                  ("alt+k", "v", "Defined Keys"),
                                  ("alt+h", "p", "Product Information")]:
            with self.subTest(title=title):
                self.activate_main(x)
                x.press(menu)
                x.press(item)
                self.close_with_escape(x, self.dialog(x, title))
        self.assertIsNone(x.quarvel.poll(), "quarvel runs on")

    def test_double_click_on_a_line_switches_to_its_window(self):
        x = self.start()
        editor = x.window("Editor - notes.txt")
        self.activate_main(x)
        x.press("ctrl+l")
        view = self.dialog(x, "Defined Keys")
        x.wait(lambda: x.active() == view, "the view to have the focus")
        # The first line (Alt+A, slot 0: EDITOR) lies just below the label at the top.
        x.xdotool("mousemove", "--window", str(view), "80", "38")
        x.xdotool("click", "--repeat", "2", "--delay", "60", "1")
        x.wait_active(editor)
        self.assertTrue(x.viewable(view), "the view stays open")

    def test_print_reaches_the_print_system(self):
        if not private_cups.available():
            self.skipTest("the print system (cups-daemon, cups-client) is not installed")
        x = ResidentSession(self)
        cups = private_cups.PrivateCups(x)  # before quarvel, so that it inherits CUPS_SERVER
        x.profile("--bind", "1e:a=slot0", "--session", "0=EDITOR")
        x.start_quarvel()
        x.wait(lambda: x.listed() and x.main_active(), "the main window to be shown")
        x.press("ctrl+l")
        view = self.dialog(x, "Defined Keys")
        x.wait(lambda: x.active() == view, "the view to have the focus")
        x.press("alt+p")
        expected = (view_line(ALT_A, "EDITOR") + "\r\n" +
                    view_line(CTRL_SHIFT_0, string(5001)) + "\r\n").encode()
        harness.wait_for(cups.output, "the job to reach the queue's file")
        self.assertEqual(cups.output(), expected)


if __name__ == "__main__":
    unittest.main()
