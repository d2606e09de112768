"""The X keyboard never waits on the profile or on the emulator bridge: while qvsetup holds
the profile's lock (waiting for its text on standard input) and OK is pressed in the key
definition dialog, and while a slow emulator bridge answers as the dialog opens, unbound
keys reach the focused window and a bound key switches. Saving then says that another
program is changing the profile, after 2 s, and what qvsetup stores later is taken."""

import fcntl
import os
import subprocess
import time
import unittest

import harness
from resident_session import ResidentSession

QVSETUP = os.path.join(harness.BIN, "qvsetup")
BUILD = os.environ.get("QV_BUILD_DIR", os.path.join(os.path.dirname(__file__), "../../build/default"))
TEST_BRIDGE = os.path.join(BUILD, "tests", "dialogs", "emubridge")


class KeyboardNeverWaits(unittest.TestCase):
    def start(self, bridge_sessions=None):
        """A desktop with quarvel; with `bridge_sessions`, the test emulator bridge answers
        with that fixture."""
        self.x = ResidentSession(self)
        if bridge_sessions is not None:
            fixture = os.path.join(self.x.tmp, "sessions")
            with open(fixture, "w") as f:
                f.write(bridge_sessions)
            self.x.env.update(LD_LIBRARY_PATH=TEST_BRIDGE, QUARVEL_TEST_EMUBRIDGE=fixture)
        self.target, self.editor = self.x.window("target"), self.x.window("editor")
        self.qvsetup("Ctrl+Shift+A", "TARGET")
        self.x.start_quarvel("h")
        self.folder = os.path.join(self.x.tmp, "config", "quarvel", "OS2")

    def qvsetup(self, *args):
        done = subprocess.run([QVSETUP, *args, "/Quiet"], env=self.x.env, capture_output=True)
        self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace"))

    def window_named(self, pattern):
        found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                str(self.x.quarvel.pid), "--name", pattern],
                               env=self.x.env, capture_output=True, text=True).stdout.split()
        return int(found[0]) if found else None

    def cannot_save_box(self):
        # The main window was shown for the dialog: the box is the other window of its name.
        found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                str(self.x.quarvel.pid), "--name", "^Quarvel$"],
                               env=self.x.env, capture_output=True, text=True).stdout.split()
        boxes = [int(w) for w in found if int(w) != self.x.main]
        return boxes[0] if boxes else None

    def open_key_dialog(self, wait=True):
        x = self.x
        x.press_until("ctrl+shift+0", x.main_active, "the main window to be shown")
        x.press("ctrl+d")
        if wait:
            return harness.wait_for(lambda: self.window_named("^Key Definitions$"), "the dialog")
        return None

    def profile_locked(self):
        fd = os.open(self.folder, os.O_RDONLY)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return False
        except BlockingIOError:
            return True
        finally:
            os.close(fd)

    def keyboard_is_live(self, still_waiting):
        """Five unbound keys into the editor, the bound key that switches to the target,
        five more into the target: all of them through while `still_waiting` holds, that
        is while quarvel waits for the other program."""
        x = self.x
        x.xdotool("windowactivate", str(self.editor.id))
        harness.wait_for(lambda: x.active() == self.editor.id, "the editor to be active")
        before_editor, before_target = len(self.editor.pressed("x")), len(self.target.pressed("x"))
        started = time.monotonic()
        arrived = lambda: (len(self.editor.pressed("x")) - before_editor,
                           len(self.target.pressed("x")) - before_target)
        try:
            x.xdotool("key", "--delay", "20", *["x"] * 5)
            x.press("ctrl+shift+a")
            # The window manager carries out the switch when it gets to it: keys typed
            # before that still go to the editor.
            harness.wait_for(lambda: x.active() == self.target.id, "")
            x.xdotool("key", "--delay", "20", *["x"] * 5)
            harness.wait_for(lambda: arrived() == (5, 5), "")
        except AssertionError:
            raise AssertionError("the keyboard waited: of 5 keys each, the editor had %d and "
                                 "the target %d" % arrived()) from None
        took = time.monotonic() - started
        self.assertTrue(still_waiting(), "the keys came only once the wait was over")
        return took

    def test_while_qvsetup_holds_the_profile_and_ok_is_pressed(self):
        self.start()
        x = self.x
        dialog = self.open_key_dialog()
        setup = subprocess.Popen([QVSETUP, "@/dev/stdin"], env=x.env, stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(lambda: setup.poll() is None and setup.kill())
        harness.wait_for(self.profile_locked, "qvsetup to hold the profile's lock")
        x.xdotool("windowactivate", "--sync", str(dialog))
        x.press("Return")
        pressed_ok = time.monotonic()
        took = self.keyboard_is_live(lambda: setup.poll() is None and self.profile_locked())
        print("\nkeys in and switched %.0f ms after OK, qvsetup holding the lock" % (took * 1e3))

        # After 2 s, the reason; the dialog's definitions stay in force meanwhile.
        harness.wait_for(lambda: "another program is changing the profile" in x.quarvel_errors(),
                         "the cannot-save message")
        waited = time.monotonic() - pressed_ok
        self.assertGreater(waited, 1.5)
        print("the cannot-save message came %.1f s after OK" % waited)

        box = harness.wait_for(self.cannot_save_box, "the cannot-save box")
        x.xdotool("windowactivate", "--sync", str(box))
        x.press("Return")
        harness.wait_for(lambda: self.cannot_save_box() is None, "the box to close")

        # What qvsetup stores once it has its text is taken.
        setup.communicate(b"Ctrl+Shift+B EDITOR\n", timeout=harness.TIMEOUT)
        self.assertEqual(setup.returncode, 0)
        x.activate(self.target)
        deadline = time.monotonic() + harness.TIMEOUT
        while x.active() != self.editor.id:
            self.assertLess(time.monotonic(), deadline, "qvsetup's binding was not taken")
            x.press("ctrl+shift+b")
            time.sleep(0.1)

    def test_while_a_slow_emulator_bridge_answers(self):
        # Seven calls as the dialog opens (count, records twice, connect and disconnect of
        # each session), 1.5 s each: the dialog is still being set up after 10 s.
        self.start(bridge_sessions='delay-ms 1500\nsession A "PAYROLL " H 1920 0\n'
                                   'session B "BILLING " H 1920 0\n')
        x = self.x
        self.open_key_dialog(wait=False)
        took = self.keyboard_is_live(lambda: self.window_named("^Key Definitions$") is None)
        print("\nkeys in and switched %.0f ms into the dialog's set-up" % (took * 1e3))
        dialog = harness.wait_for(lambda: self.window_named("^Key Definitions$"), "the dialog",
                                  timeout=30)
        self.assertNotIn("emulator bridge", x.quarvel_errors())
        x.xdotool("windowactivate", "--sync", str(dialog))
        x.press("Escape")


if __name__ == "__main__":
    unittest.main()
