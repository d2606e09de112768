#!/usr/bin/env python3
"""The reliability suite: faults, load and bad input, with the figures printed and checked.

  run_reliability.py [--build build/default] [--trials 1000] [--fuzz-seconds 600]
                     [--churn-seconds 60] [--short] [--only NAME,...] [--seed N]

Checks (by name): kills, concurrent, starts, modules, fuzz, churn. --short runs the first
four with small counts (about a minute in all), for CI. Ends with 1 when a figure is not
what it must be.
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import common  # noqa: E402  (sets the import path of the end-to-end harness)
import concurrent_setup  # noqa: E402
import fuzzing  # noqa: E402
import module_damage  # noqa: E402
import profile_kills  # noqa: E402
import single_copy  # noqa: E402
import window_churn  # noqa: E402

ALL = ["kills", "concurrent", "starts", "modules", "fuzz", "churn"]
SHORT = ["kills", "concurrent", "starts", "modules"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(common.SOURCE, "build", "default"))
    parser.add_argument("--trials", type=int, default=1000)
    parser.add_argument("--fuzz-seconds", type=int, default=600)
    parser.add_argument("--churn-seconds", type=int, default=60)
    parser.add_argument("--short", action="store_true")
    parser.add_argument("--only", default="")
    parser.add_argument("--seed", type=int, default=int(time.time()))
    args = parser.parse_args()

    build = common.Build(args.build)
    os.environ["QV_BIN"] = build.bin
    chosen = [n for n in args.only.split(",") if n] or (SHORT if args.short else ALL)
    unknown = set(chosen) - set(ALL)
    if unknown:
        parser.error("unknown check: " + ", ".join(sorted(unknown)))
    trials = 100 if args.short else args.trials
    rounds = 3 if args.short else None
    checks = {
        "kills": lambda: profile_kills.check(build, trials, args.seed),
        "concurrent": lambda: concurrent_setup.check(build, rounds or 10),
        "starts": lambda: single_copy.check(build, rounds or 20),
        "modules": lambda: module_damage.check(build, max(1, trials // 5), max(1, trials // 50),
                                               args.seed),
        "fuzz": lambda: fuzzing.check(os.path.join(common.SOURCE, "build", "fuzz"),
                                      args.fuzz_seconds,
                                      os.path.join(build.folder, "reliability-fuzz")),
        "churn": lambda: window_churn.check(build, args.churn_seconds),
    }
    print("reliability suite, seed %d, build %s" % (args.seed, build.folder), flush=True)
    results = {}
    whole = common.Stopwatch()
    for name in chosen:
        watch = common.Stopwatch()
        results[name] = checks[name]()
        print("  -> %s %s in %.0f s\n" % (name, "held" if results[name] else "FAILED",
                                          watch.seconds()), flush=True)
    failed = [name for name, ok in results.items() if not ok]
    print("reliability suite: %d of %d checks held%s, in %.0f s" %
          (len(results) - len(failed), len(results),
           "; failed: " + ", ".join(failed) if failed else "", whole.seconds()))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
