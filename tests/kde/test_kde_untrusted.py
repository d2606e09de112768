"""quarvel on a headless KWin that trusts no client by default, as on a real Plasma
desktop: without a desktop file that grants it KDE's window-management protocol, quarvel
reads the windows through its KWin script; with the desktop file the package installs,
KWin grants the protocol. The keyboard of the tests gets its fake-input protocol the same
way, from a desktop file of its own. When KWin goes, quarvel ends."""

import os
import signal
import unittest

import kwin_session
from kwin_session import KEYS, TIMEOUT, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
J = "24"


def desktop_file(program, interfaces):
    return ("[Desktop Entry]\nType=Application\nName=%s\nExec=%s\nNoDisplay=true\n"
            "X-KDE-Wayland-Interfaces=%s\n" % (os.path.basename(program), program, interfaces))


def quarvel_desktop_file():
    """The desktop file the package installs, naming the quarvel of this build."""
    with open(os.path.join(HERE, "..", "..", "packaging", "desktop", "quarvel-kwin.desktop.in")) as f:
        return f.read().replace("@QUARVEL_PROGRAM@",
                                os.path.realpath(os.path.join(kwin_session.BIN, "quarvel")))


def keyboard_file():
    keys = os.path.realpath(os.path.join(kwin_session.BIN, "qv_kwin_keys"))
    return {"qv-kwin-keys.desktop": desktop_file(keys, "org_kde_kwin_fake_input")}


class Untrusted(unittest.TestCase):
    def session(self, applications):
        kwin = kwin_session.KWinSession(trusted=False, applications=applications)
        self.addCleanup(kwin.close)
        return kwin

    def switch_to_beta(self, kwin):
        alpha, beta = kwin.window("alpha"), kwin.window("beta")
        kwin.profile("--session", "31=unused", "--bind", J + ":cs=slot0", "--session", "0=alpha")
        quarvel = kwin.start_quarvel("h")
        kwin.wait_chords(2)
        kwin.wait_active(beta)
        kwin.press("ctrl+shift+j")
        kwin.wait_active(alpha)
        self.assertNotIn(KEYS["j"], alpha.pressed() + beta.pressed())
        return quarvel

    def test_without_a_desktop_file_the_windows_come_from_the_kwin_script(self):
        kwin = self.session(keyboard_file())
        quarvel = self.switch_to_beta(kwin)
        self.assertIn("quarvel: desktop: KDE Plasma, windows through a KWin script.",
                      kwin.quarvel_errors())
        kwin.stop_quarvel(quarvel)

    def test_the_installed_desktop_file_grants_the_window_management_protocol(self):
        applications = keyboard_file()
        applications["quarvel-kwin.desktop"] = quarvel_desktop_file()
        kwin = self.session(applications)
        quarvel = self.switch_to_beta(kwin)
        self.assertIn("quarvel: desktop: KDE Plasma, windows through KDE's window-management "
                      "protocol.", kwin.quarvel_errors())
        kwin.stop_quarvel(quarvel)

    def test_quarvel_ends_when_kwin_goes(self):
        kwin = self.session({})
        kwin.profile("--session", "31=unused")
        quarvel = kwin.start_quarvel("h")
        kwin.kwin.send_signal(signal.SIGTERM)
        # Qt's Wayland back end ends the process at once with _exit(1) when its connection
        # breaks; otherwise quarvel ends as for a closing window when KGlobalAccel goes.
        code = quarvel.wait(timeout=TIMEOUT)
        self.assertIn(code, (0, 1), kwin.quarvel_errors())


if __name__ == "__main__":
    unittest.main()
