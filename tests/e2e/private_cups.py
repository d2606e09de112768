"""A private print system for one test: cupsd with its own configuration folder, listening
on a free port of 127.0.0.1, with one queue (the default) whose device is a file.

The queue is raw, so the file receives exactly the bytes a job carries. Its device is a
small backend of our own that writes the job to the file (the scheduler's built-in file
device skips raw jobs that pass through no filter). Clients reach this cupsd, and no other,
through CUPS_SERVER in `env`.
"""

import os
import shutil
import socket
import stat
import subprocess

import harness

CUPSD = shutil.which("cupsd") or "/usr/sbin/cupsd"
LPADMIN = shutil.which("lpadmin") or "/usr/sbin/lpadmin"
SYSTEM_SERVER_BIN = "/usr/lib/cups"
QUEUE = "qvtest"

BACKEND = """#!/bin/sh
# Without arguments a backend names the devices it offers.
if [ $# -eq 0 ]; then echo 'file qvfile "Unknown" "Quarvel test file"'; exit 0; fi
out="${DEVICE_URI#qvfile:}"
if [ -n "$6" ]; then cat "$6" > "$out.part"; else cat > "$out.part"; fi
mv "$out.part" "$out"
"""


def available():
    return os.path.exists(CUPSD) and os.path.exists(LPADMIN) and shutil.which("lp") is not None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class PrivateCups:
    def __init__(self, session):
        self.root = os.path.join(session.tmp, "cups")
        self.printed = os.path.join(self.root, "out", "printed")
        self.port = free_port()
        self.server = "127.0.0.1:%d" % self.port
        for folder in ("spool", "cache", "state", "log", "out", "bin/backend"):
            os.makedirs(os.path.join(self.root, folder), exist_ok=True)
        # The backend may run as the print system's own user.
        os.chmod(os.path.join(self.root, "out"), 0o777)
        for parent in (session.tmp, self.root):
            os.chmod(parent, os.stat(parent).st_mode | stat.S_IXOTH | stat.S_IROTH)
        # Filters and helpers from the system, the backend of our own.
        for name in os.listdir(SYSTEM_SERVER_BIN):
            if name != "backend":
                os.symlink(os.path.join(SYSTEM_SERVER_BIN, name), os.path.join(self.root, "bin", name))
        backend = os.path.join(self.root, "bin/backend/qvfile")
        with open(backend, "w") as f:
            f.write(BACKEND)
        os.chmod(backend, 0o755)

        with open(os.path.join(self.root, "cups-files.conf"), "w") as f:
            f.write("\n".join([
                "ServerRoot " + self.root,
                "ServerBin " + os.path.join(self.root, "bin"),
                "RequestRoot " + os.path.join(self.root, "spool"),
                "TempDir " + os.path.join(self.root, "spool"),
                "CacheDir " + os.path.join(self.root, "cache"),
                "StateDir " + os.path.join(self.root, "state"),
                "AccessLog " + os.path.join(self.root, "log/access_log"),
                "ErrorLog " + os.path.join(self.root, "log/error_log"),
                "PageLog " + os.path.join(self.root, "log/page_log"),
                ""]))
        with open(os.path.join(self.root, "cupsd.conf"), "w") as f:
            f.write("\n".join([
                "Listen " + self.server,
                "LogLevel warn",
                "Browsing No",
                "WebInterface No",
                "DefaultAuthType None",
                "<Location />", "  Order allow,deny", "  Allow 127.0.0.1", "</Location>",
                "<Policy default>", "  <Limit All>", "    Order deny,allow", "  </Limit>",
                "</Policy>",
                ""]))
        session.env["CUPS_SERVER"] = self.server
        session.env.pop("PRINTER", None)
        session.env.pop("LPDEST", None)
        self.env = session.env
        session._spawn([CUPSD, "-f", "-c", os.path.join(self.root, "cupsd.conf"),
                        "-s", os.path.join(self.root, "cups-files.conf")], "cupsd.log")
        harness.wait_for(self._answers, "the private cupsd to listen")
        self._admin("-p", QUEUE, "-E", "-v", "qvfile:" + self.printed, "-m", "raw")
        self._admin("-d", QUEUE)

    def _answers(self):
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=0.2):
                return True
        except OSError:
            return False

    def _admin(self, *args):
        subprocess.run([LPADMIN, "-h", self.server, *args], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def output(self):
        """The bytes of the last job, once the queue has written them; None before."""
        if not os.path.exists(self.printed):
            return None
        with open(self.printed, "rb") as f:
            return f.read()
