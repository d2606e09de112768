"""Chords are physical keys whatever the layout: on a GNOME Shell with the German layout,
where the key in the US Y position types z, Ctrl+Alt+Y names that key, a GNOME shortcut on
Ctrl+Alt+z holds it, and the key in the US Z position (typing y) is free."""

import time
import unittest

import gnome_session
from gnome_session import ALT, CTRL, BinderCheck

US_Y, US_Z = 21, 44                     # evdev codes
CTRL_ALT_Y, CTRL_ALT_Z = 0x1503, 0x2C03  # scan code << 8 | Ctrl 2 | Alt 1
UNICODE_Z = 122


class GermanLayout(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.gnome = gnome_session.GnomeSession(settings=[
            ("org.gnome.desktop.input-sources", "sources", "[('xkb', 'de')]"),
            ("org.gnome.desktop.wm.keybindings", "minimize", "['<Control><Alt>z']"),
        ])

    @classmethod
    def tearDownClass(cls):
        cls.gnome.close()

    def test_a_chord_is_the_physical_key_and_is_compared_as_one(self):
        target = self.gnome.window("target")
        before = len(target.unicodes())
        self.gnome.chord(US_Y)
        gnome_session.wait_for(lambda: len(target.unicodes()) > before, "the key to arrive")
        self.assertEqual(target.unicodes()[before:], [UNICODE_Z], "the German layout is in force")

        check = BinderCheck(self.gnome)
        self.addCleanup(check.end)
        self.assertEqual(check.taken(1, CTRL_ALT_Y), "the GNOME shortcut 'Minimize window'")
        self.assertEqual(check.bind(1, CTRL_ALT_Y), "taken")
        self.assertEqual(check.taken(2, CTRL_ALT_Z), "")
        self.assertEqual(check.bind(2, CTRL_ALT_Z), "done")
        before = len(target.presses())
        self.gnome.chord(CTRL, ALT, US_Z)
        check.wait_event("pressed 2")
        time.sleep(0.1)
        self.assertNotIn(US_Z, target.presses()[before:])


if __name__ == "__main__":
    unittest.main()
