"""SIGKILL at random moments of profile writes, by qvsetup and by the engine's wpro (through
qv_profile_tool): the profile is each time exactly the old or the new content, never torn,
and the next write leaves no temporary file behind."""

import os
import random
import subprocess
import time

from common import Figures, Folder, private_env

# Each writer alternates one key between two bindings, so that every write changes the file.
WRITERS = {
    "qvsetup": lambda build, value: [build.program("qvsetup"), "Ctrl+A",
                                     ("MINALL", "MAXALL")[value], "/Quiet"],
    "wpro": lambda build, value: [build.program("qv_profile_tool"), "--bind",
                                  "1e:c=" + ("MINALL", "MAXALL")[value]],
}


def profile_path(home):
    return os.path.join(home, "config", "quarvel", "OS2", "QUARVEL.INI")


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def leftovers(path):
    folder, name = os.path.split(path)
    prefix = "." + name + "."
    return [n for n in os.listdir(folder) if n.startswith(prefix)] if os.path.isdir(folder) else []


def check(build, trials, seed):
    ok = True
    for writer, command in WRITERS.items():
        figures = Figures("SIGKILL during %s writes" % writer)
        print("SIGKILL at random moments of %s writes, %d trials" % (writer, trials), flush=True)
        rng = random.Random(seed)
        with Folder() as home:
            env = private_env(home.path)
            path = profile_path(home.path)
            # The two contents a write can leave, and how long a whole write takes.
            contents, took = [], []
            for value in (0, 1, 0, 1):
                start = time.monotonic()
                subprocess.run(command(build, value), env=env, check=True, capture_output=True)
                took.append(time.monotonic() - start)
                contents.append(read(path))
            if contents[0] != contents[2] or contents[1] != contents[3] or contents[0] == contents[1]:
                figures.count("writes give one content per binding", "no", "yes")
                ok = False
                continue
            span = max(took) * 1.2
            killed = torn = left_after_next = runs_with_leftover = 0
            value = 0
            for trial in range(trials):
                old = read(path)
                value = 1 - value
                new = contents[value]
                process = subprocess.Popen(command(build, value), env=env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(rng.uniform(0, span))
                process.kill()
                if process.wait() < 0:
                    killed += 1
                now = read(path)
                if now not in (old, new):
                    torn += 1
                    with open(path, "wb") as f:  # go on from a sound profile
                        f.write(contents[value])
                if leftovers(path):
                    runs_with_leftover += 1
                    # The next write, left to finish, must clear what the killed one left.
                    value = 1 - value
                    subprocess.run(command(build, value), env=env, capture_output=True)
                    left_after_next += len(leftovers(path))
                    for name in leftovers(path):  # count each kill once
                        os.remove(os.path.join(os.path.dirname(path), name))
            figures.count("trials", trials)
            figures.count("writes killed before they ended", killed)
            figures.count("kills that left a temporary file", runs_with_leftover)
            figures.count("torn profiles (neither the old nor the new content)", torn, 0)
            figures.count("temporary files left after the next write", left_after_next, 0)
        ok = figures.ok and ok
    return ok
