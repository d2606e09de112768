"""What every check of the reliability suite shares: where the programs are, private
folders, running a program with a time limit, and the figures a check reports."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))


class Build:
    def __init__(self, folder):
        self.folder = os.path.abspath(folder)
        self.bin = os.path.join(self.folder, "bin")

    def program(self, name):
        return os.path.join(self.bin, name)

    def install(self, prefix):
        """Installs the build under `prefix`, as a user's system would hold it."""
        subprocess.run(["cmake", "--install", self.folder, "--prefix", prefix], check=True,
                       capture_output=True)
        return prefix


class Figures:
    """The counts of one check: each with the value it must have, printed as it comes."""

    def __init__(self, name):
        self.name = name
        self.rows = []

    def count(self, what, value, expected=None, holds=None):
        ok = holds if holds is not None else (expected is None or value == expected)
        self.rows.append((what, value, expected, ok))
        want = "" if expected is None else "  (must be %s)" % (expected,)
        print("  %-62s %10s%s%s" % (what, value, want, "" if ok else "   <-- FAILED"),
              flush=True)
        return ok

    @property
    def ok(self):
        return all(row[3] for row in self.rows)


class Folder:
    """A private temporary folder, removed when the check ends."""

    def __init__(self, prefix="qv-rel-"):
        self.path = tempfile.mkdtemp(prefix=prefix)

    def join(self, *parts):
        return os.path.join(self.path, *parts)

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.remove()


def private_env(home):
    """An environment whose profile, home and single-copy channel lie under `home`."""
    env = dict(os.environ)
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
    env.pop("XDG_RUNTIME_DIR", None)
    return env


def run(args, env, timeout=30):
    """Runs a program to its end: (exit code or -signal, stdout, stderr)."""
    try:
        done = subprocess.run(args, env=env, capture_output=True, timeout=timeout)
        return done.returncode, done.stdout, done.stderr
    except subprocess.TimeoutExpired:
        return "timeout", b"", b""


def killed_by_fault(code):
    return isinstance(code, int) and code < 0 and -code in (
        signal.SIGSEGV, signal.SIGBUS, signal.SIGABRT, signal.SIGILL, signal.SIGFPE)


class Stopwatch:
    def __init__(self):
        self.start = time.monotonic()

    def seconds(self):
        return time.monotonic() - self.start


class FakeTest:
    """What harness.Session expects of a test case: somewhere to put its clean-ups."""

    def __init__(self):
        self.cleanups = []

    def addCleanup(self, function, *args):
        self.cleanups.append((function, args))

    def cleanup(self):
        while self.cleanups:
            function, args = self.cleanups.pop()
            function(*args)
