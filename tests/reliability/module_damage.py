"""The resource module cut short, emptied and scrambled, in an installed tree: qvsetup
prints its cannot-load error and ends with 255, quarvel shows its cannot-load message;
neither crashes."""

import os
import random
import subprocess
import time

from common import Figures, Folder, killed_by_fault, private_env, run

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


def resident_outcome(quarvel, env):
    """'refused' once quarvel says it cannot load its module (its box then waits for a
    click, so it is ended here), 'crash' when it dies of a fault, else what it did."""
    with Folder() as logs:
        err_path = logs.join("err")
        with open(err_path, "wb") as err:
            process = subprocess.Popen([quarvel], env=env, stdout=subprocess.DEVNULL, stderr=err)
        deadline = time.monotonic() + 10
        outcome = "no message"
        while time.monotonic() < deadline:
            with open(err_path, "rb") as f:
                if RESIDENT_ERROR in f.read():
                    outcome = "refused"
                    break
            if process.poll() is not None:
                outcome = "crash" if killed_by_fault(process.returncode) else "ended without message"
                break
            time.sleep(0.02)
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
        resident_env = dict(env, QT_QPA_PLATFORM="offscreen")
        tally = {}
        for trial in range(max(setup_trials, resident_trials)):
            for kind, data in damages(intact, rng).items():
                with open(module, "wb") as f:
                    f.write(data)
                if trial < setup_trials:
                    code, out, _ = run([os.path.join(prefix, "bin", "qvsetup"), "Ctrl+A", "MINALL"],
                                       env)
                    outcome = ("refused" if code == 255 and out == SETUP_ERROR else
                               "crash" if killed_by_fault(code) else "other (%s)" % code)
                    tally.setdefault(("qvsetup", kind), []).append(outcome)
                if trial < resident_trials:
                    outcome = resident_outcome(os.path.join(prefix, "bin", "quarvel"), resident_env)
                    tally.setdefault(("quarvel", kind), []).append(outcome)
        with open(module, "wb") as f:
            f.write(intact)
        code, _, _ = run([os.path.join(prefix, "bin", "qvsetup"), "Ctrl+A", "MINALL"], env)
    for (program, kind), outcomes in sorted(tally.items()):
        figures.count("%s, module %s: runs with the cannot-load error" % (program, kind),
                      "%d/%d" % (outcomes.count("refused"), len(outcomes)),
                      holds=outcomes.count("refused") == len(outcomes))
        others = sorted(set(o for o in outcomes if o != "refused"))
        if others:
            print("    other outcomes:", ", ".join(others))
    crashes = sum(o.count("crash") for o in tally.values())
    figures.count("crashes (SIGSEGV, SIGBUS, ...)", crashes, 0)
    figures.count("qvsetup with the intact module back ends with", code, 0)
    return figures.ok
