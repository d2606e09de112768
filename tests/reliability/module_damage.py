"""The resource module cut short, emptied and scrambled, in an installed tree: qvsetup
prints its cannot-load error and ends with 255; quarvel, on a private X desktop, says it
cannot load its module, shows its box and ends with 0 once the box is closed; neither
crashes."""

import os
import random
import subprocess
import time

import harness
from common import FakeTest, Figures, Folder, killed_by_fault, private_env, run

SETUP_ERROR = (b"Error: Cannot load QVRES.DLL\n"
               b"       This program will only work with Quarvel 2.2.1 or 2.3.0\n")
RESIDENT_ERROR = b"Error loading DLLs. OS2 error string: <QVRES>."


def damages(data, rng):
    """One damaged copy of each kind, at random places."""
    size = len(data)
    cut = rng.choice([4096, size // 2, rng.randrange(0, size)])
    start = rng.randrange(0, size - size // 4)
    noise = bytes(rng.randrange(256) for _ in range(size // 4))
    return {
        "cut": data[:cut],
        "emptied": b"",
        "scrambled": data[:start] + noise + data[start + size // 4:],
    }


def error_box(x):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quarvel/2$"],
                           env=x.env, capture_output=True, text=True).stdout.split()
    return int(found[0]) if found else None


def resident_outcome(quarvel, x):
    """'refused' once quarvel has said it cannot load its module, in its message and in its
    box, and ended with 0 after the box was closed with Return; 'crash' when it dies of a
    fault; else what it did."""
    with Folder() as logs:
        err_path = logs.join("err")
        with open(err_path, "wb") as err:
            process = subprocess.Popen([quarvel], env=x.env, stdout=subprocess.DEVNULL,
                                       stderr=err)
        deadline = time.monotonic() + 10
        outcome, box = "no message", None
        while time.monotonic() < deadline:
            if process.poll() is not None:
                outcome = ("crash" if killed_by_fault(process.returncode) else
                           "ended with %s before its box was closed" % process.returncode)
                break
            with open(err_path, "rb") as f:
                said = RESIDENT_ERROR in f.read()
            box = error_box(x) if said else None
            if box is not None:
                break
            time.sleep(0.02)
        if box is not None:
            subprocess.run(["xdotool", "windowactivate", "--sync", str(box), "key", "Return"],
                           env=x.env, capture_output=True)
            try:
                code = process.wait(timeout=10)
                outcome = ("refused" if code == 0 else
                           "crash" if killed_by_fault(code) else "ended with %s" % code)
            except subprocess.TimeoutExpired:
                outcome = "still running after its box was closed"
        if process.poll() is None:
            process.kill()
        process.wait()
        return outcome


def check(build, setup_trials, resident_trials, seed):
    figures = Figures("damaged resource module")
    print("resource module cut, emptied and scrambled: %d qvsetup and %d quarvel runs of each"
          % (setup_trials, resident_trials), flush=True)
    rng = random.Random(seed)
    with Folder() as root:
        prefix = build.install(root.join("prefix"))
        module = os.path.join(prefix, "lib", "quarvel", "libqvres.so")
        with open(module, "rb") as f:
            intact = f.read()
        env = private_env(root.join("home"))
        test = FakeTest()
        try:
            x = harness.Session(test) if resident_trials else None
            tally = {}
            for trial in range(max(setup_trials, resident_trials)):
                for kind, data in damages(intact, rng).items():
                    with open(module, "wb") as f:
                        f.write(data)
                    if trial < setup_trials:
                        code, out, _ = run([os.path.join(prefix, "bin", "qvsetup"), "Ctrl+A",
                                            "MINALL"], env)
                        outcome = ("refused" if code == 255 and out == SETUP_ERROR else
                                   "crash" if killed_by_fault(code) else "other (%s)" % code)
                        tally.setdefault(("qvsetup", kind), []).append(outcome)
                    if trial < resident_trials:
                        outcome = resident_outcome(os.path.join(prefix, "bin", "quarvel"), x)
                        tally.setdefault(("quarvel", kind), []).append(outcome)
        finally:
            test.cleanup()
        with open(module, "wb") as f:
            f.write(intact)
        code, _, _ = run([os.path.join(prefix, "bin", "qvsetup"), "Ctrl+A", "MINALL"], env)
    for (program, kind), outcomes in sorted(tally.items()):
        figures.count("%s, module %s: cannot-load error, then exit %s" % (
                          program, kind, 255 if program == "qvsetup" else 0),
                      "%d/%d" % (outcomes.count("refused"), len(outcomes)),
                      holds=outcomes.count("refused") == len(outcomes))
        others = sorted(set(o for o in outcomes if o != "refused"))
        if others:
            print("    other outcomes:", ", ".join(others))
    crashes = sum(o.count("crash") for o in tally.values())
    figures.count("crashes (SIGSEGV, SIGBUS, ...)", crashes, 0)
    figures.count("qvsetup with the intact module back ends with", code, 0)
    return figures.ok
