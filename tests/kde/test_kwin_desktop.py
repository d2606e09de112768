"""The KDE Plasma desktop on its own, on one headless KWin, through both of its window
lists (KDE's window-management protocol and the KWin script), with the check commands
every back end answers: switch entries in KWin's order, titles, app ids, flags, window
states, the system commands, the switch (also to a minimized window and to one on
another virtual desktop), and windows that vanish between the list and the action."""

import os
import subprocess
import sys
import unittest

import dbus
import dbus.exceptions

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import kwin_session  # noqa: E402
from kwin_session import TIMEOUT, wait_for  # noqa: E402
from test_desktop import Check  # noqa: E402  the X11 desktop's check client

SWP_MINIMIZE, SWP_MAXIMIZE, SWP_RESTORE = 0x0400, 0x0800, 0x1000
SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_HIDE = 0x8002, 0x8003, 0x8008, 0x802A
SWL_VISIBLE, SWL_INVISIBLE, SWL_JUMPABLE, SWL_NOTJUMPABLE = 4, 1, 2, 1

KWIN = None


def setUpModule():
    global KWIN
    KWIN = kwin_session.KWinSession(trusted=True)
    KWIN.set_desktops(2)


def tearDownModule():
    KWIN.close()


class KWinCheck(Check):
    """qv_kwin_desktop_check with the window list `source`."""

    def __init__(self, test, source):
        self.process = subprocess.Popen([os.path.join(kwin_session.BIN, "qv_kwin_desktop_check"),
                                         source], env=KWIN.env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        test.addCleanup(self.process.wait, TIMEOUT)
        test.addCleanup(self.process.stderr.close)
        test.addCleanup(self.process.stdout.close)
        test.addCleanup(self.process.stdin.close)

    def how(self):
        return self.process.stderr.readline().strip()

    def id_of(self, title):
        ids = [hwnd for hwnd, entry in self.entries().items() if entry[3] == title]
        return ids[0] if len(ids) == 1 else None

    def flags_of(self, hwnd):
        self.ask("press")
        ok, fl = self.ask("pos", hwnd)[1:]
        return int(fl, 16) if ok == "1" else None

    def app_of(self, hwnd):
        return bytes.fromhex((self.ask("app", hwnd) + [""])[1]).decode()


class DesktopCases:
    source = None

    def setUp(self):
        self.windows = []
        self.check = None

    def tearDown(self):
        for window in self.windows:
            window.close()
        if KWIN.current_desktop() != 1:
            KWIN.switch_desktop(1)

    def window(self, title):
        window = KWIN.window(title)
        self.windows.append(window)
        return window

    def start_check(self):
        self.check = KWinCheck(self, self.source)
        return self.check

    def test_switch_entries_in_kwins_order_with_titles_app_ids_and_flags(self):
        long_title = "Grüße " + "€" * 30  # 8 + 90 bytes: cut to 63 without splitting a €
        for title in ("plain", "Grüße, 世界", long_title, "off the task bar"):
            self.window(title)
        hidden = self.windows[3]
        script = KWIN.run_script("""
(function () {
  var list = workspace.clientList();
  for (var i = 0; i < list.length; i++)
    if (list[i].pid === %d) { list[i].skipTaskbar = true; list[i].skipSwitcher = true; }
})();""" % hidden.process.pid)
        self.addCleanup(KWIN.unload_script, script)
        check = self.start_check()
        expected_how = {"protocol": "KDE's window-management protocol", "script": "a KWin script"}
        self.assertIn(expected_how[self.source], check.how())
        # (visibility, jump) of the window KWin keeps off the task bar and out of the switcher
        wait_for(lambda: list(check.entries().values())[3][:2] == (SWL_INVISIBLE, SWL_NOTJUMPABLE),
                 "the skip states to reach the list")
        entries = check.entries()
        titles = [entry[3] for entry in entries.values()]
        self.assertEqual(titles, ["plain", "Grüße, 世界", "Grüße " + "€" * 18, "off the task bar"])
        self.assertEqual(len(titles[2].encode()), 62)
        self.assertEqual(sorted(entries), list(entries), "numbered in list order")
        for vis, jump, fl, _ in list(entries.values())[:3]:
            self.assertEqual((vis, jump, fl), (SWL_VISIBLE, SWL_JUMPABLE, SWP_RESTORE))
        self.assertEqual(check.app_of(list(entries)[0]), "org.freedesktop.weston.eventdemo")

    def test_system_commands_change_the_window_state(self):
        subject = self.window("subject")
        self.window("another")  # so that a minimized window leaves something active
        check = self.start_check()
        hwnd = check.id_of("subject")
        # (command, KWin's state afterwards as (minimized, maximized), SWP flags wanted)
        steps = [
            (SC_MAXIMIZE, (False, True), SWP_MAXIMIZE),
            (SC_RESTORE, (False, False), SWP_RESTORE),
            (SC_MINIMIZE, (True, False), SWP_MINIMIZE),
            (SC_HIDE, (True, False), SWP_MINIMIZE),  # no counterpart: changes nothing
            (SC_MINIMIZE, (True, False), SWP_MINIMIZE),  # again: nothing to do
            (SC_RESTORE, (False, False), SWP_RESTORE),
        ]
        for command, state, flags in steps:
            with self.subTest(command=hex(command)):
                self.assertEqual(check.act("post", hwnd, command), ["post", "1"])
                wait_for(lambda: (subject.state()["minimized"], subject.state()["maximized"]) == state,
                         "KWin's state %r" % (state,))
                wait_for(lambda: check.flags_of(hwnd) == flags, "flags %#x" % flags)

    def test_switch_activates_also_a_minimized_window(self):
        far = self.window("far")
        near = self.window("near")
        KWIN.wait_active(near)
        check = self.start_check()
        hwnd = check.id_of("far")
        self.assertEqual(check.act("switch", hwnd), ["switch", "1"])
        KWIN.wait_active(far)
        wait_for(lambda: check.act("active") == ["active", "%x" % hwnd], "the active state to follow")
        self.assertEqual(check.act("post", hwnd, SC_MINIMIZE), ["post", "1"])
        wait_for(lambda: far.state()["minimized"], "the window to minimize")
        self.assertEqual(check.act("switch", hwnd), ["switch", "1"])
        KWIN.wait_active(far)
        self.assertFalse(far.state()["minimized"])

    def test_switch_to_a_window_on_another_virtual_desktop_shows_that_desktop(self):
        away = self.window("away")
        self.window("here")
        KWIN.send_to_desktop(away, 2)
        KWIN.switch_desktop(1)
        check = self.start_check()
        hwnd = check.id_of("away")
        self.assertIsNotNone(hwnd, "windows of every desktop are listed")
        self.assertEqual(check.flags_of(hwnd), SWP_RESTORE, "on another desktop, not minimized")
        self.assertEqual(check.act("switch", hwnd), ["switch", "1"])
        KWIN.wait_active(away)
        self.assertEqual(KWIN.current_desktop(), 2)

    def test_a_window_that_vanishes_after_the_list_is_skipped(self):
        doomed = self.window("doomed")
        survivor = self.window("survivor")
        check = self.start_check()
        gone, kept = check.id_of("doomed"), check.id_of("survivor")
        self.windows.remove(doomed)
        doomed.close()
        check.ask("press")
        self.assertEqual(check.ask("pos", gone), ["pos", "0", "0"])
        self.assertEqual(check.ask("show", gone), ["show", "0"])
        self.assertEqual(check.ask("switch", gone), ["switch", "0"])
        self.assertEqual(check.ask("post", gone, SC_RESTORE), ["post", "0"])
        self.assertEqual(list(check.entries()), [kept])
        self.assertEqual(check.ask("switch", kept), ["switch", "1"])
        KWIN.wait_active(survivor)


class ProtocolDesktop(DesktopCases, unittest.TestCase):
    source = "protocol"


class ScriptDesktop(DesktopCases, unittest.TestCase):
    source = "script"

    def test_a_report_that_does_not_come_from_kwin_is_refused(self):
        self.window("genuine")
        check = self.start_check()
        self.assertIsNotNone(check.id_of("genuine"))
        forged = '{"sync": 0, "windows": [{"uuid": "{forged}", "title": "forged"}]}'
        refused = 0
        for name in KWIN.bus.list_names():
            if not name.startswith(":") or name == KWIN.bus.get_unique_name():
                continue
            try:
                KWIN.call(name, "/org/quarvel/KWinWindows", "org.quarvel.KWinWindows", "Windows",
                          forged, signature="s")
            except dbus.exceptions.DBusException as error:
                if error.get_dbus_name() == "org.freedesktop.DBus.Error.AccessDenied":
                    refused += 1
        self.assertEqual(refused, 1, "the check's object refuses the test's call")
        self.assertEqual([entry[3] for entry in check.entries().values()], ["genuine"])


if __name__ == "__main__":
    unittest.main()
