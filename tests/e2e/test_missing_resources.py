"""quarvel and qvsetup installed without their resource module, or with one damaged on
disk (cut short, emptied, overwritten in part): quarvel says why in a message box, installs
no hot key, and ends with 0 once the box is closed; qvsetup prints its cannot-load error and
ends with 255. Neither crashes."""

import os
import random
import subprocess
import unittest

import harness
from resident_session import KEYCODE_0

BUILD_DIR = os.environ.get("QV_BUILD_DIR", os.path.join(harness.BIN, ".."))
CMAKE = os.environ.get("QV_CMAKE", "cmake")
ERROR_TEXT = ("Error loading DLLs. OS2 error string: <QVRES>.\n"
              "Check for proper installation. Quarvel cannot start.")
SETUP_ERROR = ("Error: Cannot load QVRES.DLL\n"
               "       This program will only work with Quarvel 2.2.1 or 2.3.0\n")


def scramble_a_quarter(data, seed):
    rng = random.Random(seed)
    start = rng.randrange(0, len(data) - len(data) // 4)
    return (data[:start] + bytes(rng.randrange(256) for _ in range(len(data) // 4))
            + data[start + len(data) // 4:])


# How the module is damaged: None removes it.
DAMAGES = {
    "missing": None,
    "cut to 4 KiB": lambda data: data[:4096],
    "cut to half": lambda data: data[:len(data) // 2],
    "emptied": lambda data: b"",
    "scrambled over a quarter": lambda data: scramble_a_quarter(data, 11),
}


def install(x):
    prefix = os.path.join(x.tmp, "prefix")
    subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", prefix], check=True,
                   capture_output=True)
    return prefix


def damage_module(prefix, how):
    module = os.path.join(prefix, "lib", "quarvel", "libqvres.so")
    with open(module, "rb") as f:
        data = f.read()
    os.remove(module)
    if how is not None:
        with open(module, "wb") as f:
            f.write(how(data))


class MissingResources(unittest.TestCase):
    def test_error_box_and_no_hot_key(self):
        for name, how in DAMAGES.items():
            with self.subTest(module=name):
                x = harness.Session(self)
                prefix = install(x)
                damage_module(prefix, how)
                self._error_box_and_no_hot_key(x, prefix)
                x.close()

    def test_qvsetup_says_it_cannot_load_the_module(self):
        x = harness.Session(self)
        prefix = install(x)
        for name, how in DAMAGES.items():
            with self.subTest(module=name):
                damage_module(prefix, how)
                run = subprocess.run([os.path.join(prefix, "bin", "qvsetup"), "/Skip"],
                                     env=x.env, capture_output=True, timeout=harness.TIMEOUT)
                self.assertEqual(run.returncode, 255)
                self.assertEqual(run.stdout.decode(), SETUP_ERROR)
                install(x)  # the intact module back for the next case

    def _error_box_and_no_hot_key(self, x, prefix):
        other = x.window("other")
        quarvel, log = x._spawn([os.path.join(prefix, "bin", "quarvel")], "quarvel.log")
        box = harness.wait_for(lambda: self._window_named(x, "^Quarvel/2$"), "the error box")
        with open(log + ".err", errors="replace") as f:
            self.assertIn(ERROR_TEXT, f.read())

        # Nothing was grabbed: the built-in show key reaches the focused window.
        x.activate(other)
        x.press("ctrl+shift+0")
        x.settle(other)
        self.assertEqual(len([p for p in other.presses() if p[0] == KEYCODE_0]), 1)

        x.xdotool("windowactivate", "--sync", str(box))
        x.press("Return")
        self.assertEqual(quarvel.wait(timeout=harness.TIMEOUT), 0)

    @staticmethod
    def _window_named(x, pattern):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern],
                               env=x.env, capture_output=True, text=True).stdout.split()
        return int(found[0]) if found else None


if __name__ == "__main__":
    unittest.main()
