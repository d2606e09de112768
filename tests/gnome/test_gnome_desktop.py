"""The GNOME desktop on its own, on one headless GNOME Shell with Quarvel's extension,
through the same check commands as the X11 and the wlroots desktop: switch entries in the
Shell's order with their titles and states, the system commands, the switch to a
minimized window and to one on another workspace, windows that vanish between the list and
the action, and the extension switched off and on while the desktop runs."""

import os
import sys
import types
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import gnome_session  # noqa: E402
from gnome_session import ALT, CTRL, SHIFT, SUPER, UUID, wait_for  # noqa: E402
from test_desktop import Check  # noqa: E402  the X11 desktop's check client

SWP_MINIMIZE, SWP_MAXIMIZE, SWP_RESTORE = 0x0400, 0x0800, 0x1000
SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_HIDE = 0x8002, 0x8003, 0x8008, 0x802A
SWL_VISIBLE, SWL_JUMPABLE = 4, 2
PAGE_UP, PAGE_DOWN = 104, 109


class GnomeDesktop(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.gnome = gnome_session.GnomeSession()

    @classmethod
    def tearDownClass(cls):
        cls.gnome.close()

    def setUp(self):
        self.check = Check(types.SimpleNamespace(env=self.gnome.env, test=self),
                           "qv_gnome_desktop_check")
        self.addCleanup(lambda: self.assertEqual(
            self.check.process.wait(timeout=gnome_session.TIMEOUT), 0))
        self.addCleanup(self.check.process.stdout.close)
        self.addCleanup(self.check.process.stdin.close)

    def window(self, title, focus=True):
        window = self.gnome.window(title, focus)
        self.addCleanup(lambda: window.process.poll() is None and window.close())
        return window

    def state(self, window):
        """(focused, minimized, maximized, workspace) as the Shell reports them."""
        return self.gnome.windows()[window.id][:4]

    def test_switch_entries_in_the_shells_order_with_titles_and_flags(self):
        long_title = "Grüße " + "€" * 30  # 8 + 90 bytes: cut to 63 without splitting a €
        windows = [self.window(title) for title in ("plain", "Grüße, 世界", long_title)]
        entries = self.check.entries()
        self.assertEqual(list(entries), [w.id for w in windows])
        titles = [entry[3] for entry in entries.values()]
        self.assertEqual(titles, ["plain", "Grüße, 世界", "Grüße " + "€" * 18])
        self.assertEqual(len(titles[2].encode()), 62)
        for vis, jump, fl, _ in entries.values():
            self.assertEqual((vis, jump, fl), (SWL_VISIBLE, SWL_JUMPABLE, SWP_RESTORE))
        self.assertEqual(self.check.act("active"), ["active", "%x" % windows[-1].id])

    def test_system_commands_change_the_window_state(self):
        subject = self.window("subject")
        self.window("another")
        # (command, minimized and maximized afterwards, SWP flags wanted)
        steps = [
            (SC_MAXIMIZE, (False, True), SWP_MAXIMIZE),
            (SC_RESTORE, (False, False), SWP_RESTORE),
            (SC_MINIMIZE, (True, False), SWP_MINIMIZE),
            (SC_HIDE, (True, False), SWP_MINIMIZE),  # no hidden state for other programs' windows
            (SC_RESTORE, (False, False), SWP_RESTORE),
        ]
        for command, states, flags in steps:
            with self.subTest(command=hex(command)):
                self.assertEqual(self.check.act("post", subject.id, command), ["post", "1"])
                wait_for(lambda: self.state(subject)[1:3] == states, "states %s" % (states,))
                wait_for(lambda: self.check.fl(subject) == flags, "flags %#x" % flags)

    def test_switch_reaches_a_minimized_window_and_one_on_another_workspace(self):
        near = self.window("near")
        far = self.window("far")
        self.assertEqual(self.check.act("post", near.id, SC_MINIMIZE), ["post", "1"])
        wait_for(lambda: self.state(near)[1], "the window to be minimized")
        self.assertEqual(self.check.act("switch", near.id), ["switch", "1"])
        wait_for(lambda: self.state(near)[:2] == (True, False), "the window to be back, focused")
        self.assertEqual(self.check.act("active"), ["active", "%x" % near.id])

        # far goes one workspace down (the view goes with it), then the view comes back up.
        self.gnome.focus(far)
        self.gnome.chord(SUPER, SHIFT, PAGE_DOWN)
        wait_for(lambda: self.state(far)[3] == 1, "the window to move to workspace 1")
        self.gnome.chord(SUPER, PAGE_UP)
        wait_for(lambda: not self.state(far)[0], "the view to leave workspace 1")
        self.assertEqual(self.check.act("switch", far.id), ["switch", "1"])
        wait_for(lambda: self.state(far)[0], "the window on workspace 1 to have the focus")
        self.assertEqual(self.state(far)[3], 1)

    def test_a_window_that_vanishes_after_the_list_is_skipped(self):
        doomed = self.window("doomed")
        survivor = self.window("survivor")
        self.assertIn(doomed.id, self.check.entries())
        doomed.close()
        # The desktop has not looked again since the list: every call about the window
        # fails, none is fatal.
        self.assertEqual(self.check.ask("pos", doomed.id), ["pos", "0", "0"])
        self.assertEqual(self.check.ask("show", doomed.id), ["show", "0"])
        self.assertEqual(self.check.ask("switch", doomed.id), ["switch", "0"])
        self.assertEqual(self.check.ask("post", doomed.id, SC_RESTORE), ["post", "0"])
        self.assertEqual(list(self.check.entries()), [survivor.id])
        self.assertEqual(self.check.ask("switch", survivor.id), ["switch", "1"])

    def test_the_extension_switched_off_and_on_again(self):
        alpha = self.window("alpha")
        self.assertEqual(list(self.check.entries()), [alpha.id])
        self.assertEqual(self.gnome.extensions_command("disable", UUID).returncode, 0)
        wait_for(lambda: not self.gnome.has_owner("org.quarvel.Shell"), "the extension to stop")
        # Nothing to list or to act on; nothing hangs.
        self.assertEqual(list(self.check.entries()), [])
        self.assertEqual(self.check.ask("switch", alpha.id), ["switch", "0"])
        self.assertEqual(self.gnome.extensions_command("enable", UUID).returncode, 0)
        wait_for(lambda: list(self.check.entries()) == [alpha.id], "the list to come back")
        self.assertEqual(self.check.ask("switch", alpha.id), ["switch", "1"])


if __name__ == "__main__":
    unittest.main()
