"""quarvel under a Wayland compositor that is not wlroots (weston, headless, without
Xwayland): it says which back end is missing instead of failing silently, keeps running
with its window, and ends cleanly."""

import os
import shutil
import signal
import subprocess
import tempfile
import unittest

import sway_session
from sway_session import wait_for


@unittest.skipUnless(shutil.which("weston"), "needs weston")
class OtherCompositor(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="qv-weston-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime, 0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "SWAYSOCK", "QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP")}
        self.env.update(XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY="wayland-qv", HOME=self.tmp,
                        XDG_CONFIG_HOME=os.path.join(self.tmp, "config"))
        self.weston = self.spawn(["weston", "--backend=headless-backend.so",
                                  "--socket=wayland-qv", "--idle-time=0"], "weston.log")
        wait_for(lambda: os.path.exists(os.path.join(runtime, "wayland-qv")) or
                 self.weston.poll() is not None, "weston to start")
        self.assertIsNone(self.weston.poll(), "weston ended")

    def spawn(self, args, log):
        with open(os.path.join(self.tmp, log), "wb") as err:
            process = subprocess.Popen(args, env=self.env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=err)
        self.addCleanup(self.end, process)
        return process

    @staticmethod
    def end(process):
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=sway_session.TIMEOUT)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def errors(self):
        with open(os.path.join(self.tmp, "quarvel.log"), errors="replace") as f:
            return f.read()

    def test_it_says_which_back_end_is_missing_and_keeps_running(self):
        env = self.env
        if "ASAN_OPTIONS" in env:
            env = dict(env, ASAN_OPTIONS=env["ASAN_OPTIONS"] + ":fast_unwind_on_malloc=0")
        self.env, saved = env, self.env
        quarvel = self.spawn([os.path.join(sway_session.BIN, "quarvel")], "quarvel.log")
        self.env = saved
        wait_for(lambda: "back ends" in self.errors() or quarvel.poll() is not None,
                 "quarvel to report the desktop", timeout=6 * sway_session.TIMEOUT)
        self.assertIn("does not let other programs list and switch its windows "
                      "(the compositor offers no window list "
                      "(zwlr_foreign_toplevel_manager_v1))", self.errors())
        self.assertIn("Quarvel has back ends for X11, for KDE Plasma, for GNOME Shell (with "
                      "Quarvel's extension) and for wlroots compositors such as sway.",
                      self.errors())
        # The main window came up, as a Wayland client, and says it in its message box
        # (whose text the window layer also writes to standard error).
        wait_for(lambda: "Quarvel: This Wayland desktop does not let other programs" in
                 self.errors() or quarvel.poll() is not None, "the message box",
                 timeout=6 * sway_session.TIMEOUT)
        self.assertIn("no hot key can act here. See Help: Desktops.", self.errors())
        self.assertIsNone(quarvel.poll(), "quarvel keeps running with its window")
        quarvel.send_signal(signal.SIGTERM)
        self.assertEqual(quarvel.wait(timeout=sway_session.TIMEOUT), 0, self.errors())


if __name__ == "__main__":
    unittest.main()
