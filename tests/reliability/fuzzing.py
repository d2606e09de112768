"""Each fuzz target for a given time on the seed corpus of tests/fuzz/corpus/, with the
executions and the findings (crashes, leaks, time-outs) printed."""

import glob
import os
import re
import shutil
import subprocess

from common import SOURCE, Figures

TARGETS = {
    "profile_format_fuzz": ("profile_format", ["-dict=" + os.path.join(
        SOURCE, "tests", "fuzz", "profile_format.dict")]),
    "setup_fuzz": ("setup", []),
}


def build_targets(folder):
    subprocess.run(["cmake", "--preset", "fuzz"], cwd=SOURCE, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", folder, "-j", "6", "--target", *TARGETS], check=True,
                   stdout=subprocess.DEVNULL)


def check(fuzz_build, seconds, work):
    figures = Figures("fuzzing")
    print("each fuzz target for %d s on the seed corpus" % seconds, flush=True)
    build_targets(fuzz_build)
    for target, (corpus, options) in TARGETS.items():
        seeds = os.path.join(SOURCE, "tests", "fuzz", "corpus", corpus)
        grown = os.path.join(work, target, "corpus")
        findings = os.path.join(work, target, "findings") + os.sep
        shutil.rmtree(os.path.join(work, target), ignore_errors=True)
        os.makedirs(grown)
        os.makedirs(findings)
        done = subprocess.run(
            [os.path.join(fuzz_build, "bin", target), "-max_total_time=%d" % seconds,
             "-print_final_stats=1", "-artifact_prefix=" + findings, *options, grown, seeds],
            capture_output=True, text=True, errors="replace")
        runs = re.search(r"stat::number_of_executed_units:\s*(\d+)", done.stderr)
        found = sorted(glob.glob(findings + "*"))
        figures.count("%s: executions" % target, runs.group(1) if runs else "?",
                      holds=runs is not None)
        figures.count("%s: corpus units" % target, len(os.listdir(grown)) + len(os.listdir(seeds)))
        figures.count("%s: findings" % target, len(found), 0)
        for path in found:
            print("    finding:", path)
        if done.returncode != 0 and not found:
            print(done.stderr[-2000:])
            figures.count("%s: exit code" % target, done.returncode, 0)
    return figures.ok
