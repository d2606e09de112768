"""The KGlobalAccel binder on a headless KWin, driven by qv_kde_binder_driver standing in
for the capture, with keys pressed through KWin's fake keyboard: a bound chord is consumed
and reported once per press, an unbound one reaches the focused window, the user's own
KDE shortcut is left alone and named, and nothing of Quarvel's holds a key once it ends,
also after it was killed."""

import os
import signal
import subprocess
import sys
import time
import unittest

import dbus

import kwin_session
from kwin_session import KEYS, TIMEOUT, wait_for

# Key codes of the key table: scan code << 8 | Alt 0x01, Ctrl 0x02, Shift 0x04.
CTRL_ALT_J = "2403"
CTRL_ALT_K = "2503"
ALT_F4 = "3e01"
CTRL, ALT, SHIFT = 0x04000000, 0x08000000, 0x02000000
QT_KEY_J = 0x4a

KWIN = None


def setUpModule():
    global KWIN
    KWIN = kwin_session.KWinSession(trusted=True)


def tearDownModule():
    KWIN.close()


class Driver:
    """qv_kde_binder_driver: one command per call; the binder's events are kept."""

    def __init__(self, test):
        self.process = subprocess.Popen([os.path.join(kwin_session.BIN, "qv_kde_binder_driver")],
                                        env=KWIN.env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.events = []
        test.addCleanup(self.end)
        line = self.process.stdout.readline().strip()
        if line != "ready to bind":
            raise AssertionError("the driver did not start: %r %s" % (line, self.process.stderr.read()))

    def ask(self, *words):
        self.process.stdin.write(" ".join(str(w) for w in words) + "\n")
        self.process.stdin.flush()
        while True:
            line = self.process.stdout.readline().strip()
            if not line:
                raise AssertionError("the driver ended")
            if line.split()[0] in ("pressed", "lost", "ready", "gone"):
                self.events.append(line)
                continue
            return line

    def bind(self, index, code):
        return self.ask("bind", index, code)

    def unbind(self, index, code):
        return self.ask("unbind", index, code)

    def collect(self):
        """The events so far (a harmless command reads what has arrived)."""
        self.ask("name", 0, "0")
        return list(self.events)

    def expect(self, events):
        """Waits for the events: a press reaches the window on another way than its report
        reaches the driver, so the report may come after the window has the next key."""
        wait_for(lambda: self.collect() == events,
                 "the events %r (now %r)" % (events, self.events))

    def end(self):
        if self.process.stdin.closed:
            return
        try:
            self.process.stdin.close()
        except BrokenPipeError:
            pass
        self.process.wait(timeout=TIMEOUT)
        for stream in (self.process.stdout, self.process.stderr):
            stream.close()


def free_for_another_component(qt_key):
    """Whether another program could take the chord now: it registers it, then lets it go."""
    action = ["qv-test-other", "probe", "Another program", "Probe"]
    kga = ("org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel")
    KWIN.call(*kga, "doRegister", action, signature="as")
    keys = KWIN.call(*kga, "setShortcut", action, [dbus.Int32(qt_key)], dbus.UInt32(6),
                     signature="asaiu")
    KWIN.call(*kga, "unregister", "qv-test-other", "probe", signature="ss")
    return [int(k) for k in keys] == [qt_key]


class Binder(unittest.TestCase):
    def setUp(self):
        self.window = KWIN.window("target")
        self.addCleanup(self.window.close)
        KWIN.wait_active(self.window)

    def test_a_bound_chord_is_consumed_and_reported_and_an_unbound_one_passes(self):
        driver = Driver(self)
        self.assertEqual(driver.ask("name", 5, CTRL_ALT_J), "name Ctrl+Alt+J")
        self.assertEqual(driver.bind(5, CTRL_ALT_J), "result Done")
        KWIN.press("ctrl+alt+j")
        KWIN.press("ctrl+alt+k")  # never bound
        KWIN.settle(self.window)
        driver.expect(["pressed 5"])
        self.assertNotIn(KEYS["j"], self.window.pressed())
        self.assertIn(KEYS["k"], self.window.pressed())
        # KWin hands the consumed chord's release to the focused window all the same.
        self.assertIn((KEYS["j"], "released"), self.window.keys())

        self.assertEqual(driver.unbind(5, CTRL_ALT_J), "result Done")
        KWIN.press("ctrl+alt+j")
        KWIN.settle(self.window)
        self.assertIn(KEYS["j"], self.window.pressed())
        self.assertEqual(driver.collect(), ["pressed 5"], "no report once unbound")
        self.assertEqual(driver.bind(5, CTRL_ALT_J), "result Done", "bound again")
        KWIN.press("ctrl+alt+j")
        KWIN.settle(self.window)
        driver.expect(["pressed 5", "pressed 5"])

    def test_a_held_chord_is_reported_once(self):
        driver = Driver(self)
        self.assertEqual(driver.bind(5, CTRL_ALT_J), "result Done")
        codes = [KEYS["ctrl"], KEYS["alt"], KEYS["j"]]
        KWIN._keys("down " + " ".join(map(str, codes)))
        time.sleep(1.5)  # past KWin's repeat delay
        KWIN._keys("up " + " ".join(map(str, reversed(codes))))
        KWIN.settle(self.window)
        driver.expect(["pressed 5"])
        time.sleep(0.2)  # a second report, were there one, would come within this
        self.assertEqual(driver.collect(), ["pressed 5"])

    def test_a_chord_of_a_kde_shortcut_is_taken_and_named(self):
        driver = Driver(self)
        self.assertEqual(driver.ask("taken", 7, ALT_F4), "taken the KDE shortcut 'Close Window' of KWin")
        self.assertEqual(driver.bind(7, ALT_F4), "result Taken")
        self.assertEqual(driver.ask("taken", 5, CTRL_ALT_J), "taken")
        # Right Ctrl alone would catch every Ctrl press: it has no chord here.
        self.assertEqual(driver.bind(8, "5b02"), "result Unnamed")

    def test_nothing_holds_a_key_once_quarvel_ends(self):
        driver = Driver(self)
        self.assertEqual(driver.bind(5, CTRL_ALT_J), "result Done")
        self.assertEqual(driver.bind(6, CTRL_ALT_K), "result Done")
        self.assertEqual(driver.unbind(6, CTRL_ALT_K), "result Done")
        self.assertFalse(free_for_another_component(CTRL | ALT | QT_KEY_J), "held while it runs")
        driver.end()
        KWIN.press("ctrl+alt+j")
        KWIN.press("ctrl+alt+k")
        KWIN.settle(self.window)
        self.assertIn(KEYS["j"], self.window.pressed())
        self.assertIn(KEYS["k"], self.window.pressed())
        self.assertTrue(free_for_another_component(CTRL | ALT | QT_KEY_J))
        self.assertTrue(free_for_another_component(CTRL | ALT | 0x4b))

    def test_a_killed_copy_leaves_nothing_to_the_next(self):
        killed = Driver(self)
        self.assertEqual(killed.bind(5, CTRL_ALT_J), "result Done")
        killed.process.send_signal(signal.SIGKILL)
        killed.process.wait(timeout=TIMEOUT)
        # Still held: KGlobalAccel does not know that its owner died.
        KWIN.press("ctrl+alt+j")
        KWIN.settle(self.window)
        self.assertNotIn(KEYS["j"], self.window.pressed())
        # The next copy clears what the killed one left before it binds anything.
        Driver(self).end()
        KWIN.press("ctrl+alt+j")
        KWIN.settle(self.window)
        self.assertIn(KEYS["j"], self.window.pressed())


if __name__ == "__main__":
    unittest.main()
