"""A private headless GNOME Shell for one test file.

GnomeSession starts gnome-shell on a virtual monitor (no GPU, no input devices, no X11)
with Quarvel's extension, each session in a folder of its own: its own session and system
bus (bus daemons that activate no services), runtime folder (0700), HOME and XDG folders,
settings in a key file there (GSETTINGS_BACKEND=keyfile, so nothing reaches the real
home), and a mount namespace in which a tmpfs hides /run/systemd, without which the Shell
would go to logind and end. Windows are weston-eventdemo clients that log every key they
receive. Keys are typed through mutter's remote-desktop interface by one long-lived
qv_gnome_tool, which also reads the Shell's window list through the extension.

Every wait polls with a timeout; every process is ended by its pid; the session's folder
is removed at the end (QV_KEEP_LOGS=1 keeps it).
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from processes import TIMEOUT, end_session, wait_for  # noqa: E402,F401
from wayland_test_clients import bus_config, eventdemo_keys  # noqa: E402

BIN = os.environ.get("QV_BIN", os.path.join(os.path.dirname(__file__), "../../build/default/bin"))
EXTENSION = os.environ.get("QV_GNOME_EXTENSION", os.path.join(
    os.path.dirname(__file__), "../../build/default/gnome-shell-extension/legacy/quarvel@quarvel.org"))
UUID = os.path.basename(os.path.normpath(EXTENSION))

# evdev codes
CTRL, ALT, SHIFT, SUPER = 29, 56, 42, 125
SENTINEL = 44  # z: bound by nothing


class Window:
    """A weston-eventdemo window that logs every key it receives."""

    def __init__(self, session, title, process, log):
        self.session, self.title, self.process, self.log = session, title, process, log
        self.id = None

    def keys(self):
        """(evdev code, character, pressed) of every key event received so far."""
        return eventdemo_keys(self.log)

    def presses(self):
        return [code for code, _, pressed in self.keys() if pressed]

    def unicodes(self):
        """The characters of the presses, 0 for keys without one."""
        return [unicode for _, unicode, pressed in self.keys() if pressed]

    def close(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=TIMEOUT)
        wait_for(lambda: self.id not in self.session.windows(), "window %r to close" % self.title)


class GnomeSession:
    def __init__(self, enable_extension=True, install_extension=True, settings=(),
                 other_extensions=()):
        """`settings`: (schema, key, value) set before the Shell starts; `other_extensions`:
        extension folders installed besides Quarvel's, not enabled (the Shell finds
        extensions only when it starts)."""
        self.tmp = tempfile.mkdtemp(prefix="qv-gnome-")
        self.processes = []
        self.open_windows = []
        self.warmed = False
        try:
            self._start(enable_extension, install_extension, settings, other_extensions)
        except BaseException:
            self.close()
            raise

    def _start(self, enable_extension, install_extension, settings, other_extensions):
        runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime, 0o700)
        folders = {name: os.path.join(self.tmp, name) for name in ("home", "data", "config", "cache")}
        for folder in folders.values():
            os.mkdir(folder)
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "SWAYSOCK",
                     "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE", "XDG_DATA_DIRS"):
            env.pop(name, None)
        self.session_bus = os.path.join(runtime, "bus")
        system_bus = os.path.join(runtime, "system_bus_socket")
        env.update(HOME=folders["home"], XDG_RUNTIME_DIR=runtime, XDG_DATA_HOME=folders["data"],
                   XDG_CONFIG_HOME=folders["config"], XDG_CACHE_HOME=folders["cache"],
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + self.session_bus,
                   DBUS_SYSTEM_BUS_ADDRESS="unix:path=" + system_bus,
                   GSETTINGS_BACKEND="keyfile", NO_AT_BRIDGE="1", GTK_A11Y="none")
        self.env = env
        for socket, name in ((system_bus, "system-bus"), (self.session_bus, "session-bus")):
            config = os.path.join(self.tmp, name + ".conf")
            with open(config, "w") as f:
                f.write(bus_config(socket))
            self._spawn(["dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile",
                         "--nosyslog"], name)
        wait_for(lambda: os.path.exists(self.session_bus) and os.path.exists(system_bus),
                 "the buses to start")

        self.extensions = os.path.join(folders["data"], "gnome-shell", "extensions")
        os.makedirs(self.extensions)
        if install_extension:
            self.install_extension()
        for folder in other_extensions:
            shutil.copytree(folder, os.path.join(self.extensions, os.path.basename(folder)))
        enabled = "['%s']" % UUID if enable_extension else "@as []"
        for schema, key, value in [("org.gnome.shell", "enabled-extensions", enabled),
                                   ("org.gnome.desktop.interface", "enable-animations", "false"),
                                   *settings]:
            self.gsettings("set", schema, key, value)

        display = "wayland-qv"
        script = ("if [ -d /run/systemd ]; then mount -t tmpfs tmpfs /run/systemd || exit 1; fi; "
                  "exec gnome-shell --headless --wayland --no-x11 --virtual-monitor 1024x768 "
                  "--wayland-display " + display)
        unshare = ["unshare", "-m", "--propagation", "private"]
        if os.geteuid() != 0:
            unshare.insert(1, "-r")
        self.shell = self._spawn(unshare + ["sh", "-c", script], "shell")
        self.env["WAYLAND_DISPLAY"] = display
        wait_for(lambda: self._shell_answers() or self.shell.poll() is not None,
                 "gnome-shell to start", timeout=60)
        if self.shell.poll() is not None:
            raise AssertionError("gnome-shell ended with %d: %s" % (
                self.shell.returncode, self.log_text("shell.err")[-3000:]))
        if enable_extension and install_extension:
            wait_for(lambda: self.has_owner("org.quarvel.Shell"), "the extension to start")
        wait_for(lambda: self.has_owner("org.gnome.Mutter.RemoteDesktop"),
                 "mutter's remote-desktop interface")
        self.tool = subprocess.Popen([os.path.join(BIN, "qv_gnome_tool")], env=self.env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.processes.append(self.tool)

    def _shell_answers(self):
        return os.path.exists(os.path.join(self.env["XDG_RUNTIME_DIR"], "wayland-qv")) and \
            self.has_owner("org.gnome.Shell")

    def _spawn(self, args, name, env=None):
        with open(os.path.join(self.tmp, name + ".out"), "wb") as out, \
                open(os.path.join(self.tmp, name + ".err"), "wb") as err:
            process = subprocess.Popen(args, env=env or self.env, stdout=out, stderr=err,
                                       stdin=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    def log_text(self, name):
        with open(os.path.join(self.tmp, name), errors="replace") as f:
            return f.read()

    def close(self):
        tool = getattr(self, "tool", None)
        if tool is not None:
            tool.stdin.close()
            tool.wait(timeout=TIMEOUT)
            tool.stdout.close()
        end_session(self.processes, self.tmp)

    # --- the bus and the settings --------------------------------------------------------
    def gdbus(self, *args):
        return subprocess.run(["gdbus", *args], env=self.env, capture_output=True, text=True,
                              timeout=TIMEOUT)

    def has_owner(self, name):
        result = self.gdbus("call", "--session", "--dest", "org.freedesktop.DBus",
                            "--object-path", "/org/freedesktop/DBus",
                            "--method", "org.freedesktop.DBus.NameHasOwner", name)
        return result.stdout.strip() == "(true,)"

    def gsettings(self, *args):
        subprocess.run(["gsettings", *args], env=self.env, check=True, timeout=TIMEOUT)

    def extensions_command(self, *args):
        return subprocess.run(["gnome-extensions", *args], env=self.env, capture_output=True,
                              text=True, timeout=TIMEOUT)

    def install_extension(self):
        shutil.copytree(EXTENSION, os.path.join(self.extensions, UUID))

    # --- the tool ------------------------------------------------------------------------
    def _ask(self, line):
        self.tool.stdin.write(line + "\n")
        self.tool.stdin.flush()
        return self.tool.stdout.readline().split()

    def chord(self, *codes):
        """Presses the keys in order and releases them in reverse."""
        self._ask("chord " + " ".join(str(c) for c in codes))

    def press(self, code):
        self._ask("press %d" % code)

    def release(self, code):
        self._ask("release %d" % code)

    def windows(self):
        """{id: (focused, minimized, maximized, workspace, title)} from the extension."""
        self.tool.stdin.write("windows\n")
        self.tool.stdin.flush()
        found = {}
        for line in iter(self.tool.stdout.readline, "end\n"):
            if not line:
                raise AssertionError("qv_gnome_tool ended")
            _, wid, focused, minimized, maximized, workspace, title = (line.split() + [""])[:7]
            found[int(wid)] = (focused == "1", minimized == "1", maximized == "1", int(workspace),
                               bytes.fromhex(title).decode("utf-8", "replace"))
        return found

    def activate(self, window):
        return self._ask("activate %d" % window.id) == ["ok", "1"]

    def focused(self):
        return [wid for wid, state in self.windows().items() if state[0]]

    # --- windows -------------------------------------------------------------------------
    def window(self, title, focus=True):
        """Opens a key-logging window titled `title`, waits until the Shell lists it and,
        unless `focus` is false, gives it the focus."""
        known = set(self.windows())
        log = os.path.join(self.tmp, "keys-%d" % len(self.processes))
        with open(log, "wb") as out:
            process = subprocess.Popen(["stdbuf", "-oL", "weston-eventdemo", "--title=" + title,
                                        "--log-key"], env=self.env, stdout=out,
                                       stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        self.processes.append(process)
        window = Window(self, title, process, log)
        self.open_windows.append(window)

        def listed():
            new = [wid for wid, state in self.windows().items()
                   if wid not in known and state[4] == title]
            return new[0] if new else None
        window.id = wait_for(listed, "window %r to be listed" % title)
        if focus:
            self.focus(window)
            self._warm_up(window)
        return window

    def _warm_up(self, window):
        """The first keys of the tool's remote-desktop session can be lost, all the more on
        a busy machine: an unbound key is pressed until the first focused window has it."""
        if self.warmed:
            return
        deadline = time.monotonic() + TIMEOUT
        while SENTINEL not in window.presses():
            if time.monotonic() > deadline:
                raise AssertionError("no key reaches %r" % window.title)
            self.chord(SENTINEL)
            time.sleep(0.05)
        self.warmed = True

    def wait_focused(self, window):
        wait_for(lambda: self.focused() == [window.id],
                 "window %r to have the focus" % window.title)

    def settle(self):
        """Presses an unbound key and waits until one of the session's windows has it:
        every key pressed before has then been delivered or consumed."""
        count = lambda: sum(w.presses().count(SENTINEL) for w in self.open_windows
                            if w.process.poll() is None)
        before = count()
        self.chord(SENTINEL)
        wait_for(lambda: count() > before, "the sentinel key to reach the focused window")

    # --- quarvel -------------------------------------------------------------------------
    def profile(self, *args):
        """Writes the definition profile with qv_profile_tool."""
        subprocess.run([os.path.join(BIN, "qv_profile_tool"), *args], env=self.env, check=True,
                       timeout=TIMEOUT)

    def quarvel_env(self):
        env = dict(self.env, XDG_CURRENT_DESKTOP="GNOME")
        if "ASAN_OPTIONS" in env:
            # Libraries without frame pointers cut the fast unwinder's stacks short, before
            # the frames that the leak suppressions name.
            env["ASAN_OPTIONS"] += ":fast_unwind_on_malloc=0"
        return env

    def start_quarvel(self, *args, ready="hot keys: grabbed in GNOME Shell"):
        """Starts quarvel as the session's desktop would and waits until `ready` is in what
        it says on standard error."""
        self.quarvel = self._spawn([os.path.join(BIN, "quarvel"), *args], "quarvel",
                                   env=self.quarvel_env())
        # Slow under the sanitizers on a loaded machine: the start gets more time.
        wait_for(lambda: ready in self.quarvel_errors() or self.quarvel.poll() is not None,
                 "quarvel to start", timeout=6 * TIMEOUT)
        if self.quarvel.poll() is not None:
            raise AssertionError("quarvel ended: " + self.quarvel_errors())
        return self.quarvel

    def holder(self, accelerator):
        """Who holds the chord, as the extension tells: "quarvel" for a grab of a client of
        the extension (quarvel's), "" for nobody."""
        result = self.gdbus("call", "--session", "--dest", "org.quarvel.Shell", "--object-path",
                            "/org/quarvel/Shell", "--method",
                            "org.quarvel.Shell1.AcceleratorHolder", accelerator)
        return result.stdout.split("'")[1] if "'" in result.stdout else None

    def quarvel_errors(self):
        return self.log_text("quarvel.err")

    def stop_quarvel(self):
        self.quarvel.send_signal(signal.SIGTERM)
        code = self.quarvel.wait(timeout=TIMEOUT)
        if code != 0:
            raise AssertionError("quarvel ended with %d: %s" % (code, self.quarvel_errors()))

    def focus(self, window):
        """Activates the window until the Shell reports it focused: a window that has just
        mapped can still take its own first focus after an activation."""
        def focused():
            if self.focused() == [window.id]:
                return True
            self.activate(window)
            time.sleep(0.05)
            return False
        wait_for(focused, "window %r to have the focus" % window.title)


class BinderCheck:
    """qv_gnome_binder_check, standing in for the capture: one command per call; the
    binder's events ("pressed 5", "lost", ...) are collected as they come."""

    def __init__(self, session):
        self.process = subprocess.Popen([os.path.join(BIN, "qv_gnome_binder_check")],
                                        env=session.env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self.lines = []
        self.events = []
        self.condition = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self._wait_line("started")

    def _read(self):
        for line in self.process.stdout:
            with self.condition:
                words = line.split(None, 1)
                if words and words[0] in ("pressed", "lost", "ready", "gone"):
                    self.events.append(line.strip())
                else:
                    self.lines.append(line.rstrip("\n"))
                self.condition.notify_all()
        with self.condition:
            self.lines.append(None)
            self.condition.notify_all()

    def _wait_line(self, first_word):
        with self.condition:
            ok = self.condition.wait_for(lambda: self.lines, timeout=TIMEOUT)
            if not ok or self.lines[0] is None:
                raise AssertionError("qv_gnome_binder_check gave no answer (%s)" % first_word)
            line = self.lines.pop(0)
        if line.split(" ", 1)[0] != first_word:
            raise AssertionError("unexpected answer %r" % line)
        return line[len(first_word) + 1:]

    def ask(self, command, index, code):
        self.process.stdin.write("%s %d %x\n" % (command, index, code))
        self.process.stdin.flush()
        return self._wait_line(command)

    def bind(self, index, code):
        return self.ask("bind", index, code)

    def unbind(self, index, code):
        return self.ask("unbind", index, code)

    def taken(self, index, code):
        return self.ask("taken", index, code)

    def plan(self, index, window):
        """Has only key `index`'s press switch, to the window with that id."""
        return self.ask("plan", index, window)

    def wait_event(self, event):
        with self.condition:
            if not self.condition.wait_for(lambda: event in self.events, timeout=TIMEOUT):
                raise AssertionError("no %r among %s" % (event, self.events))
            self.events.remove(event)

    def end(self):
        """Ends the input: the check releases what it holds, as the capture does, and stops
        with 0 (a sanitizer's finding would end it otherwise)."""
        self.process.stdin.close()
        code = self.process.wait(timeout=TIMEOUT)
        self.reader.join(TIMEOUT)
        self.process.stdout.close()
        if code != 0:
            raise AssertionError("qv_gnome_binder_check ended with %d" % code)

    def kill(self):
        self.process.kill()
        self.process.wait(timeout=TIMEOUT)
        self.process.stdin.close()
        self.reader.join(TIMEOUT)
        self.process.stdout.close()


def serve():
    """A session for a test program in another language (the binder contract, in C++):
    prints "env NAME=VALUE" for what a client needs, then "ready"; then answers "ok" to
    each command on standard input, and ends the session when the input ends:

      chord CODE...                 presses evdev codes, releases them in reverse
      set SCHEMA KEY VALUE          a setting (VALUE is the rest of the line)
      disable | enable              Quarvel's extension, until its bus name has gone or come
    """
    session = GnomeSession()
    try:
        # The first keys of the tool's keyboard can be lost: warmed up on a window.
        session.window("warm-up").close()
        for name in ("DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "WAYLAND_DISPLAY"):
            print("env %s=%s" % (name, session.env[name]))
        print("ready", flush=True)
        for line in sys.stdin:
            words = line.split(None, 3)
            if not words:
                continue
            if words[0] == "chord":
                session.chord(*(int(code) for code in line.split()[1:]))
            elif words[0] == "set":
                session.gsettings("set", words[1], words[2], words[3].strip())
            elif words[0] in ("disable", "enable"):
                session.extensions_command(words[0], UUID)
                present = words[0] == "enable"
                wait_for(lambda: session.has_owner("org.quarvel.Shell") == present,
                         "the extension to " + ("start" if present else "stop"))
            print("ok", flush=True)
    finally:
        session.close()


if __name__ == "__main__" and sys.argv[1:] == ["--serve"]:
    serve()
