"""quarvel installed without its resource module: it says why in a message box, installs
no hot key, and ends with 0 once the box is closed."""

import os
import subprocess
import unittest

import harness
from resident_session import KEYCODE_0

BUILD_DIR = os.environ.get("QV_BUILD_DIR", os.path.join(harness.BIN, ".."))
CMAKE = os.environ.get("QV_CMAKE", "cmake")
ERROR_TEXT = ("Error loading DLLs. OS2 error string: <QVRES>.\n"
              "Check for proper installation. Quarvel cannot start.")


class MissingResources(unittest.TestCase):
    def test_error_box_and_no_hot_key(self):
        x = harness.Session(self)
        prefix = os.path.join(x.tmp, "prefix")
        subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", prefix], check=True,
                       capture_output=True)
        os.remove(os.path.join(prefix, "lib", "quarvel", "libqvres.so"))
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
