"""Nothing of quarvel stays active once it ends on KDE Plasma, also when it is killed: its
watchdog (quarvel-kde-watchdog) unregisters quarvel's KGlobalAccel actions and unloads its
KWin script, so that the chords reach the focused window again at once, and hold no key
in a later session with the same HOME. A normal end needs nothing of the watchdog, and a
copy started while a dead one's watchdog is still at work binds its keys after it."""

import glob
import os
import re
import shutil
import signal
import tempfile
import time
import unittest

import dbus

import kwin_session
from kwin_session import KEYS, TIMEOUT, wait_for
from test_kde_untrusted import keyboard_file

J = "24"  # scan code
CTRL_SHIFT_J = 0x04000000 | 0x02000000 | 0x4A  # Qt's code of the chord


def children(pid):
    """The pids of the process's children."""
    found = []
    for path in glob.glob("/proc/%d/task/*/children" % pid):
        with open(path) as f:
            found += [int(p) for p in f.read().split()]
    return found


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(")")[-1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def free_for_another_program(kwin):
    return bool(kwin.call("org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel",
                          "isGlobalShortcutAvailable", dbus.Int32(CTRL_SHIFT_J), "another",
                          signature="is"))


def loaded_scripts(kwin):
    """KWin 5's objects of its loaded scripts: /0, /1, ..."""
    xml = str(kwin.call("org.kde.KWin", "/", "org.freedesktop.DBus.Introspectable", "Introspect"))
    return [n for n in re.findall(r'<node name="([^"]+)"', xml) if n.isdigit()]


class End(unittest.TestCase):
    def session(self, **options):
        kwin = kwin_session.KWinSession(**options)
        self.addCleanup(kwin.close)
        return kwin

    def start(self, kwin, *args):
        """quarvel with Ctrl+Shift+J switching to "beta"; its watchdog's pid."""
        kwin.profile("--session", "31=unused", "--bind", J + ":cs=slot0", "--session", "0=beta")
        quarvel = kwin.start_quarvel("h", *args)
        self.addCleanup(lambda: quarvel.poll() is not None or kwin.stop_quarvel(quarvel))
        watchdogs = wait_for(lambda: children(quarvel.pid), "quarvel's watchdog")
        self.assertEqual(len(watchdogs), 1, "one watchdog")
        return quarvel, watchdogs[0]

    def passes(self, kwin, window):
        return KEYS["j"] in [code for code, _ in kwin.typed(window, "ctrl+shift+j")]

    def test_a_killed_quarvel_leaves_no_chord_active_in_this_session_or_a_later_one(self):
        home = tempfile.mkdtemp(prefix="qv-kwin-home-")
        self.addCleanup(shutil.rmtree, home, True)
        kwin = self.session(home=home)
        kwin.window("beta")
        alpha = kwin.window("alpha")
        kwin.wait_active(alpha)

        quarvel, watchdog = self.start(kwin)
        kwin.stop_quarvel(quarvel)
        wait_for(lambda: not alive(watchdog), "the watchdog to end with quarvel's normal end")

        quarvel, watchdog = self.start(kwin)
        self.assertFalse(free_for_another_program(kwin), "quarvel holds the chord")
        quarvel.send_signal(signal.SIGKILL)
        quarvel.wait(timeout=TIMEOUT)
        wait_for(lambda: self.passes(kwin, alpha), "the chord to reach alpha", timeout=1.0)
        # KWin stops consuming the chord of a client that went away by itself; the action
        # stays registered, holding its key for every other program, until the watchdog
        # has unregistered it, which it has done once it ends.
        wait_for(lambda: not alive(watchdog), "the watchdog to end")
        self.assertTrue(free_for_another_program(kwin))
        kwin.close()

        # A later session with the same HOME, before quarvel starts again: KWin reads what
        # it keeps of its shortcuts there, and nothing of quarvel's takes the key.
        later = self.session(home=home)
        alpha = later.window("alpha")
        later.wait_active(alpha)
        self.assertTrue(self.passes(later, alpha))
        self.assertTrue(free_for_another_program(later))
        self.assertEqual(later.quarvel_chords(), [])

    def test_a_killed_quarvels_kwin_script_is_unloaded(self):
        kwin = self.session(trusted=False, applications=keyboard_file())
        kwin.window("beta")
        before = loaded_scripts(kwin)
        quarvel, watchdog = self.start(kwin)
        self.assertIn("windows through a KWin script", kwin.quarvel_errors())
        self.assertEqual(len(loaded_scripts(kwin)), len(before) + 1)
        quarvel.send_signal(signal.SIGKILL)
        quarvel.wait(timeout=TIMEOUT)
        wait_for(lambda: loaded_scripts(kwin) == before, "the script to be unloaded")
        wait_for(lambda: not alive(watchdog), "the watchdog to end")

    def test_a_copy_started_while_a_killed_ones_watchdog_works_binds_after_it(self):
        kwin = self.session()
        beta = kwin.window("beta")
        alpha = kwin.window("alpha")
        kwin.wait_active(alpha)
        quarvel, watchdog = self.start(kwin)
        # The watchdog is held up until the next copy has started, as if slow to undo.
        os.kill(watchdog, signal.SIGSTOP)
        quarvel.send_signal(signal.SIGKILL)
        quarvel.wait(timeout=TIMEOUT)
        next_copy = kwin.spawn_quarvel("h")
        self.addCleanup(lambda: next_copy.poll() is not None or kwin.stop_quarvel(next_copy))
        wait_for(lambda: "quarvel: desktop:" in kwin.quarvel_errors(), "the next copy's desktop")
        time.sleep(0.3)  # were it not waiting, its keys would be bound by now
        self.assertNotIn("hot keys:", kwin.quarvel_errors(), "it waits for the watchdog")
        os.kill(watchdog, signal.SIGCONT)
        wait_for(lambda: "quarvel: hot keys:" in kwin.quarvel_errors(), "the next copy's keys")
        wait_for(lambda: not alive(watchdog), "the watchdog to end")
        # The old watchdog undid only what the killed copy held: the new copy's chord works.
        kwin.press("ctrl+shift+j")
        kwin.wait_active(beta)
        self.assertEqual(len(kwin.quarvel_chords()), 2)


if __name__ == "__main__":
    unittest.main()
