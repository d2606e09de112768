"""The X11 desktop on its own: switch entries, window states, the system commands, the
switch across desktops, and windows that vanish between the list and the action."""

import os
import signal
import subprocess
import unittest

import harness

SWP_HIDE, SWP_MINIMIZE, SWP_MAXIMIZE, SWP_RESTORE = 0x0010, 0x0400, 0x0800, 0x1000
SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_HIDE = 0x8002, 0x8003, 0x8008, 0x802A
SWL_INVISIBLE, SWL_NOTJUMPABLE = 1, 1


class Check:
    """A desktop check program (qv_desktop_check, or another back end's), one command per call."""

    def __init__(self, session, program="qv_desktop_check"):
        self.process = subprocess.Popen([os.path.join(harness.BIN, program)],
                                        env=session.env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        session.test.addCleanup(self.process.kill)

    def ask(self, *words):
        self.process.stdin.write(" ".join("%x" % w if isinstance(w, int) else w
                                          for w in words) + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().split()

    def act(self, *words):
        """One call as a new key press makes it: with a fresh snapshot."""
        self.ask("press")
        return self.ask(*words)

    def entries(self, whole=False):
        """The switch list: the 256-entry block, or with `whole` the whole-list read."""
        self.ask("press")
        self.process.stdin.write("all\n" if whole else "list\n")
        self.process.stdin.flush()
        found = {}
        for line in iter(self.process.stdout.readline, "end\n"):
            _, hwnd, vis, jump, fl, title = (line.split() + [""])[:6]
            found[int(hwnd, 16)] = (int(vis, 16), int(jump, 16), int(fl, 16),
                                    bytes.fromhex(title).decode("utf-8", "replace"))
        return found

    def trips(self):
        return int(self.ask("trips")[1])

    def fl(self, window):
        self.ask("press")
        ok, fl = self.ask("pos", window.id)[1:]
        return int(fl, 16) if ok == "1" else None


class Desktop(unittest.TestCase):
    def setUp(self):
        self.x = harness.Session(self)
        self.check = Check(self.x)

    def test_switch_entries_in_list_order_with_titles_and_flags(self):
        plain = self.x.window("plain")
        utf8 = self.x.window("Grüße, 世界")
        skipped = self.x.window("skipped", "--skip-taskbar")
        entries = self.check.entries()
        self.assertEqual(list(entries), [plain.id, utf8.id, skipped.id])
        self.assertEqual(entries[utf8.id][3], "Grüße, 世界")
        self.assertEqual(entries[skipped.id][0], SWL_INVISIBLE)
        self.assertNotEqual(entries[plain.id][0], SWL_INVISIBLE)
        self.assertEqual(entries[plain.id][2], SWP_RESTORE)
        self.assertEqual(list(self.check.entries(whole=True).items()), list(entries.items()))

    def test_system_commands_change_the_window_state(self):
        window = self.x.window("subject")
        self.x.window("another")  # so that a minimized window leaves something active
        # (command, state atoms wanted, SWP flags wanted)
        steps = [
            (SC_MAXIMIZE, {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"}, SWP_MAXIMIZE),
            (SC_RESTORE, set(), SWP_RESTORE),
            (SC_MINIMIZE, {"HIDDEN"}, SWP_MINIMIZE),
            (SC_HIDE, {"HIDDEN"}, SWP_MINIMIZE),  # no hide state for other programs' windows
            (SC_RESTORE, set(), SWP_RESTORE),     # an iconic window is mapped again
        ]
        interesting = {"MAXIMIZED_VERT", "MAXIMIZED_HORZ", "HIDDEN"}
        for command, atoms, flags in steps:
            with self.subTest(command=hex(command)):
                self.assertEqual(self.check.act("post", window.id, command), ["post", "1"])
                harness.wait_for(lambda: window.states() & interesting == atoms,
                                 "states %s (now %s)" % (atoms, window.states()))
                harness.wait_for(lambda: self.check.fl(window) == flags,
                                 "flags %#x (now %#x)" % (flags, self.check.fl(window)))

    def test_switch_reaches_a_minimized_window_and_one_on_another_desktop(self):
        far, near = self.x.window("far"), self.x.window("near")
        self.x.xdotool("windowminimize", "--sync", str(near.id))
        harness.wait_for(lambda: "HIDDEN" in near.states(), "the window to be minimized")
        self.assertEqual(self.check.act("switch", near.id), ["switch", "1"])
        self.x.wait_active(near)
        self.assertNotIn("HIDDEN", near.states())

        self.x.xdotool("set_desktop_for_window", str(far.id), "2")
        harness.wait_for(lambda: "= 2" in self.x.xprop("-id", str(far.id), "_NET_WM_DESKTOP"),
                         "the window to move to desktop 2")
        self.assertEqual(self.check.act("switch", far.id), ["switch", "1"])
        self.x.wait_active(far)
        self.assertIn("= 2", self.x.xprop("-root", "_NET_CURRENT_DESKTOP"))

    def test_the_list_follows_the_windows_from_their_events_alone(self):
        fillers = self.x.windows("Filler", count=300)
        self.assertEqual(len(self.check.entries()), 256, "a block holds 256 entries")
        trips = self.check.trips()
        for _ in range(3):
            self.check.entries()
        self.assertEqual(self.check.trips(), trips, "an unchanged desktop is asked nothing")

        # A new title, a minimized window and a new window: each in the next list.
        self.x.xdotool("set_window", "--name", "Renamed", str(fillers[10].id))
        self.x.xdotool("windowminimize", "--sync", str(fillers[20].id))
        closing = self.x.window("Closing")
        harness.wait_for(lambda: self.check.entries()[fillers[10].id][3] == "Renamed",
                         "the new title")
        harness.wait_for(lambda: self.check.entries()[fillers[20].id][2] & SWP_MINIMIZE,
                         "the minimized state")
        self.assertEqual(int(self.check.ask("count")[1], 16), 301)
        os.kill(self.x.processes[-1].pid, signal.SIGKILL)
        harness.wait_for(lambda: int(self.check.ask("count")[1], 16) == 300, "the window to go")
        self.assertNotIn(closing.id, self.x.client_list())

    def test_a_window_that_vanishes_after_the_list_is_skipped(self):
        doomed, survivor = self.x.window("doomed"), self.x.window("survivor")
        self.assertIn(doomed.id, self.check.entries())
        # The window is gone before the action: every call about it fails, none is fatal.
        os.kill(self.x.processes[-2].pid, signal.SIGKILL)
        harness.wait_for(lambda: doomed.id not in self.x.client_list(), "the window to go")
        self.check.ask("press")
        self.assertEqual(self.check.ask("pos", doomed.id), ["pos", "0", "0"])
        self.assertEqual(self.check.ask("show", doomed.id), ["show", "0"])
        self.assertEqual(self.check.ask("switch", doomed.id), ["switch", "0"])
        self.assertEqual(self.check.ask("post", doomed.id, SC_RESTORE), ["post", "0"])
        self.assertEqual(list(self.check.entries()), [survivor.id])
        self.assertEqual(self.check.ask("switch", survivor.id), ["switch", "1"])
        self.x.wait_active(survivor)


if __name__ == "__main__":
    unittest.main()
