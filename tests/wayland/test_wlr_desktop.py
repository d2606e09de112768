"""The Wayland desktop on its own, on headless sway, through the same check commands as the
X11 desktop: switch entries in the compositor's order, window states, the system
commands (minimize through sway's scratchpad), the switch to a minimized window, and
windows that vanish between the list and the action. The plain foreign-toplevel desktop
(no sway IPC) is checked for what the protocol gives on its own."""

import collections
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import sway_session  # noqa: E402
from sway_session import wait_for  # noqa: E402
from test_desktop import Check  # noqa: E402  the X11 desktop's check client

SWP_MINIMIZE, SWP_MAXIMIZE, SWP_RESTORE = 0x0400, 0x0800, 0x1000
SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_HIDE = 0x8002, 0x8003, 0x8008, 0x802A
SWL_VISIBLE, SWL_JUMPABLE = 4, 2
Handle = collections.namedtuple("Handle", "id")


class WaylandCheck(Check):
    def __init__(self, session, plain=False):
        env = dict(session.env)
        if plain:
            env.pop("SWAYSOCK")
        self.env = env
        saved, session.env = session.env, env
        session.test.addCleanup(lambda: self.process.wait(timeout=sway_session.TIMEOUT))
        try:
            super().__init__(session, "qv_wlr_desktop_check")
        finally:
            session.env = saved
        session.test.addCleanup(self.process.stdout.close)
        session.test.addCleanup(self.process.stdin.close)

    def fl_of(self, hwnd):
        return self.fl(Handle(hwnd))

    def id_of(self, title):
        ids = [hwnd for hwnd, entry in self.entries().items() if entry[3] == title]
        return ids[0] if len(ids) == 1 else None


class SwayDesktop(unittest.TestCase):
    def setUp(self):
        self.sway = sway_session.SwaySession(self)

    def test_switch_entries_in_the_compositors_order_with_titles_and_flags(self):
        long_title = "Grüße " + "€" * 30  # 8 + 90 bytes: cut to 63 without splitting a €
        for title in ("plain", "Grüße, 世界", long_title):
            self.sway.terminal(title)
        check = WaylandCheck(self.sway)
        entries = check.entries()
        self.assertEqual(list(check.entries(whole=True).items()), list(entries.items()))
        titles = [entry[3] for entry in entries.values()]
        self.assertEqual(titles, ["plain", "Grüße, 世界", "Grüße " + "€" * 18])
        self.assertEqual(len(titles[2].encode()), 62)
        for vis, jump, fl, _ in entries.values():
            self.assertEqual((vis, jump, fl), (SWL_VISIBLE, SWL_JUMPABLE, SWP_RESTORE))

    def test_system_commands_change_the_window_state(self):
        subject = self.sway.terminal("subject")
        self.sway.terminal("another")
        check = WaylandCheck(self.sway)
        hwnd = check.id_of("subject")
        # (command, on the scratchpad afterwards, SWP flags wanted). sway 1.7 has no
        # maximized state for tiled windows: the request is sent and changes nothing.
        steps = [
            (SC_MAXIMIZE, False, SWP_RESTORE),
            (SC_MINIMIZE, True, SWP_MINIMIZE),
            (SC_HIDE, True, SWP_MINIMIZE),
            (SC_MINIMIZE, True, SWP_MINIMIZE),  # again: nothing to do
            (SC_RESTORE, False, SWP_RESTORE),
        ]
        for command, hidden, flags in steps:
            with self.subTest(command=hex(command)):
                self.assertEqual(check.act("post", hwnd, command), ["post", "1"])
                wait_for(lambda: subject.view()[1] == hidden, "scratchpad state %s" % hidden)
                wait_for(lambda: check.fl_of(hwnd) == flags,
                         "flags %#x" % flags)

    def test_switch_reaches_a_minimized_window(self):
        far = self.sway.terminal("far")
        self.sway.terminal("near")
        check = WaylandCheck(self.sway)
        hwnd = check.id_of("far")
        self.assertEqual(check.act("post", hwnd, SC_MINIMIZE), ["post", "1"])
        wait_for(lambda: far.view()[1], "the window to go to the scratchpad")
        self.assertEqual(check.act("switch", hwnd), ["switch", "1"])
        self.sway.wait_focused("far")
        self.assertFalse(far.view()[1], "back in the layout")
        self.assertEqual(check.act("active"), ["active", "%x" % hwnd])

    def test_a_window_that_vanishes_after_the_list_is_skipped(self):
        doomed = self.sway.terminal("doomed")
        self.sway.terminal("survivor")
        check = WaylandCheck(self.sway)
        gone, survivor = check.id_of("doomed"), check.id_of("survivor")
        doomed.close()
        check.ask("press")
        self.assertEqual(check.ask("pos", gone), ["pos", "0", "0"])
        self.assertEqual(check.ask("show", gone), ["show", "0"])
        self.assertEqual(check.ask("switch", gone), ["switch", "0"])
        self.assertEqual(check.ask("post", gone, SC_RESTORE), ["post", "0"])
        self.assertEqual(list(check.entries()), [survivor])
        self.assertEqual(check.ask("switch", survivor), ["switch", "1"])
        self.sway.wait_focused("survivor")

    def test_the_plain_protocol_lists_switches_and_sees_closing_windows(self):
        self.sway.terminal("alpha")
        beta = self.sway.terminal("beta")
        check = WaylandCheck(self.sway, plain=True)
        alpha_id = check.id_of("alpha")
        self.assertEqual(check.act("switch", alpha_id), ["switch", "1"])
        self.sway.wait_focused("alpha")
        wait_for(lambda: check.act("active") == ["active", "%x" % alpha_id],
                 "the activated state to follow")
        beta.close()
        wait_for(lambda: [e[3] for e in check.entries().values()] == ["alpha"],
                 "the closed window to leave the list")

    def test_a_compositor_that_goes_away_ends_the_check_cleanly(self):
        self.sway.terminal("alpha")
        check = WaylandCheck(self.sway)
        self.assertIsNotNone(check.id_of("alpha"))
        self.sway.sway.terminate()
        self.sway.sway.wait(timeout=sway_session.TIMEOUT)
        # Every call fails or answers empty; the program neither hangs nor crashes.
        check.ask("press")
        self.assertEqual(list(check.entries()), [])
        check.process.stdin.close()
        self.assertEqual(check.process.wait(timeout=sway_session.TIMEOUT), 0)


if __name__ == "__main__":
    unittest.main()
