"""The binder's chords stay on their physical keys whatever the layout: on a KWin whose
layouts are US and German, the key at the place of a US Z binds as Ctrl+Alt+Z in the US
layout and as Ctrl+Alt+Y in the German one, and a switch of the layout has the binder
name its chords anew (the capture is told Lost and binds again)."""

import unittest

import dbus

import kwin_session
from kwin_session import KEYS, TIMEOUT, wait_for
from test_kde_binder import Driver
import test_kde_binder

# The key at the place of a US Z (scan code 0x2C), with Ctrl+Alt.
CTRL_ALT_Z_PLACE = "2c03"
GERMAN = 1  # the layout's index in the list below

KWIN = None


def setUpModule():
    global KWIN
    KWIN = kwin_session.KWinSession(trusted=True, config={
        "kxkbrc": "[Layout]\nLayoutList=us,de\nUse=true\n"})
    test_kde_binder.KWIN = KWIN  # the driver starts in this session


def tearDownModule():
    KWIN.close()


def set_layout(index):
    KWIN.call("org.kde.keyboard", "/Layouts", "org.kde.KeyboardLayouts", "setLayout",
              dbus.UInt32(index), signature="u")
    wait_for(lambda: int(KWIN.call("org.kde.keyboard", "/Layouts", "org.kde.KeyboardLayouts",
                                   "getLayout")) == index, "layout %d" % index)


class Layouts(unittest.TestCase):
    def setUp(self):
        set_layout(0)
        self.window = KWIN.window("target")
        self.addCleanup(self.window.close)
        KWIN.wait_active(self.window)

    def test_a_chord_follows_its_physical_key_when_the_layout_changes(self):
        driver = Driver(self)
        self.assertEqual(driver.ask("name", 5, CTRL_ALT_Z_PLACE), "name Ctrl+Alt+Z")
        self.assertEqual(driver.bind(5, CTRL_ALT_Z_PLACE), "result Done")
        KWIN.press("ctrl+alt+z")
        KWIN.settle(self.window, "q")
        driver.expect(["pressed 5"])

        set_layout(GERMAN)
        wait_for(lambda: "lost" in driver.collect(), "the binder to name its chords anew")
        self.assertEqual(driver.ask("name", 5, CTRL_ALT_Z_PLACE), "name Ctrl+Alt+Y")
        self.assertEqual(driver.bind(5, CTRL_ALT_Z_PLACE), "result Done")
        # The same physical key is still the hot key; the key that gives Z in German
        # (a US Y) reaches the window.
        KWIN.press("ctrl+alt+z")
        KWIN.press("ctrl+alt+y")
        KWIN.settle(self.window, "q")
        driver.expect(["pressed 5", "lost", "pressed 5"])
        self.assertNotIn(KEYS["z"], self.window.pressed())
        self.assertIn(KEYS["y"], self.window.pressed())

    def test_a_copy_started_in_the_german_layout_binds_the_physical_key(self):
        set_layout(GERMAN)
        driver = Driver(self)
        self.assertEqual(driver.ask("name", 5, CTRL_ALT_Z_PLACE), "name Ctrl+Alt+Y")
        self.assertEqual(driver.bind(5, CTRL_ALT_Z_PLACE), "result Done")
        KWIN.press("ctrl+alt+z")
        KWIN.settle(self.window, "q")
        driver.expect(["pressed 5"])
        self.assertNotIn(KEYS["z"], self.window.pressed())


if __name__ == "__main__":
    unittest.main()
