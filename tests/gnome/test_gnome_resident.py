"""quarvel itself on a headless GNOME Shell with its extension, as a user meets it: hot
keys typed through mutter's remote-desktop interface switch between real windows, keys
that would do nothing reach the focused window, the grabs follow the windows and the
definitions, and nothing stays grabbed once quarvel has ended, even when it is killed."""

import os
import signal
import subprocess
import time
import unittest

import gnome_session
from gnome_session import CTRL, SHIFT, TIMEOUT, wait_for

J, K, L, H, ZERO = 36, 37, 38, 35, 11  # evdev codes
SCAN_J, SCAN_K, SCAN_L = "24", "25", "26"
GRAB_J, GRAB_K = "<Control><Shift>0x2c", "<Control><Shift>0x2d"


class GnomeResident(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.gnome = gnome_session.GnomeSession()

    @classmethod
    def tearDownClass(cls):
        cls.gnome.close()

    def window(self, title):
        window = self.gnome.window(title)
        self.addCleanup(lambda: window.process.poll() is None and window.close())
        return window

    def start(self, *profile, letters=("h",), grabbed=(GRAB_J,)):
        """Writes the profile, starts quarvel (hidden unless told otherwise) and waits until
        the `grabbed` chords are: the profile is read after the first keys are bound."""
        self.gnome.profile(*profile)
        quarvel = self.gnome.start_quarvel(*letters)
        self.addCleanup(lambda: quarvel.poll() is None and self.gnome.stop_quarvel())
        self.gnome.wait_grabbed(*grabbed)
        return quarvel

    def press(self, *keys):
        self.gnome.chord(CTRL, SHIFT, *keys)

    def reaches(self, window, key, focus=True):
        """Presses Ctrl+Shift+key with `window` focused (given the focus first unless told
        not to); true when the key reached it."""
        if focus:
            self.gnome.focus(window)
        before = window.presses().count(key)
        self.press(key)
        self.gnome.settle()
        return window.presses().count(key) > before

    def test_a_switch_key_switches_and_keys_that_would_do_nothing_reach_the_window(self):
        alpha, beta = self.window("alpha"), self.window("beta")
        self.start("--bind", SCAN_J + ":cs=slot0", "--session", "0=BETA",
                   "--bind", SCAN_L + ":cs=slot1", "--session", "1=gamma")
        self.assertFalse(self.reaches(alpha, J))
        self.gnome.wait_focused(beta)
        self.assertTrue(self.reaches(alpha, K), "a key with no definition")
        self.assertTrue(self.reaches(alpha, L), "a switch to a program that is not running")
        self.assertNotIn(J, beta.presses())

    def test_cycling_between_windows_of_the_same_title(self):
        other = self.window("other")
        twins = [self.window("twin"), self.window("twin")]
        self.start("--bind", SCAN_J + ":cs=slot0", "--session", "0=twin", "--loop", "1")
        self.gnome.focus(other)
        for wanted in (twins[0], twins[1], twins[0]):
            self.press(J)
            self.gnome.wait_focused(wanted)

    def test_the_ring_passes_over_an_entry_that_is_not_running(self):
        alpha = self.window("alpha")
        self.window("gamma")
        self.start("--bind", SCAN_J + ":cs=TOGFOR", "--bind", SCAN_K + ":cs=TOGBACK",
                   "--ring", "0=alpha", "--ring", "1=beta", "--ring", "2=gamma")
        self.gnome.focus(alpha)
        titles = {wid: state[4] for wid, state in self.gnome.windows().items()}
        for key, wanted in [(J, "gamma"), (J, "alpha"), (K, "gamma"), (K, "alpha")]:
            self.press(key)
            wait_for(lambda: [titles.get(w) for w in self.gnome.focused()] == [wanted],
                     "%r to have the focus" % wanted)

    def test_minimize_all_and_restore_all(self):
        windows = [self.window(title) for title in ("alpha", "beta")]
        self.start("--bind", SCAN_J + ":cs=MINALL", "--bind", SCAN_K + ":cs=RESALL")
        self.gnome.focus(windows[0])
        minimized = lambda: [self.gnome.windows()[w.id][1] for w in windows]
        self.press(J)
        wait_for(lambda: minimized() == [True, True], "every window minimized")
        self.press(K)
        wait_for(lambda: minimized() == [False, False], "every window restored")

    def test_a_switch_key_follows_its_window_closing_and_opening(self):
        alpha = self.window("alpha")
        beta = self.window("beta")
        self.start("--bind", SCAN_J + ":cs=slot0", "--session", "0=beta")
        self.assertFalse(self.reaches(alpha, J))
        beta.close()
        wait_for(lambda: self.reaches(alpha, J), "the key to reach alpha once beta closed")
        beta = self.window("beta")
        wait_for(lambda: not self.reaches(alpha, J), "the key to be taken again")
        self.gnome.wait_focused(beta)

    def test_a_change_made_with_qvsetup_works_at_once(self):
        alpha, beta = self.window("alpha"), self.window("beta")
        self.start("--session", "0=nothing", grabbed=())
        self.assertTrue(self.reaches(alpha, J), "not bound yet")
        subprocess.run([os.path.join(gnome_session.BIN, "qvsetup"), "Ctrl+Shift+J", "beta",
                        "/Partial"], env=self.gnome.quarvel_env(), check=True,
                       stdout=subprocess.DEVNULL, timeout=TIMEOUT)
        wait_for(lambda: not self.reaches(alpha, J), "the new definition to take the key")
        self.gnome.wait_focused(beta)

    def test_the_view_key_brings_the_hidden_main_window_forward(self):
        alpha = self.window("alpha")
        self.start("--session", "0=nothing", grabbed=())
        self.assertNotIn("Quarvel", [s[4] for s in self.gnome.windows().values()], "hidden")
        self.gnome.focus(alpha)
        main_focused = lambda: [self.gnome.windows()[w][4] for w in self.gnome.focused()] == [
            "Quarvel"]
        # A view key pressed before the main window is registered with the hook is lost (a
        # slow start, under the sanitizers): pressed again until the window comes.
        deadline = time.monotonic() + 6 * TIMEOUT
        while not main_focused():
            self.assertLess(time.monotonic(), deadline, "the main window never got the focus")
            self.press(ZERO)  # the built-in view key
            try:
                wait_for(main_focused, "the main window, a native Wayland window", timeout=1.0)
            except AssertionError:
                pass
        self.assertNotIn(ZERO, alpha.presses())

    def test_a_chord_gnome_holds_stays_with_it_and_is_named_once(self):
        alpha = self.window("alpha")
        self.start("--bind", "3e:a=HOTVIEW", "--bind", SCAN_K + ":cs=HOTVIEW", grabbed=(GRAB_K,))
        report = ("Alt+F4 is bound by the GNOME shortcut 'Close window' and stays with it; "
                  "the other hot keys work.")
        # Said once the profile is read, which is after the keys are first bound.
        wait_for(lambda: report in self.gnome.quarvel_errors(), "the report")
        self.assertFalse(self.reaches(alpha, K), "the other key is Quarvel's")
        self.assertEqual(self.gnome.quarvel_errors().count(report), 1)

    def test_the_extension_switched_off_and_on_again_takes_the_keys_along(self):
        alpha = self.window("alpha")
        # Restore-all consumes its key and leaves the focus where it is: nothing to restore.
        self.start("--bind", SCAN_J + ":cs=RESALL")
        self.assertFalse(self.reaches(alpha, J))
        # GNOME does this when the screen locks and when it is unlocked. Meanwhile the
        # focus stays on alpha: the tests' own hands on the windows go through the extension.
        enable = lambda: self.gnome.extensions_command("enable", gnome_session.UUID)
        self.addCleanup(lambda: wait_for(lambda: self.gnome.has_owner("org.quarvel.Shell"),
                                         "the extension to start"))
        self.addCleanup(enable)
        self.gnome.extensions_command("disable", gnome_session.UUID)
        wait_for(lambda: not self.gnome.has_owner("org.quarvel.Shell"), "the extension to stop")
        self.assertTrue(self.reaches(alpha, J, focus=False), "no grab outlives the extension")
        enable()
        wait_for(lambda: self.gnome.has_owner("org.quarvel.Shell"), "the extension to start")
        wait_for(lambda: not self.reaches(alpha, J, focus=False), "quarvel to grab the key again")
        self.assertNotIn("refused", self.gnome.quarvel_errors())

    def test_every_chord_passes_once_quarvel_has_ended(self):
        alpha = self.window("alpha")
        self.window("beta")
        self.start("--bind", SCAN_J + ":cs=slot0", "--session", "0=beta")
        self.assertFalse(self.reaches(alpha, J))
        self.gnome.stop_quarvel()
        self.assertTrue(self.reaches(alpha, J))
        self.assertTrue(self.reaches(alpha, ZERO), "nor the built-in view key")

    def test_a_killed_quarvel_leaves_no_grab_within_a_second(self):
        alpha = self.window("alpha")
        self.window("beta")
        quarvel = self.start("--bind", SCAN_J + ":cs=slot0", "--session", "0=beta")
        self.assertFalse(self.reaches(alpha, J))
        self.gnome.focus(alpha)
        quarvel.send_signal(signal.SIGKILL)
        quarvel.wait(timeout=TIMEOUT)
        killed = time.monotonic()
        before = alpha.presses().count(J)
        while alpha.presses().count(J) == before:
            self.assertLess(time.monotonic() - killed, 1.0, "the chord still grabbed after 1 s")
            self.press(J)
            time.sleep(0.02)


if __name__ == "__main__":
    unittest.main()
