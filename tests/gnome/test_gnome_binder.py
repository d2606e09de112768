"""The GNOME binder on one headless GNOME Shell with Quarvel's extension, driven by a small
stand-in for the capture: a grabbed chord goes to Quarvel and not to the focused window,
any other chord reaches the window; chords GNOME or another client holds are taken and
named; a client that is killed, or an extension that is switched off, leaves no grab
behind; an extension switched on again asks for the grabs anew."""

import os
import sys
import time
import unittest

import gnome_session
from gnome_session import ALT, CTRL, UUID, BinderCheck, wait_for

J, K, L = 36, 37, 38  # evdev codes
CTRL_ALT_J, CTRL_ALT_K, CTRL_ALT_L = 0x2403, 0x2503, 0x2603  # scan code << 8 | Ctrl 2 | Alt 1
ALT_TAB, ALT_F4 = 0x0F01, 0x3E01
NO_KEY = 0xFF03  # a scan code that names no key


class GnomeBinder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.gnome = gnome_session.GnomeSession()
        # Made first: a window that has just mapped can take the focus a while later.
        cls.other = cls.gnome.window("other", focus=False)
        cls.target = cls.gnome.window("target")

    @classmethod
    def tearDownClass(cls):
        cls.gnome.close()

    def setUp(self):
        self.gnome.focus(self.target)

    def check(self):
        check = BinderCheck(self.gnome)
        self.addCleanup(lambda: check.process.poll() is None and check.end())
        return check

    def reaches_target(self, *chord):
        """Presses the chord; true when its last key reaches the focused window."""
        before = len(self.target.presses())
        self.gnome.chord(*chord)
        # The Ctrl and Alt before it arrive in any case: wait for them, then a little more
        # for the key itself.
        wait_for(lambda: len(self.target.presses()) >= before + len(chord) - 1, "the modifiers")
        time.sleep(0.1)
        return chord[-1] in self.target.presses()[before:]

    def test_a_grabbed_chord_goes_to_quarvel_and_every_other_to_the_window(self):
        check = self.check()
        self.assertEqual(check.bind(5, CTRL_ALT_J), "done")
        self.assertEqual(check.bind(5, CTRL_ALT_J), "done", "binding twice is no error")
        for step in range(3):  # bound and unbound, again and again
            with self.subTest(step=step):
                self.assertFalse(self.reaches_target(CTRL, ALT, J))
                check.wait_event("pressed 5")
                self.assertTrue(self.reaches_target(CTRL, ALT, K), "a chord never bound")
                self.assertEqual(check.unbind(5, CTRL_ALT_J), "done")
                self.assertTrue(self.reaches_target(CTRL, ALT, J))
                self.assertEqual(check.bind(5, CTRL_ALT_J), "done")
        self.assertEqual(check.unbind(5, CTRL_ALT_J), "done")
        self.assertEqual(check.unbind(5, CTRL_ALT_J), "done", "unbinding twice is no error")
        self.assertEqual(check.events, [], "no press was reported for the unbound chord")

    def test_chords_that_gnome_or_another_client_holds_are_taken_and_named(self):
        check, other = self.check(), self.check()
        self.assertEqual(other.bind(7, CTRL_ALT_L), "done")
        # (key code, result of a bind, who holds it)
        cases = [
            (ALT_TAB, "taken", "the GNOME shortcut 'Switch applications'"),
            (ALT_F4, "taken", "the GNOME shortcut 'Close window'"),
            (CTRL_ALT_L, "taken", "another copy of Quarvel"),
            (NO_KEY, "unnamed", ""),
            (CTRL_ALT_K, "done", ""),
        ]
        for code, result, holder in cases:
            with self.subTest(code=hex(code)):
                self.assertEqual(check.taken(1, code), holder)
                self.assertEqual(check.bind(1, code), result)
                if result == "done":
                    self.assertEqual(check.taken(1, code), "", "its own chord")
                    self.assertEqual(check.unbind(1, code), "done")
        # The other client's chord reports to that client alone.
        self.assertFalse(self.reaches_target(CTRL, ALT, L))
        other.wait_event("pressed 7")
        self.assertEqual(check.events, [])

    def test_a_planned_switch_is_carried_out_by_the_shell_at_the_press(self):
        other = self.other
        check = self.check()
        self.assertEqual(check.bind(5, CTRL_ALT_J), "done")
        # The check never switches: a focus that moves is the Shell's doing.
        check.plan(5, other.id)
        self.assertFalse(self.reaches_target(CTRL, ALT, J))
        check.wait_event("pressed 5")
        self.gnome.wait_focused(other)
        self.gnome.focus(self.target)
        check.plan(5, 0)
        self.assertFalse(self.reaches_target(CTRL, ALT, J))
        check.wait_event("pressed 5")
        self.assertEqual(self.gnome.focused(), [self.target.id], "no switch planned any more")

    def test_a_killed_client_leaves_no_grab_within_a_second(self):
        check = self.check()
        self.assertEqual(check.bind(5, CTRL_ALT_J), "done")
        self.assertFalse(self.reaches_target(CTRL, ALT, J))
        check.kill()
        killed = time.monotonic()
        before = len(self.target.presses())
        while J not in self.target.presses()[before:]:
            self.assertLess(time.monotonic() - killed, 1.0, "the chord still grabbed after 1 s")
            self.gnome.chord(CTRL, ALT, J)
            time.sleep(0.02)

    def test_the_extension_switched_off_drops_the_grabs_and_switched_on_asks_again(self):
        check = self.check()
        self.assertEqual(check.bind(5, CTRL_ALT_J), "done")
        self.assertEqual(self.gnome.extensions_command("disable", UUID).returncode, 0)
        wait_for(lambda: not self.gnome.has_owner("org.quarvel.Shell"), "the extension to stop")
        self.assertTrue(self.reaches_target(CTRL, ALT, J), "disable() released the grab")
        self.assertEqual(check.bind(6, CTRL_ALT_K), "deferred", "nothing to grab with")
        self.assertEqual(self.gnome.extensions_command("enable", UUID).returncode, 0)
        check.wait_event("lost")
        self.assertEqual(check.bind(5, CTRL_ALT_J), "done")
        self.assertFalse(self.reaches_target(CTRL, ALT, J))
        check.wait_event("pressed 5")


if __name__ == "__main__":
    unittest.main()
