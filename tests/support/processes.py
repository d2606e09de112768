"""What the end-to-end harnesses share: waiting by polling, and ending a session's
processes and removing its folder."""

import os
import shutil
import signal
import subprocess
import time

TIMEOUT = 10.0


def wait_for(predicate, what, timeout=TIMEOUT):
    """Polls `predicate` until it gives a true value, which it returns."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.02)


def end_session(processes, folder):
    """Ends the processes by their pids, newest first (SIGTERM, then SIGKILL after 5 s),
    and removes the session's folder unless QV_KEEP_LOGS is set."""
    for process in reversed(processes):
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
    for process in reversed(processes):
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    processes.clear()
    if os.environ.get("QV_KEEP_LOGS"):
        print("logs kept in", folder)
    else:
        shutil.rmtree(folder, ignore_errors=True)
