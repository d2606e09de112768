"""On a desktop that gathers menu bars into a global menu (a registrar owns its name on the
session bus), the main window keeps its menu bar, and with it the system menu at its
corner: quarvel registers no window with the registrar."""

import os
import shutil
import subprocess
import unittest

import harness
from resident_session import ResidentSession

REGISTRAR = "com.canonical.AppMenu.Registrar"
REGISTRAR_PATH = "/com/canonical/AppMenu/Registrar"


@unittest.skipIf(shutil.which("dbus-daemon") is None, "needs dbus-daemon")
class GlobalMenu(unittest.TestCase):
    def test_the_menu_bar_stays_in_the_window(self):
        x = ResidentSession(self)
        _, bus_log = x._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                              "bus.log")
        x.env["DBUS_SESSION_BUS_ADDRESS"] = harness.wait_for(
            lambda: self._lines(bus_log)[0] if self._lines(bus_log) else None, "the session bus")
        _, calls = x._spawn([os.path.join(harness.BIN, "qv_menu_registrar")], "registrar.log")
        harness.wait_for(lambda: self._lines(calls)[:1] == ["ready"], "the registrar")

        x.start_quarvel("d")
        x.wait(lambda: x.listed() and x.mapped(), "the main window to be mapped")
        # A call made after the window is up reaches the registrar after any quarvel made
        # while making the window, which is when a menu bar is registered.
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=" + REGISTRAR,
                        REGISTRAR_PATH, REGISTRAR + ".GetMenuForWindow", "uint32:%d" % x.main],
                       env=x.env, check=True, capture_output=True, timeout=harness.TIMEOUT)
        harness.wait_for(lambda: "call GetMenuForWindow" in self._lines(calls), "the registrar's log")
        self.assertNotIn("call RegisterWindow", self._lines(calls))
        x.close()

    @staticmethod
    def _lines(log):
        with open(log) as f:
            return f.read().splitlines()


if __name__ == "__main__":
    unittest.main()
