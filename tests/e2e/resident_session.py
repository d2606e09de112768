"""The real resident program on the private desktop of harness.Session.

ResidentSession adds to the harness: starting `quarvel` with start-up letters, finding
its main window (which exists, mapped or not, once the hook is installed), and the
states the tests read: listed by the window manager, active, minimized, mapped.
"""

import os
import re
import subprocess
import time

import harness

QUARVEL = os.path.join(harness.BIN, "quarvel")
KEYCODE_0 = 19  # the digit 0 on Xvfb's evdev keymap


class ResidentSession(harness.Session):
    def start_quarvel(self, *letters, program=QUARVEL):
        """Starts quarvel (the built one, or `program`) and waits until its main window
        exists."""
        self.quarvel, self.quarvel_log = self._spawn([program, *letters], "quarvel.log")
        self.main = harness.wait_for(self._main_window, "quarvel's main window")
        return self.main

    def run_quarvel(self, *letters, timeout=harness.TIMEOUT):
        """Runs a copy of quarvel that is expected to end by itself; its exit code."""
        return subprocess.run([QUARVEL, *letters], env=self.env, timeout=timeout,
                              capture_output=True).returncode

    def _main_window(self):
        found = subprocess.run(["xdotool", "search", "--pid", str(self.quarvel.pid),
                                "--name", "^Quarvel$"],
                               env=self.env, capture_output=True, text=True).stdout.split()
        # Qt names its other top-level windows (menus, the tray icon) after the program as
        # well, and xdotool matches names without regard to case.
        normal = [int(w) for w in found
                  if "_NET_WM_WINDOW_TYPE_NORMAL" in self.xprop("-id", w, "_NET_WM_WINDOW_TYPE")
                  and '= "Quarvel"' in self.xprop("-id", w, "WM_NAME")]
        return normal[0] if normal else None

    def quarvel_errors(self):
        with open(self.quarvel_log + ".err", encoding="utf-8", errors="replace") as f:
            return f.read()

    # --- what the tests look at ------------------------------------------------------
    def listed(self):
        return self.main in self.client_list()

    def mapped(self):
        text = subprocess.run(["xwininfo", "-id", str(self.main)], env=self.env,
                              capture_output=True, text=True).stdout
        return re.search(r"Map State: IsViewable", text) is not None

    def main_active(self):
        return self.active() == self.main

    def wait(self, predicate, what):
        return harness.wait_for(predicate, what)

    def press_until(self, combo, predicate, what):
        """Presses `combo` until `predicate` holds: the grabs follow the profile a moment
        after the window exists, so the first presses may still reach the window."""
        deadline = time.monotonic() + harness.TIMEOUT
        while not predicate():
            if time.monotonic() > deadline:
                raise AssertionError("timed out pressing %s for %s" % (combo, what))
            self.press(combo)
            harness.wait_for(lambda: predicate() or True, what, timeout=0.3)
            time.sleep(0.1)

    def pressed_zero(self, window):
        return [p for p in window.presses() if p[0] == KEYCODE_0]
