"""A private headless KWin for the tests of one file.

KWinSession starts a session bus of its own (one that starts no services on demand, so
that everything a test reaches is what KWin itself provides), a runtime folder (0700) and
a HOME of its own, and KWin on its virtual back end. kwin_wayland carries a file
capability that a container refuses, so a copy of it, which has none, is run. Tests share
one KWin per file (start it in setUpClass) and close their own windows.

With `trusted` set, KWin offers its restricted interfaces to every client
(KWIN_WAYLAND_NO_PERMISSION_CHECKS=1), the fake keyboard and the window-management
protocol among them; without it, clients get only what an untrusted program gets.

Windows are weston-eventdemo clients that log every key they receive. Keys are pressed
through KWin's fake-input protocol (qv_kwin_keys), so they pass KWin's shortcut handling
like a real keyboard's. What KWin itself knows of its windows is read by a one-shot KWin
script that reports over D-Bus.

Every wait polls with a timeout; every process is ended by its pid; the session's folder
is removed at the end (QV_KEEP_LOGS=1 keeps it).
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import dbus
import dbus.bus
import dbus.exceptions
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from processes import TIMEOUT, end_session, wait_for  # noqa: E402,F401
from wayland_test_clients import bus_config, eventdemo_keys  # noqa: E402

BIN = os.environ.get("QV_BIN", os.path.join(os.path.dirname(__file__), "../../build/default/bin"))

# evdev codes of the keys the tests press.
KEYS = {
    "ctrl": 29, "shift": 42, "alt": 56, "rctrl": 97,
    "esc": 1, "tab": 15, "return": 28, "space": 57, "f1": 59, "f2": 60, "f12": 88,
    "home": 102, "end": 107, "kp7": 71, "kp1": 79,
}
for _i, _c in enumerate("1234567890"):
    KEYS[_c] = 2 + _i
for _row, _first in (("qwertyuiop", 16), ("asdfghjkl", 30), ("zxcvbnm", 44)):
    for _i, _c in enumerate(_row):
        KEYS[_c] = _first + _i


# Reports what KWin knows of its windows, once, to the test's receiver.
QUERY_SCRIPT = """
(function () {
  var six = typeof workspace.windowList === "function";
  var list = six ? workspace.windowList() : workspace.clientList();
  var active = six ? workspace.activeWindow : workspace.activeClient;
  var out = [];
  for (var i = 0; i < list.length; i++) {
    var w = list[i];
    if (w.specialWindow) continue;
    var area = workspace.clientArea(KWin.MaximizeArea, w), g = w.frameGeometry;
    out.push({title: String(w.caption), pid: w.pid, active: w === active,
              minimized: !!w.minimized,
              maximized: g.x === area.x && g.y === area.y && g.width === area.width &&
                         g.height === area.height,
              desktop: six ? (w.desktops.length ? w.desktops[0].x11DesktopNumber : -1) : w.desktop});
  }
  var current = six ? workspace.currentDesktop.x11DesktopNumber : workspace.currentDesktop;
  callDBus("@SERVICE@", "/query", "org.quarvel.Test", "Report",
           JSON.stringify({windows: out, desktop: current}));
})();
"""

DBusGMainLoop(set_as_default=True)


class _Receiver(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/query")
        self.reports = []

    @dbus.service.method("org.quarvel.Test", in_signature="s", out_signature="")
    def Report(self, text):
        self.reports.append(json.loads(text))


class Window:
    """A weston-eventdemo window that logs the keys it receives."""

    def __init__(self, session, title, process, log):
        self.session, self.title, self.process, self.log = session, title, process, log

    def keys(self):
        """(evdev code, "pressed" or "released") of every key received, in order."""
        return [(code, "pressed" if pressed else "released")
                for code, _, pressed in eventdemo_keys(self.log)]

    def pressed(self):
        return [code for code, state in self.keys() if state == "pressed"]

    def state(self):
        """KWin's record of the window, or None once it has gone."""
        for window in self.session.windows():
            if window["pid"] == self.process.pid:
                return window
        return None

    def close(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(timeout=TIMEOUT)
        wait_for(lambda: self.state() is None, "window %r to close" % self.title)


class KWinSession:
    def __init__(self, trusted=True, config=None, applications=None, home=None):
        """`config`: {file name under ~/.config: text} written before KWin starts;
        `applications`: {desktop file name: text} installed for the user, where KWin looks
        for the interfaces a program may have; `home`: a HOME the caller keeps (a later
        session's), instead of a fresh one in the session's folder."""
        self.tmp = tempfile.mkdtemp(prefix="qv-kwin-")
        self.processes = []
        self.keyboard = None
        try:
            self._start(trusted, config or {}, applications or {}, home)
        except BaseException:
            self.close()
            raise

    def _start(self, trusted, config, applications, home):
        runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime, 0o700)
        home = home or os.path.join(self.tmp, "home")
        os.makedirs(os.path.join(home, ".config"), exist_ok=True)
        for name, text in config.items():
            with open(os.path.join(home, ".config", name), "w") as f:
                f.write(text)
        apps = os.path.join(home, ".local", "share", "applications")
        os.makedirs(apps, exist_ok=True)
        for name, text in applications.items():
            with open(os.path.join(apps, name), "w") as f:
                f.write(text)
        bus_path = os.path.join(self.tmp, "bus")
        with open(os.path.join(self.tmp, "bus.conf"), "w") as f:
            f.write(bus_config(bus_path))

        self.env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "QT_QPA_PLATFORM",
                     "KWIN_WAYLAND_NO_PERMISSION_CHECKS", "SESSION_MANAGER"):
            self.env.pop(name, None)
        self.env.update(XDG_RUNTIME_DIR=runtime, HOME=home,
                        XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_CURRENT_DESKTOP="KDE", XDG_SESSION_TYPE="wayland",
                        DBUS_SESSION_BUS_ADDRESS="unix:path=" + bus_path)
        self._spawn(["dbus-daemon", "--nofork", "--config-file=" + os.path.join(self.tmp, "bus.conf")],
                    "dbus.log")
        wait_for(lambda: os.path.exists(bus_path), "the session bus")

        kwin = os.path.join(self.tmp, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), kwin)  # a copy carries no file capability
        kwin_env = dict(self.env, KWIN_COMPOSE="Q")
        if trusted:
            kwin_env["KWIN_WAYLAND_NO_PERMISSION_CHECKS"] = "1"
        self.kwin = self._spawn([kwin, "--virtual", "--no-lockscreen", "--socket", "wayland-qv",
                                 "--width", "1024", "--height", "768"], "kwin.log", env=kwin_env)
        socket = os.path.join(runtime, "wayland-qv")
        wait_for(lambda: os.path.exists(socket) or self.kwin.poll() is not None, "KWin to start")
        if self.kwin.poll() is not None:
            raise AssertionError("KWin ended: " + self.log_text("kwin.log.err"))
        self.env["WAYLAND_DISPLAY"] = "wayland-qv"

        self.bus = dbus.bus.BusConnection(self.env["DBUS_SESSION_BUS_ADDRESS"])
        wait_for(lambda: self.bus.name_has_owner("org.kde.KWin") and
                 self.bus.name_has_owner("org.kde.kglobalaccel"), "KWin on the session bus")
        wait_for(self._scripting_answers, "KWin's scripting interface")
        self.receiver = _Receiver(self.bus)

    def _scripting_answers(self):
        try:
            self.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "isScriptLoaded", "-",
                      signature="s")
            return True
        except dbus.exceptions.DBusException:
            return False

    def _spawn(self, args, log_name, env=None):
        log = os.path.join(self.tmp, log_name)
        with open(log, "wb") as out, open(log + ".err", "wb") as err:
            process = subprocess.Popen(args, env=env or self.env, stdout=out, stderr=err,
                                       stdin=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    def spawn(self, args, log_name, env=None, stdin=None):
        """Starts a program of the test in the session; ended with the session."""
        log = os.path.join(self.tmp, log_name)
        with open(log, "wb") as out, open(log + ".err", "wb") as err:
            process = subprocess.Popen(args, env=env or self.env, stdout=out, stderr=err,
                                       stdin=stdin if stdin is not None else subprocess.DEVNULL)
        self.processes.append(process)
        return process, log

    def log_text(self, name):
        with open(os.path.join(self.tmp, name), errors="replace") as f:
            return f.read()

    def close(self):
        if self.keyboard is not None:
            self.keyboard.stdin.close()
        end_session(self.processes, self.tmp)
        if self.keyboard is not None:
            self.keyboard.stdout.close()

    # --- D-Bus ---------------------------------------------------------------------------
    def call(self, service, path, interface, method, *args, signature=None):
        proxy = self.bus.get_object(service, path, introspect=False)
        return proxy.get_dbus_method(method, interface)(*args, signature=signature)

    def pump(self, seconds=0.0):
        """Handles what has arrived on the test's D-Bus connection."""
        context = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while True:
            while context.iteration(False):
                pass
            if time.monotonic() >= deadline:
                return
            time.sleep(0.005)

    def run_script(self, text):
        """Loads, runs and unloads a one-shot KWin script."""
        fd, path = tempfile.mkstemp(suffix=".js", dir=self.tmp)
        with os.fdopen(fd, "w") as f:
            f.write(text)
        name = "qv-test-%d" % time.monotonic_ns()
        self.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "loadScript", path, name,
                  signature="ss")
        self.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "start")
        return name

    def unload_script(self, name):
        self.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "unloadScript", name,
                  signature="s")

    def query(self):
        before = len(self.receiver.reports)
        name = self.run_script(QUERY_SCRIPT.replace("@SERVICE@", self.bus.get_unique_name()))
        try:
            deadline = time.monotonic() + TIMEOUT
            while len(self.receiver.reports) == before:
                if time.monotonic() > deadline:
                    raise AssertionError("the query script did not report")
                self.pump(0.01)
            return self.receiver.reports[-1]
        finally:
            self.unload_script(name)

    def windows(self):
        return self.query()["windows"]

    def current_desktop(self):
        return self.query()["desktop"]

    def set_desktops(self, count):
        """Gives KWin `count` virtual desktops."""
        path, interface = "/VirtualDesktopManager", "org.kde.KWin.VirtualDesktopManager"
        while int(self.call("org.kde.KWin", path, "org.freedesktop.DBus.Properties", "Get",
                            interface, "count")) < count:
            self.call("org.kde.KWin", path, interface, "createDesktop", dbus.UInt32(99), "extra",
                      signature="us")

    def switch_desktop(self, number):
        self.call("org.kde.KWin", "/KWin", "org.kde.KWin", "setCurrentDesktop", number,
                  signature="i")
        wait_for(lambda: self.current_desktop() == number, "desktop %d to show" % number)

    def send_to_desktop(self, window, number):
        """Moves the window to virtual desktop `number` (KWin 5 numbering, from 1)."""
        self.run_script("""
(function () {
  var list = workspace.clientList();
  for (var i = 0; i < list.length; i++) if (list[i].pid === %d) list[i].desktop = %d;
})();""" % (window.process.pid, number))
        wait_for(lambda: (window.state() or {}).get("desktop") == number,
                 "window %r to move to desktop %d" % (window.title, number))

    # --- windows -------------------------------------------------------------------------
    def window(self, title):
        """Opens a window titled `title` and waits until KWin manages it."""
        index = len(self.processes)
        process, log = self.spawn(["stdbuf", "-oL", "weston-eventdemo", "--title=" + title,
                                   "--log-key"], "window-%d.log" % index)
        window = Window(self, title, process, log)
        wait_for(lambda: window.state() is not None, "window %r to map" % title)
        return window

    def wait_active(self, window):
        wait_for(lambda: (window.state() or {}).get("active"),
                 "%r to be active (windows: %r)" % (window.title, self.windows()))

    # --- quarvel ---------------------------------------------------------------------------
    def profile(self, *args):
        """Writes the definition profile with qv_profile_tool."""
        subprocess.run([os.path.join(BIN, "qv_profile_tool"), *args], env=self.env, check=True,
                       timeout=TIMEOUT)

    def spawn_quarvel(self, *args, env=None):
        """Starts quarvel and returns the process at once."""
        env = dict(env or self.env)
        if "ASAN_OPTIONS" in env:
            # Libraries without frame pointers cut the fast unwinder's stacks short, before
            # the frames that the leak suppressions name.
            env["ASAN_OPTIONS"] += ":fast_unwind_on_malloc=0"
        index = len(self.processes)
        self.quarvel_log = "quarvel-%d.log" % index
        quarvel, _ = self.spawn([os.path.join(BIN, "quarvel"), *args], self.quarvel_log, env=env)
        return quarvel

    def start_quarvel(self, *args, env=None):
        """Starts quarvel and waits until it says how its hot keys work, which it says once
        the keys of its profile are bound; returns the process."""
        quarvel = self.spawn_quarvel(*args, env=env)
        try:
            # Slow under the sanitizers on a loaded machine: the start gets more time.
            wait_for(lambda: "quarvel: hot keys:" in self.quarvel_errors() or
                     quarvel.poll() is not None, "quarvel to bind its keys", timeout=6 * TIMEOUT)
            if quarvel.poll() is not None:
                raise AssertionError("quarvel ended with %d: %s" % (quarvel.returncode,
                                                                   self.quarvel_errors()))
        except AssertionError:
            if quarvel.poll() is None:
                quarvel.kill()
                quarvel.wait()
            raise
        return quarvel

    def quarvel_chords(self):
        """The names of the chords Quarvel has registered with KGlobalAccel."""
        try:
            return [str(n) for n in self.call("org.kde.kglobalaccel", "/component/quarvel",
                                              "org.kde.kglobalaccel.Component", "shortcutNames",
                                              signature="")]
        except dbus.exceptions.DBusException:
            return []

    def quarvel_errors(self):
        return self.log_text(self.quarvel_log + ".err")

    def stop_quarvel(self, quarvel):
        quarvel.send_signal(signal.SIGTERM)
        code = quarvel.wait(timeout=TIMEOUT)
        if code != 0:
            raise AssertionError("quarvel ended with %d: %s" % (code, self.quarvel_errors()))

    # --- keys ----------------------------------------------------------------------------
    def press(self, chord):
        """Presses a chord such as "ctrl+alt+j" (names from KEYS, or evdev codes)."""
        codes = [str(KEYS[name] if name in KEYS else int(name)) for name in chord.split("+")]
        self._keys("chord " + " ".join(codes))

    def _keys(self, line):
        if self.keyboard is None:
            self.keyboard = subprocess.Popen([os.path.join(BIN, "qv_kwin_keys")], env=self.env,
                                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            self.processes.append(self.keyboard)
        self.keyboard.stdin.write(line + "\n")
        self.keyboard.stdin.flush()
        answer = self.keyboard.stdout.readline().strip()
        if answer != "ok":
            raise AssertionError("qv_kwin_keys answered %r to %r" % (answer, line))

    def typed(self, window, chord, sentinel="z"):
        """What `window` receives for `chord`: the key events from the press up to the
        sentinel key pressed after it."""
        before = len(window.keys())
        self.press(chord)
        self.settle(window, sentinel)
        received = window.keys()[before:]
        return received[:received.index((KEYS[sentinel], "pressed"))]

    def settle(self, window, key="z"):
        """Presses an unbound key and waits until `window` has it: every key pressed before
        has then been delivered or consumed."""
        self.settle_any([window], key)

    def settle_any(self, windows, key="z"):
        """As settle, for a key that reaches whichever of `windows` has the focus then."""
        code = KEYS[key]
        count = lambda: sum(w.pressed().count(code) for w in windows)
        before = count()
        self.press(key)
        wait_for(lambda: count() > before,
                 "the sentinel key to reach " + " or ".join(repr(w.title) for w in windows))


def serve():
    """One session for a test in another language (tests/support/private_kwin.cpp): prints
    the session's environment, a NAME=VALUE a line, then "ready" (or "error WHY"), and ends
    the session once standard input closes, also when that test dies."""
    try:
        session = KWinSession(trusted=True)
    except (AssertionError, OSError) as error:
        print("error " + " ".join(str(error).split()), flush=True)
        return 1
    try:
        for name in ("WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "HOME",
                     "XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP"):
            print("%s=%s" % (name, session.env[name]))
        print("ready", flush=True)
        sys.stdin.read()
    finally:
        session.close()
    return 0


if __name__ == "__main__":
    if sys.argv[1:] != ["serve"]:
        sys.exit("usage: kwin_session.py serve")
    sys.exit(serve())
