"""20 qvsetup runs at once, each binding another key, 10 rounds: every binding is kept."""

import re
import subprocess

from common import Figures, Folder, private_env

KEYS = ["Ctrl+" + chr(ord("A") + i) for i in range(20)]


def check(build, rounds, runs=20):
    figures = Figures("concurrent qvsetup runs")
    print("%d concurrent qvsetup runs binding different keys, %d rounds" % (runs, rounds),
          flush=True)
    kept_per_round, failed_runs = [], 0
    for _ in range(rounds):
        with Folder() as home:
            env = private_env(home.path)
            processes = [subprocess.Popen([build.program("qvsetup"), key, "MINALL", "/Quiet"],
                                          env=env, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL) for key in KEYS[:runs]]
            failed_runs += sum(1 for p in processes if p.wait() != 0)
            listing = subprocess.run([build.program("qvsetup"), "/Display"], env=env,
                                     capture_output=True, text=True).stdout
            bound = {m.group(1) for m in re.finditer(r"^\s+(\S+)\s+MINALL", listing, re.M)}
            kept_per_round.append(len(bound & set(KEYS[:runs])))
    figures.count("rounds", rounds)
    figures.count("runs that did not end with 0", failed_runs, 0)
    figures.count("bindings kept, fewest in a round (of %d)" % runs, min(kept_per_round), runs)
    figures.count("rounds that kept all %d" % runs,
                  sum(1 for k in kept_per_round if k == runs), rounds)
    figures.count("bindings kept on average",
                  "%.1f" % (sum(kept_per_round) / len(kept_per_round)))
    return figures.ok
