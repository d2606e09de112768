"""The accessibility bus for an end-to-end session: a private session bus and AT-SPI's
bus launcher, so that Qt publishes the program's controls as it does for a screen reader,
and the test finds every list, item, field and button by its role and accessible name,
then moves the mouse there and clicks, as a user does.

Qt publishes its widgets when QT_LINUX_ACCESSIBILITY_ALWAYS_ON is set (its own switch, used
here instead of a running screen reader). The look-ups run atspi_find.py with a Python
that has the gi bindings: this one, or the system's."""

import os
import shutil
import subprocess
import sys
import time

import harness

FIND = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_find.py")
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def gi_python():
    """A Python that can import the AT-SPI bindings, or None."""
    for candidate in (sys.executable, "/usr/bin/python3"):
        if candidate and shutil.which(candidate) and subprocess.run(
                [candidate, "-c", "import gi; gi.require_version('Atspi', '2.0')"],
                capture_output=True).returncode == 0:
            return candidate
    return None


def available():
    return (gi_python() is not None and os.path.exists(LAUNCHER) and shutil.which("dbus-daemon")
            is not None)


class Accessible:
    """Starts the buses for `session` (before the program, which inherits them)."""

    def __init__(self, session):
        self.session = session
        self.python = gi_python()
        bus, log = session._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                  "session-bus.log")
        address = harness.wait_for(lambda: self._first_line(log), "the session bus")
        session.env["DBUS_SESSION_BUS_ADDRESS"] = address
        session.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        session._spawn([LAUNCHER, "--launch-immediately"], "a11y-bus.log")

    @staticmethod
    def _first_line(log):
        with open(log) as f:
            line = f.readline().strip()
        return line or None

    def locate(self, *steps, program="quarvel"):
        """(x, y, width, height, visible) of the control the steps lead to, or None."""
        found = subprocess.run([self.python, FIND, program, *steps], env=self.session.env,
                               capture_output=True, text=True, timeout=30)
        if found.returncode != 0 or not found.stdout.strip():
            return None
        x, y, w, h, shown = found.stdout.split()
        return int(x), int(y), int(w), int(h), shown == "visible"

    def wait_located(self, *steps, program="quarvel"):
        return harness.wait_for(lambda: self.locate(*steps, program=program),
                                "%s to be published" % " / ".join(steps), timeout=20)

    def click(self, *steps, program="quarvel", clicks=1):
        """Moves the mouse to the middle of the control and clicks it (the left button)."""
        x, y, w, h, _ = self.wait_located(*steps, program=program)
        self.click_at(x + w // 2, y + h // 2, clicks)

    def click_at(self, x, y, clicks=1):
        self.session.xdotool("mousemove", "--sync", str(x), str(y))
        time.sleep(0.05)
        self.session.xdotool("click", "--repeat", str(clicks), "--delay", "80", "1")

    def click_item(self, list_steps, item, program="quarvel"):
        """Clicks item `item` of a list, turning the mouse wheel over the list first until
        the item is in view."""
        lx, ly, lw, lh, _ = self.wait_located(*list_steps, program=program)
        for _ in range(60):
            x, y, w, h, _ = self.wait_located(*list_steps, "list item:" + item, program=program)
            if y >= ly and y + h <= ly + lh:
                self.click_at(x + min(w, 120) // 2, y + h // 2)
                return
            self.session.xdotool("mousemove", "--sync", str(lx + lw // 3), str(ly + lh // 2))
            self.session.xdotool("click", "5" if y + h > ly + lh else "4")
            time.sleep(0.05)
        raise AssertionError("item %r of %s never came into view" % (item, list_steps))
