"""300 windows, windows created and destroyed and titles changing (hostile ones too) while
a pass-through key is pressed: every press reaches the focused window, the resident stays
up, and its memory and descriptors stay flat."""

import os
import subprocess
import time

import harness
from common import FakeTest, Figures
from resident_session import ResidentSession

FD_SLACK = 0           # descriptors: none more at the end than after the warm-up
RSS_SLACK_KIB = 8192   # memory: at most this much more (allocator noise, Qt caches)


def usage(pid):
    """(resident set in KiB, open descriptors) of a process."""
    with open("/proc/%d/status" % pid) as f:
        rss = next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))
    return rss, len(os.listdir("/proc/%d/fd" % pid))


def check(build, seconds, windows=300, churn_rate=50, title_rate=250):
    figures = Figures("window churn")
    print("%d windows, %d created and destroyed and %d titles changed per second, for %d s,"
          " while a pass-through key is pressed" % (windows, churn_rate, title_rate, seconds),
          flush=True)
    test = FakeTest()
    try:
        x = ResidentSession(test)
        x.profile("--bind", "1e:cs=slot0", "--session", "0=NOT RUNNING")
        editor = x.window("editor")
        x.start_quarvel("n")
        x.activate(editor)
        # The grabs follow the profile a moment after the window exists.
        x.press_until("ctrl+shift+a", lambda: editor.pressed("a"), "the grab to pass the key on")
        churn = subprocess.Popen([build.program("qv_churn"), str(windows), str(churn_rate),
                                  str(title_rate), str(seconds)], env=x.env,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        time.sleep(min(5.0, seconds / 5))  # the windows are up, the resident has seen them
        before = usage(x.quarvel.pid)
        started = len(editor.pressed("a"))
        presses = 0
        deadline = time.monotonic() + seconds * 0.7
        while time.monotonic() < deadline and churn.poll() is None:
            if x.active() != editor.id:
                x.activate(editor)
            x.press("ctrl+shift+a")
            presses += 1
        out, err = churn.communicate(timeout=seconds + 30)
        harness.wait_for(lambda: len(editor.pressed("a")) - started >= presses or None,
                         "the last presses to arrive", timeout=10) if presses else None
        arrived = len(editor.pressed("a")) - started
        alive = x.quarvel.poll() is None
        after = usage(x.quarvel.pid) if alive else before
        figures.count("churn: " + (out.strip() or err.strip() or "no report"), churn.returncode, 0)
        figures.count("pass-through presses", presses, holds=presses > 0)
        figures.count("presses that reached the focused window", arrived, presses)
        figures.count("resident still running", "yes" if alive else "no", "yes")
        figures.count("resident memory, KiB: after warm-up -> at the end",
                      "%d -> %d" % (before[0], after[0]),
                      holds=after[0] - before[0] <= RSS_SLACK_KIB)
        figures.count("resident descriptors: after warm-up -> at the end",
                      "%d -> %d" % (before[1], after[1]),
                      holds=after[1] - before[1] <= FD_SLACK)
    finally:
        test.cleanup()
    return figures.ok
