"""quarvel on GNOME Shell when its extension does not run: it says so at start, with the
command that enables the extension and that a newly installed one needs a new login, on
standard error and in its message box, or on standard error alone when started hidden;
and it keeps running. Once for an extension that is installed but disabled, once for one
that is not installed at all."""

import os
import shutil
import subprocess
import time
import unittest

import gnome_session
from gnome_session import UUID, wait_for

COMMAND = "gnome-extensions enable " + UUID
BOX = "Quarvel: Quarvel's GNOME Shell extension does not run in this session"


class DisabledExtension(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.gnome = gnome_session.GnomeSession(enable_extension=False)

    @classmethod
    def tearDownClass(cls):
        cls.gnome.close()

    def start(self, *letters):
        self.gnome.profile("--session", "0=nothing")
        # Said once the hook is installed, past the start's own signal handling: without
        # Xwayland there is nothing to fall back to.
        quarvel = self.gnome.start_quarvel(*letters, ready="no hot keys")
        self.addCleanup(lambda: quarvel.poll() is None and self.gnome.stop_quarvel())
        return self.gnome.quarvel_errors()

    def test_the_advice_is_said_and_shown_in_the_message_box(self):
        said = self.start()
        self.assertIn("Quarvel's GNOME Shell extension (%s) is disabled" % UUID, said)
        self.assertIn("new login", said)
        # The message box (whose text the window layer also writes to standard error):
        # there is no Xwayland in this session, so no hot key can act.
        wait_for(lambda: BOX in self.gnome.quarvel_errors(), "the message box")
        box = self.gnome.quarvel_errors()[self.gnome.quarvel_errors().index(BOX):]
        for part in ("no hot key can act here", COMMAND, "only after a new login"):
            self.assertIn(part, box)
        self.assertIsNone(self.gnome.quarvel.poll(), "quarvel keeps running")

    @unittest.skipUnless(shutil.which("Xvfb"), "needs Xvfb")
    def test_with_xwayland_it_goes_on_with_the_x11_programs(self):
        # An X server standing in for the session's Xwayland.
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "800x600x24",
                                 "-nolisten", "tcp"], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(lambda: (xvfb.terminate(), xvfb.wait(), xvfb.stdout.close()))
        display = ":" + xvfb.stdout.readline().strip()
        self.gnome.env["DISPLAY"] = display
        self.addCleanup(self.gnome.env.pop, "DISPLAY")
        self.gnome.profile("--session", "0=nothing")
        quarvel = self.gnome.start_quarvel(ready=BOX)
        self.addCleanup(lambda: quarvel.poll() is None and self.gnome.stop_quarvel())
        said = self.gnome.quarvel_errors()
        self.assertIn(COMMAND, said)
        self.assertIn("using X11 (Xwayland) meanwhile", said)
        self.assertNotIn("no hot keys", said, "the X11 back end runs")
        box = said[said.index(BOX):]
        self.assertIn("Quarvel sees only X11 programs here", box)
        self.assertIn(COMMAND, box)

    def test_started_hidden_it_says_it_on_standard_error_only(self):
        said = self.start("h")
        self.assertIn(COMMAND, said)
        time.sleep(1.0)  # the box would be up by now
        self.assertNotIn(BOX, self.gnome.quarvel_errors())
        self.assertIsNone(self.gnome.quarvel.poll(), "quarvel keeps running")


class MissingExtension(unittest.TestCase):
    def test_the_advice_names_the_install_and_the_command(self):
        gnome = gnome_session.GnomeSession(install_extension=False)
        self.addCleanup(gnome.close)
        gnome.profile("--session", "0=nothing")
        quarvel = gnome.start_quarvel("h", ready="no hot keys")
        self.addCleanup(lambda: quarvel.poll() is None and gnome.stop_quarvel())
        said = gnome.quarvel_errors()
        self.assertIn("Quarvel's GNOME Shell extension (%s) is not installed" % UUID, said)
        self.assertIn("share/gnome-shell/extensions/", said)
        self.assertIn("new login", said)


if __name__ == "__main__":
    unittest.main()
