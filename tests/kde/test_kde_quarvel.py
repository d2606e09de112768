"""quarvel itself on a headless KWin that grants every client its restricted interfaces, as
a user meets it: hot keys pressed through KWin's fake keyboard switch between real
windows, cycle through windows of one title, step through the ring past a program that is
not running, minimize and restore; a key that does nothing reaches the focused window
exactly as without Quarvel; a switch key follows its window closing and opening again;
qvsetup's change works at once; and once Quarvel ends every chord reaches the window."""

import os
import subprocess
import unittest

import kwin_session
from kwin_session import KEYS, TIMEOUT, wait_for

J, K, L, H, M = "24", "25", "26", "23", "32"  # scan codes

KWIN = None


def setUpModule():
    global KWIN
    KWIN = kwin_session.KWinSession(trusted=True)


def tearDownModule():
    KWIN.close()


class Quarvel(unittest.TestCase):
    def setUp(self):
        self.windows = []

    def tearDown(self):
        for window in self.windows:
            window.close()

    def window(self, title):
        window = KWIN.window(title)
        self.windows.append(window)
        return window

    def start(self, *profile, bound, args=("h",)):
        """Starts quarvel with the profile; once it says how its keys work, it holds
        `bound` keys (the built-in view key Ctrl+Shift+0 among them)."""
        KWIN.profile("--session", "31=unused", *profile)  # complete: no dialog at start
        quarvel = KWIN.start_quarvel(*args)
        self.quarvel_pid = quarvel.pid
        self.addCleanup(lambda: quarvel.poll() is not None or KWIN.stop_quarvel(quarvel))
        self.assertEqual(len(KWIN.quarvel_chords()), bound, KWIN.quarvel_chords())
        return quarvel

    def focus(self, window):
        KWIN.run_script("""
(function () {
  var list = workspace.clientList();
  for (var i = 0; i < list.length; i++) if (list[i].pid === %d) workspace.activeClient = list[i];
})();""" % window.process.pid)
        KWIN.wait_active(window)

    def test_a_switch_key_switches_and_keys_that_do_nothing_pass_as_without_quarvel(self):
        alpha = self.window("alpha")
        beta = self.window("beta")
        self.focus(alpha)
        # What alpha receives for these chords with no Quarvel running.
        absent_before = KWIN.typed(alpha, "ctrl+shift+k")
        unbound_before = KWIN.typed(alpha, "ctrl+shift+l")
        self.start("--bind", J + ":cs=slot0", "--session", "0=BETA",
                   "--bind", K + ":cs=slot1", "--session", "1=gamma", bound=2)
        self.assertIn("quarvel: desktop: KDE Plasma, windows through KDE's window-management "
                      "protocol. Switch to a window: yes, also on another virtual desktop; "
                      "minimize: yes; maximize: yes; restore: yes.", KWIN.quarvel_errors())
        self.assertIn("quarvel: hot keys: KDE global shortcuts, kept to the keys that act now",
                      KWIN.quarvel_errors())
        self.assertEqual(KWIN.typed(alpha, "ctrl+shift+k"), absent_before)
        self.assertEqual(KWIN.typed(alpha, "ctrl+shift+l"), unbound_before)
        KWIN.press("ctrl+shift+j")
        KWIN.wait_active(beta)
        self.assertNotIn(KEYS["j"], alpha.pressed() + beta.pressed())

    def test_cycling_between_windows_of_the_same_title(self):
        other = self.window("other")
        first, second = self.window("twin"), self.window("twin")
        self.focus(other)
        self.start("--bind", J + ":cs=slot0", "--session", "0=twin", "--loop", "1", bound=2)
        for wanted in (first, second, first):
            KWIN.press("ctrl+shift+j")
            KWIN.wait_active(wanted)

    def test_the_ring_passes_over_a_program_that_is_not_running(self):
        alpha, gamma = self.window("alpha"), self.window("gamma")
        self.focus(alpha)
        self.start("--bind", J + ":cs=TOGFOR", "--bind", K + ":cs=TOGBACK",
                   "--ring", "0=alpha", "--ring", "1=beta", "--ring", "2=gamma", bound=3)
        KWIN.press("ctrl+shift+j")
        KWIN.wait_active(gamma)
        KWIN.press("ctrl+shift+j")
        KWIN.wait_active(alpha)
        KWIN.press("ctrl+shift+k")
        KWIN.wait_active(gamma)

    def test_minimize_and_restore_the_ring(self):
        subject = self.window("subject")
        bystander = self.window("bystander")
        self.focus(bystander)
        self.start("--bind", H + ":cs=TOGMIN", "--bind", L + ":cs=TOGRES",
                   "--bind", M + ":cs=TOGMAX", "--ring", "0=subject", bound=4)
        KWIN.press("ctrl+shift+m")
        wait_for(lambda: subject.state()["maximized"], "the ring's window to maximize")
        KWIN.press("ctrl+shift+l")
        wait_for(lambda: not subject.state()["maximized"], "the ring's window to restore")
        KWIN.press("ctrl+shift+h")
        wait_for(lambda: subject.state()["minimized"], "the ring's window to minimize")
        self.assertFalse(bystander.state()["minimized"])
        KWIN.press("ctrl+shift+l")
        wait_for(lambda: not subject.state()["minimized"], "the ring's window to come back")

    def test_a_switch_key_follows_its_window_closing_and_opening_again(self):
        alpha = self.window("alpha")
        beta = self.window("beta")
        self.focus(alpha)
        self.start("--bind", J + ":cs=slot0", "--session", "0=beta", bound=2)
        KWIN.press("ctrl+shift+j")
        KWIN.wait_active(beta)
        self.windows.remove(beta)
        beta.close()
        self.focus(alpha)
        # Once the bindings follow the close, the key reaches alpha.
        wait_for(lambda: KEYS["j"] in [c for c, _ in KWIN.typed(alpha, "ctrl+shift+j")],
                 "the key to reach alpha")
        beta = self.window("beta")
        self.focus(alpha)
        # The window is back: once the bindings follow, the key is taken and switches. The
        # switch can come before the sentinel key, which then goes to beta.
        def taken():
            before = len(alpha.keys())
            KWIN.press("ctrl+shift+j")
            KWIN.settle_any([alpha, beta])
            return KEYS["j"] not in [c for c, _ in alpha.keys()[before:]]
        wait_for(taken, "the key to be taken again")
        KWIN.wait_active(beta)

    def test_a_change_by_qvsetup_works_while_quarvel_runs(self):
        alpha = self.window("alpha")
        beta = self.window("beta")
        self.focus(alpha)
        self.start("--bind", J + ":cs=slot0", "--session", "0=beta", bound=2)
        subprocess.run([os.path.join(kwin_session.BIN, "qvsetup"), "Ctrl+Shift+J", "ALPHA",
                        "/Quiet"], env=KWIN.env, check=True, timeout=TIMEOUT)
        self.focus(beta)
        wait_for(lambda: KWIN.press("ctrl+shift+j") or alpha.state()["active"],
                 "the new definition to switch to alpha")

    def test_the_view_key_brings_the_main_window_forward(self):
        alpha = self.window("alpha")
        self.start(bound=1, args=())
        wait_for(lambda: any(w["title"] == "Quarvel" for w in KWIN.windows()),
                 "the main window to map")
        main = next(w for w in KWIN.windows() if w["title"] == "Quarvel")
        self.focus(alpha)
        KWIN.press("ctrl+shift+0")  # the built-in view key
        wait_for(lambda: any(w["title"] == "Quarvel" and w["active"] for w in KWIN.windows()),
                 "the main window to come forward")
        self.assertEqual(main["pid"], self.quarvel_pid)
        self.assertNotIn(KEYS["0"], alpha.pressed())

    def test_every_chord_passes_once_quarvel_ends(self):
        alpha = self.window("alpha")
        self.window("beta")
        self.focus(alpha)
        quarvel = self.start("--bind", J + ":cs=slot0", "--session", "0=beta",
                             "--bind", K + ":cs=HOTVIEW", bound=3)
        self.assertNotIn(KEYS["k"], [c for c, _ in KWIN.typed(alpha, "ctrl+shift+k")])
        KWIN.stop_quarvel(quarvel)
        for chord, key in (("ctrl+shift+j", "j"), ("ctrl+shift+k", "k"), ("ctrl+shift+0", "0")):
            with self.subTest(chord=chord):
                self.assertIn(KEYS[key], [c for c, _ in KWIN.typed(alpha, chord)])


if __name__ == "__main__":
    unittest.main()
