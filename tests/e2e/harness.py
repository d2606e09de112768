"""A private X desktop for one end-to-end test.

Session starts Xvfb on a free display, openbox with the test configuration (no key
bindings), test windows (qv_testwin) and the test host (qv_testhost, which loads
libqvhook.so and installs the X11 hook). Keys are pressed with xdotool; the checks read
_NET_ACTIVE_WINDOW and window states with xprop, and what each window printed.

Everything waits by polling with a timeout; nothing sleeps for a fixed time.
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from processes import end_session, wait_for  # noqa: E402,F401  (tests use harness.wait_for)

BIN = os.environ.get("QV_BIN", os.path.join(os.path.dirname(__file__), "../../build/default/bin"))
OPENBOX_RC = os.path.abspath(os.environ.get(
    "QV_OPENBOX_RC", os.path.join(os.path.dirname(__file__), "openbox-rc.xml")))
TIMEOUT = 10.0

# X keycodes of the keys the tests press (Xvfb's evdev keymap).
KEYCODE = {"a": 38, "b": 56, "c": 54, "k": 45, "l": 46, "x": 53, "Control_R": 105}




class Window:
    def __init__(self, session, wid, log):
        self.session, self.id, self.log = session, wid, log

    def lines(self):
        with open(self.log, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()

    def presses(self):
        """(keycode, state, send_event) of every key press the window received."""
        found = []
        for line in self.lines():
            parts = line.split()
            if parts and parts[0] == "press":
                found.append((int(parts[1]), int(parts[2], 16), int(parts[3])))
        return found

    def pressed(self, key):
        return [p for p in self.presses() if p[0] == KEYCODE[key]]

    def states(self):
        return self.session.window_states(self.id)


class Session:
    """window_manager: "openbox" (with the test configuration), "icewm" (its defaults), or
    None for a bare X server, where windows are found among the root's children and the
    focus is the active window."""

    def __init__(self, test, window_manager="openbox", screen="1280x1024x24"):
        self.test = test
        self.window_manager = window_manager
        self.screen = screen
        self.tmp = tempfile.mkdtemp(prefix="qv-e2e-")
        test.addCleanup(self.close)
        self.processes = []
        self.env = dict(os.environ)
        self.env.update(XDG_CONFIG_HOME=os.path.join(self.tmp, "config"), HOME=self.tmp)
        self.env.pop("XDG_RUNTIME_DIR", None)
        self._start_x()
        self.host = None

    # --- processes -------------------------------------------------------------------
    def _spawn(self, args, log_name):
        log = os.path.join(self.tmp, log_name)
        with open(log, "wb") as out, open(log + ".err", "wb") as err:
            process = subprocess.Popen(args, env=self.env, stdout=out, stderr=err)
        self.processes.append(process)
        return process, log

    def _start_x(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                 self.screen, "-nolisten", "tcp"],
                                pass_fds=[write_end], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.processes.append(xvfb)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise AssertionError("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        if self.window_manager is None:
            return
        command = {"openbox": ["openbox", "--sm-disable", "--config-file", OPENBOX_RC],
                   "icewm": ["icewm"]}[self.window_manager]
        name = self.window_manager
        # On a loaded machine openbox now and then gives up at once (exit 1, nothing said):
        # start it again, a few times, before calling the desktop broken.
        for attempt in range(3):
            manager, log = self._spawn(command, "%s-%d.log" % (name, attempt))
            wait_for(lambda: self._wm_running() or manager.poll() is not None,
                     name + " to start", timeout=3 * TIMEOUT)
            if self._wm_running():
                break
        else:
            with open(log + ".err", errors="replace") as f:
                raise AssertionError("%s ended with %d: %s" % (name, manager.returncode, f.read()))
        # A window mapped while the manager is still starting can go unmanaged: wait until a
        # probe window is managed, opening a new one if the first is missed.
        wait_for(self._probe_managed, name + " to manage windows")

    def _wm_running(self):
        return "window id" in self.xprop("-root", "_NET_SUPPORTING_WM_CHECK")

    def _probe_managed(self):
        log = os.path.join(self.tmp, "probe.log")
        with open(log, "wb") as out:
            probe = subprocess.Popen([os.path.join(BIN, "qv_testwin"), "probe"], env=self.env,
                                     stdout=out, stderr=subprocess.DEVNULL)
        ids = None
        try:
            ids = wait_for(lambda: self._window_ids(log, 1), "the probe window to open")
            deadline = time.monotonic() + 1.0
            while time.monotonic() < deadline:
                if ids[0] in self.client_list():
                    return True
                time.sleep(0.02)
            return False
        finally:
            probe.terminate()
            probe.wait()
            wait_for(lambda: ids[0] not in self.client_list() if ids else True,
                     "the probe window to close")

    def close(self):
        end_session(self.processes, self.tmp)

    # --- set-up ----------------------------------------------------------------------
    def profile(self, *args):
        """Writes the definition profile (and platform settings) with qv_profile_tool."""
        subprocess.run([os.path.join(BIN, "qv_profile_tool"), *args], env=self.env, check=True)

    def window(self, title, *options):
        """Opens one test window and waits until the window manager lists it."""
        return self.windows(title, *options)[0]

    def windows(self, title, *options, count=1):
        args = [os.path.join(BIN, "qv_testwin"), *options, title]
        if count > 1:
            args[1:1] = ["--count", str(count)]
        index = len(self.processes)
        _, log = self._spawn(args, "window-%d.log" % index)
        ids = wait_for(lambda: self._window_ids(log, count), "window %r to open" % title)
        if self.window_manager is None:
            listed = lambda: all(self.viewable(w) for w in ids)
        else:
            listed = lambda: all(w in self.client_list() for w in ids)
        wait_for(listed, "window %r to be managed" % title)
        return [Window(self, w, log) for w in ids]

    @staticmethod
    def _window_ids(log, count):
        with open(log) as f:
            ids = [int(m, 16) for m in re.findall(r"^window (0x[0-9a-f]+)$", f.read(), re.M)]
        return ids if len(ids) >= count else None

    def start_host(self):
        """Starts the test host and waits until its keys are grabbed."""
        _, self.host_log = self._spawn([os.path.join(BIN, "qv_testhost")], "host.log")
        self.host_process = self.processes[-1]
        wait_for(lambda: "ready" in self.host_output(), "the host to grab its keys")

    def host_output(self):
        with open(self.host_log) as f:
            return f.read().splitlines()

    def host_errors(self):
        with open(self.host_log + ".err") as f:
            return f.read()

    def reload_host(self):
        """Makes the host read the profile again, and waits until its grabs follow it."""
        before = self.host_output().count("reloaded")
        self.host_process.send_signal(signal.SIGHUP)
        wait_for(lambda: self.host_output().count("reloaded") > before, "the host to reload")

    # --- acting and looking ----------------------------------------------------------
    def xprop(self, *args):
        return subprocess.run(["xprop", *args], env=self.env, capture_output=True,
                              text=True).stdout

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True)

    def press(self, combo):
        self.xdotool("key", combo)

    def activate(self, window):
        if self.window_manager is None:
            self.xdotool("windowraise", str(window.id))
            self.xdotool("windowfocus", "--sync", str(window.id))
        else:
            self.xdotool("windowactivate", "--sync", str(window.id))
        wait_for(lambda: self.active() == window.id, "window %#x to become active" % window.id)

    def client_list(self):
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+",
                                                self.xprop("-root", "_NET_CLIENT_LIST"))]

    def active(self):
        if self.window_manager is None:  # the focus window
            focus = subprocess.run(["xdotool", "getwindowfocus"], env=self.env,
                                   capture_output=True, text=True).stdout.strip()
            return int(focus) if focus.isdigit() else 0
        found = re.search(r"window id # (0x[0-9a-f]+)", self.xprop("-root", "_NET_ACTIVE_WINDOW"))
        return int(found.group(1), 16) if found else 0

    def wait_active(self, window, timeout=TIMEOUT):
        wait_for(lambda: self.active() == window.id,
                 "window %#x to become active (active: %#x)" % (window.id, self.active()),
                 timeout)

    def viewable(self, wid):
        return "IsViewable" in subprocess.run(["xwininfo", "-id", str(wid)], env=self.env,
                                              capture_output=True, text=True,
                                              errors="replace").stdout

    def frame_rect(self, wid):
        """(left, top, right, bottom) of the window with its window-manager frame."""
        info = subprocess.run(["xwininfo", "-id", str(wid)], env=self.env, capture_output=True,
                              text=True, errors="replace").stdout
        value = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))
        x, y = value("Absolute upper-left X"), value("Absolute upper-left Y")
        width, height = value("Width"), value("Height")
        extents = [int(n) for n in re.findall(r"\d+", self.xprop("-id", str(wid),
                                                                  "_NET_FRAME_EXTENTS"))]
        left, right, top, bottom = extents if len(extents) == 4 else (0, 0, 0, 0)
        return (x - left, y - top, x + width + right, y + height + bottom)

    def top_of(self, windows):
        """Which of `windows` is highest in the stacking order."""
        if self.window_manager is None:
            # xwininfo lists the root's children top first.
            text = subprocess.run(["xwininfo", "-root", "-children"], env=self.env,
                                  capture_output=True, text=True, errors="replace").stdout
            order = [int(w, 16) for w in re.findall(r"^\s+(0x[0-9a-f]+)", text, re.M)]
        else:
            order = [int(w, 16) for w in re.findall(
                r"0x[0-9a-f]+", self.xprop("-root", "_NET_CLIENT_LIST_STACKING"))][::-1]
        ids = {w.id: w for w in windows}
        return next((ids[w] for w in order if w in ids), None)

    def window_states(self, wid):
        """The window's _NET_WM_STATE atoms, without the _NET_WM_STATE_ prefix."""
        text = self.xprop("-id", str(wid), "_NET_WM_STATE")
        return set(re.findall(r"_NET_WM_STATE_([A-Z_]+)", text))

    def settle(self, window, key="x"):
        """Presses an unbound key and waits until `window` has it: every key pressed
        before has then been delivered or consumed."""
        before = len(window.pressed(key))
        self.press(key)
        wait_for(lambda: len(window.pressed(key)) > before, "the sentinel key to arrive")
