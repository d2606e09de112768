"""20 quarvel started at once, 20 rounds, on a private X desktop: exactly one resident,
every other copy ends with 0 within 3 s; and the same with the resident stopped (SIGSTOP),
and stopped with its queue of wake-ups full, when no copy can reach it."""

import glob
import os
import signal
import subprocess
import tempfile
import time

import harness
from common import FakeTest, Figures
from test_unanswering_first_copy import fill_queue

LIMIT = 3.0


def start_copies(quarvel, env, count, logs):
    """Starts `count` copies at once, each one's messages in a file of `logs`."""
    copies = []
    for i in range(count):
        with open(os.path.join(logs, "copy-%d.err" % i), "wb") as err:
            copies.append((time.monotonic(), subprocess.Popen(
                [quarvel, "h"], env=env, stdout=subprocess.DEVNULL, stderr=err)))
    return copies


def messages(logs):
    """The distinct lines the copies of a round wrote, for a round that went wrong."""
    lines = set()
    for name in os.listdir(logs):
        with open(os.path.join(logs, name), errors="replace") as f:
            lines.update(line.rstrip() for line in f if line.strip())
    return sorted(lines)


def wait_copies(copies, limit):
    """Watches all copies for up to `limit` after each one's start: (exit codes of those
    that ended, the processes still running, the longest time to an end)."""
    codes, running, slowest = [], [], 0.0
    pending = list(copies)
    while pending:
        now = time.monotonic()
        left = []
        for started, process in pending:
            if process.poll() is not None:
                codes.append(process.returncode)
                slowest = max(slowest, now - started)
            elif now >= started + limit:
                running.append(process)
            else:
                left.append((started, process))
        pending = left
        if pending:
            time.sleep(0.01)
    return codes, running, slowest


def end(process):
    process.send_signal(signal.SIGCONT)
    process.send_signal(signal.SIGTERM)
    try:
        return process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return "killed"


def check(build, rounds, copies=20):
    ok = True
    quarvel = build.program("quarvel")
    test = FakeTest()
    try:
        x = harness.Session(test)
        for stopped, full in ((False, False), (True, False), (True, True)):
            how = ", the resident stopped" if stopped else ""
            how += " with its queue full" if full else ""
            figures = Figures("simultaneous quarvel starts" + how)
            print("%d simultaneous quarvel starts, %d rounds%s" % (copies, rounds, how), flush=True)
            one_resident = not_zero = late = 0
            slowest = 0.0
            for _ in range(rounds):
                resident = None
                if stopped:
                    resident = subprocess.Popen([quarvel, "h"], env=x.env,
                                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    channel = harness.wait_for(lambda: glob.glob(os.path.join(
                        x.tmp, ".cache", "quarvel", "run-*", "*.sock")), "the resident's channel")
                    # Woken once, so it certainly listens before it is stopped.
                    subprocess.run([quarvel], env=x.env, capture_output=True, timeout=10)
                    resident.send_signal(signal.SIGSTOP)
                    held = fill_queue(channel[0]) if full else []
                logs = tempfile.mkdtemp(dir=x.tmp)
                codes, running, longest = wait_copies(start_copies(quarvel, x.env, copies, logs),
                                                      LIMIT)
                slowest = max(slowest, longest)
                not_zero += sum(1 for c in codes if c != 0)
                if stopped:
                    late += len(running)
                    one_resident += 1 if not running and resident.poll() is None else 0
                    for process in running:
                        end(process)
                    for connection in held:
                        connection.close()
                    end(resident)
                else:
                    late += max(0, len(running) - 1)
                    one_resident += 1 if len(running) == 1 else 0
                    if len(running) != 1:
                        print("    a round with %d residents; the copies said:" % len(running))
                        for line in messages(logs):
                            print("      " + line)
                    for process in running:
                        end(process)
            figures.count("rounds", rounds)
            figures.count("rounds with exactly 1 resident", one_resident, rounds)
            figures.count("copies that did not end with 0", not_zero, 0)
            figures.count("copies still running after %.0f s" % LIMIT, late, 0)
            figures.count("slowest end of a copy, s", "%.2f" % slowest)
            ok = figures.ok and ok
    finally:
        test.cleanup()
    return ok
