"""A private headless sway for one test.

SwaySession starts sway with the headless back end and the pixman renderer, no input
devices and a configuration that binds nothing, in a runtime folder of its own (0700).
sway refuses to run as root: as root it runs under an unprivileged user (QV_SWAY_USER,
else "nobody"; a system user "quarvel-test" is created when neither exists), in a runtime
folder of that user's; the clients keep a runtime folder of their own. Windows are
foot terminals whose program writes every byte it receives to a log; keys are pressed
by their physical place (evdev codes) through a virtual keyboard of the tests' own
(qv_vkbd) that carries the keymap of a layout, US unless a test chooses another. The
checks read sway's tree.

Every wait polls with a timeout; every process is ended by its pid; the session's folder
is removed at the end (QV_KEEP_LOGS=1 keeps it).
"""

import json
import os
import pwd
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from processes import TIMEOUT, end_session, wait_for  # noqa: E402,F401

# evdev codes of the keys by their names on a US keyboard.
KEYS = dict(zip("1234567890", range(2, 12)))
KEYS.update(zip("qwertyuiop", range(16, 26)))
KEYS.update(zip("asdfghjkl", range(30, 39)))
KEYS.update(zip("zxcvbnm", range(44, 51)))
KEYS.update({"minus": 12, "equal": 13, "tab": 15, "return": 28, "space": 57,
             "ctrl": 29, "control": 29, "shift": 42, "alt": 56, "mod1": 56,
             "ctrl_r": 97, "control_r": 97, "escape": 1,
             "bracketleft": 26, "bracketright": 27, "semicolon": 39, "apostrophe": 40,
             "grave": 41, "backslash": 43, "comma": 51, "period": 52, "slash": 53})

BIN = os.environ.get("QV_BIN", os.path.join(os.path.dirname(__file__), "../../build/default/bin"))




def sway_user():
    """The uid and gid sway runs as when the tests run as root."""
    for name in (os.environ.get("QV_SWAY_USER"), "nobody", "quarvel-test"):
        if not name:
            continue
        try:
            entry = pwd.getpwnam(name)
            return entry.pw_uid, entry.pw_gid
        except KeyError:
            pass
    subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
                    "quarvel-test"], check=True)
    entry = pwd.getpwnam("quarvel-test")
    return entry.pw_uid, entry.pw_gid


def walk(node, scratchpad=False):
    """The windows of a sway tree: (node, on the scratchpad)."""
    if node.get("type") == "workspace" and node.get("name") == "__i3_scratch":
        scratchpad = True
    if node.get("type") in ("con", "floating_con") and "pid" in node:
        yield node, scratchpad
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from walk(child, scratchpad)


class Terminal:
    """A foot window whose program logs every byte it receives."""

    def __init__(self, session, title, process, log):
        self.session, self.title, self.process, self.log = session, title, process, log

    def received(self):
        with open(self.log, "rb") as f:
            return f.read()

    def view(self):
        return self.session.view(self.title, self.process.pid)

    def close(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=TIMEOUT)
        wait_for(lambda: self.view() is None, "window %r to close" % self.title)


class SwaySession:
    def __init__(self, test, config_lines=()):
        self.test = test
        self.tmp = tempfile.mkdtemp(prefix="qv-sway-")
        test.addCleanup(self.close)
        self.processes = []
        self.warmed = False
        os.chmod(self.tmp, 0o711)  # sway, under its own user, reads its configuration here
        # sway's runtime folder is its user's; the clients get one of their own, and reach
        # sway's sockets by absolute path.
        sway_runtime = os.path.join(self.tmp, "sway-runtime")
        os.mkdir(sway_runtime, 0o700)
        runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime, 0o700)
        config = os.path.join(self.tmp, "sway.conf")
        with open(config, "w") as f:
            f.write("output HEADLESS-1 resolution 1280x800\n")
            f.write("".join(line + "\n" for line in config_lines))
        os.chmod(config, 0o644)

        self.env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "I3SOCK"):
            self.env.pop(name, None)
        self.env.update(XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(self.tmp, "config"),
                        HOME=self.tmp)
        sway_env = dict(self.env, XDG_RUNTIME_DIR=sway_runtime, WLR_BACKENDS="headless",
                        WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        command = ["sway", "-c", config]
        if os.geteuid() == 0:
            uid, gid = sway_user()
            os.chown(sway_runtime, uid, gid)
            command = ["setpriv", "--reuid=%d" % uid, "--regid=%d" % gid, "--clear-groups",
                       *command]
        self.sway, _ = self._spawn(command, "sway.log", env=sway_env)
        wait_for(lambda: self._sockets(sway_runtime) or self.sway.poll() is not None,
                 "sway to start")
        if self.sway.poll() is not None:
            raise AssertionError("sway ended with %d: %s" % (self.sway.returncode,
                                                           self.log_text("sway.log.err")))
        display, ipc = self._sockets(sway_runtime)
        self.env.update(WAYLAND_DISPLAY=os.path.join(sway_runtime, display), SWAYSOCK=ipc)
        wait_for(lambda: self.swaymsg("-t", "get_version").returncode == 0, "sway to answer")

    @staticmethod
    def _sockets(runtime):
        names = os.listdir(runtime)
        display = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
        ipc = [n for n in names if n.startswith("sway-ipc.")]
        if display and ipc:
            return display[0], os.path.join(runtime, ipc[0])
        return None

    def _spawn(self, args, log_name, env=None):
        log = os.path.join(self.tmp, log_name)
        with open(log, "wb") as out, open(log + ".err", "wb") as err:
            process = subprocess.Popen(args, env=env or self.env, stdout=out, stderr=err,
                                       stdin=subprocess.DEVNULL)
        self.processes.append(process)
        return process, log

    def log_text(self, name):
        with open(os.path.join(self.tmp, name), errors="replace") as f:
            return f.read()

    def close(self):
        keyboard = getattr(self, "_keyboard", None)
        if keyboard is not None:
            keyboard.stdin.close()
        end_session(self.processes, self.tmp)
        if keyboard is not None:
            keyboard.stdout.close()

    # --- windows -----------------------------------------------------------------------
    def terminal(self, title):
        """Opens a foot window titled `title` and waits until sway maps it."""
        index = len(self.processes)
        log = os.path.join(self.tmp, "received-%d" % index)
        open(log, "wb").close()
        process, _ = self._spawn(
            ["foot", "--title=" + title, "--", "sh", "-c",
             'stty raw -echo; exec cat > "$0"', log], "foot-%d.log" % index)
        terminal = Terminal(self, title, process, log)
        wait_for(lambda: terminal.view() is not None, "window %r to map" % title)
        return terminal

    def tree(self):
        return json.loads(self.swaymsg("-t", "get_tree").stdout)

    def views(self):
        return list(walk(self.tree()))

    def view(self, title, pid=None):
        """(node, on the scratchpad) of the window, or None."""
        for node, scratchpad in self.views():
            if node.get("name") == title and (pid is None or node.get("pid") == pid):
                return node, scratchpad
        return None

    def focused(self):
        for node, _ in self.views():
            if node.get("focused"):
                return node.get("name")
        return None

    def wait_focused(self, title):
        wait_for(lambda: self.focused() == title,
                 "%r to have the focus (focused: %r)" % (title, self.focused()))

    def focus(self, terminal):
        self.swaymsg("[pid=%d] focus" % terminal.process.pid)
        self.wait_focused(terminal.title)

    # --- the test host -----------------------------------------------------------------
    def profile(self, *args):
        """Writes the definition profile with qv_profile_tool."""
        subprocess.run([os.path.join(BIN, "qv_profile_tool"), *args], env=self.env, check=True,
                       timeout=TIMEOUT)

    def start_host(self):
        """Starts the test host and waits until its keys are bound."""
        self.host, self.host_log = self._spawn([os.path.join(BIN, "qv_testhost")], "host.log")
        wait_for(lambda: "ready" in self.host_output() or self.host.poll() is not None,
                 "the host to bind its keys")
        if self.host.poll() is not None:
            raise AssertionError("the host ended: " + self.host_errors())

    def host_output(self):
        with open(self.host_log) as f:
            return f.read().splitlines()

    def host_errors(self):
        with open(self.host_log + ".err") as f:
            return f.read()

    def reload_host(self):
        """Makes the host read the profile again, and waits until its bindings follow it
        and every window change before."""
        before = self.host_output().count("reloaded")
        self.host.send_signal(signal.SIGHUP)
        wait_for(lambda: self.host_output().count("reloaded") > before, "the host to reload")

    def rebinds(self):
        """How long each rebinding after a window change took, in seconds."""
        return [int(line.split()[1]) / 1e9 for line in self.host_output()
                if line.startswith("rebind ")]

    def rebound(self, action, what):
        """Runs `action` (which changes the windows) and waits for the rebinding it causes."""
        before = len(self.rebinds())
        result = action()
        wait_for(lambda: len(self.rebinds()) > before, "the bindings to follow " + what)
        return result

    # --- sway and keys -----------------------------------------------------------------
    def swaymsg(self, *args):
        return subprocess.run(["swaymsg", *args], env=self.env, capture_output=True, text=True,
                              timeout=TIMEOUT)

    def keyboard(self, layout="us", variant=""):
        """The virtual keyboard with this layout's keymap (one per session; the first
        call chooses). sway takes a new keyboard's keymap with its first key: a lone
        Shift, which no program reacts to, goes first."""
        if getattr(self, "_keyboard", None) is None:
            self._keyboard = subprocess.Popen(
                [os.path.join(BIN, "qv_vkbd"), layout, variant], env=self.env, text=True,
                stdin=subprocess.PIPE, stdout=subprocess.PIPE)
            self.processes.append(self._keyboard)
            if self._keyboard.stdout.readline().strip() != "ready":
                raise AssertionError("the virtual keyboard did not start")
            self.tap(KEYS["shift"])
        return self._keyboard

    def tap(self, key, modifiers=(), group=0):
        """Taps an evdev key with evdev modifier keys held, in layout group `group`."""
        keyboard = self.keyboard()
        keyboard.stdin.write("tap %d %d %s\n" % (group, key, " ".join(map(str, modifiers))))
        keyboard.stdin.flush()
        if keyboard.stdout.readline().strip() != "ok":
            raise AssertionError("the virtual keyboard failed")

    def warm_up(self, terminal):
        """Focuses the terminal and waits until a key typed reaches it."""
        if self.warmed:
            return
        self.focus(terminal)
        before = len(terminal.received())
        deadline = time.monotonic() + TIMEOUT
        while len(terminal.received()) == before:
            if time.monotonic() > deadline:
                raise AssertionError("no key reaches %r" % terminal.title)
            self.tap(KEYS["space"])
            time.sleep(0.1)
        self.warmed = True

    def press(self, chord, group=0):
        """Presses a chord such as "ctrl+shift+j" by the keys' places on a US keyboard."""
        *modifiers, key = chord.lower().split("+")
        self.tap(KEYS[key], [KEYS[m] for m in modifiers], group)

    def settle(self, terminal):
        """Presses an unbound key (space, the same in every layout) and waits until
        `terminal` has it: every key pressed before has then been delivered or consumed."""
        before = terminal.received().count(b" ")
        self.tap(KEYS["space"])
        wait_for(lambda: terminal.received().count(b" ") > before,
                 "the sentinel key to reach %r" % terminal.title)
