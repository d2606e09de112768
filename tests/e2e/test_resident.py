"""The resident program as a user meets it: hidden start, showing and hiding its
window with the hot key and a second start, SHUTDOWN's command, and closing, after which
the hot key reaches the focused window again."""

import os
import signal
import unittest

from resident_session import ResidentSession


class Resident(unittest.TestCase):
    def test_second_copy_shows_the_hidden_window_and_ends(self):
        x = ResidentSession(self)
        other = x.window("other")
        x.start_quarvel("h")
        self.assertFalse(x.mapped())
        self.assertFalse(x.listed())
        self.assertEqual(x.run_quarvel(), 0)
        x.wait(lambda: x.listed() and x.main_active(), "the main window to be shown and active")
        self.assertEqual(x.quarvel.poll(), None, "the first copy runs on")
        self.assertNotEqual(x.active(), other.id)

    def test_letter_n_starts_minimized_and_in_the_lists(self):
        x = ResidentSession(self)
        x.start_quarvel("d", "n")
        x.wait(lambda: x.listed() and "HIDDEN" in x.window_states(x.main),
               "the main window to be listed and minimized")
        self.assertEqual(x.window_states(x.main) & {"SKIP_TASKBAR", "SKIP_PAGER"}, set())
        x.press("ctrl+shift+0")
        x.wait(lambda: x.main_active() and "HIDDEN" not in x.window_states(x.main),
               "Ctrl+Shift+0 to restore the window")

    def test_hot_key_shows_the_window_that_hide_took_off_the_lists(self):
        x = ResidentSession(self)
        other = x.window("other")
        x.start_quarvel("d")
        x.wait(lambda: x.listed() and x.main_active(), "the main window to be shown")
        x.press("ctrl+h")  # command 303
        x.wait(lambda: not x.mapped() and not x.listed(), "the window to leave the lists")
        x.wait_active(other)  # the focus went to the window behind
        x.press("ctrl+shift+0")
        x.wait(lambda: x.listed() and x.main_active(), "Ctrl+Shift+0 to show the window")
        self.assertEqual(x.pressed_zero(other), [], "the hot key was consumed")
        self.assertEqual(x.window_states(x.main) & {"SKIP_TASKBAR", "SKIP_PAGER"}, set())

    def test_shutdown_key_runs_the_shutdown_command(self):
        x = ResidentSession(self)
        record = os.path.join(x.tmp, "shutdown.txt")
        x.profile("--bind", "1f:cs=SHUTDOWN",
                  "--shutdown-command", "/bin/sh", "-c", "echo shutdown >> " + record)
        other = x.window("other")
        x.start_quarvel("n")
        x.activate(other)
        x.press_until("ctrl+shift+s", lambda: os.path.exists(record), "the shutdown command")
        with open(record) as f:
            self.assertIn("shutdown", f.read())
        self.assertIsNone(x.quarvel.poll(), "the program keeps processing messages")

    def test_closing_releases_the_grabs(self):
        for how in ("close", "SIGTERM", "SIGINT"):
            with self.subTest(how=how):
                x = ResidentSession(self)
                other = x.window("other")
                x.start_quarvel("d")
                x.wait(lambda: x.main_active(), "the main window to be active")
                if how == "close":
                    x.press("alt+F4")  # the accelerator of the system menu's Close
                else:
                    x.quarvel.send_signal(getattr(signal, how))
                self.assertEqual(x.quarvel.wait(timeout=10), 0)
                x.activate(other)
                x.press("ctrl+shift+0")
                x.settle(other)
                self.assertEqual(len(x.pressed_zero(other)), 1, "the key reached the window")
                x.close()


if __name__ == "__main__":
    unittest.main()
