"""A distribution build (QUARVEL_REQUIRE_WAYLAND, as debian/rules configures it) stops at
configuration when a Wayland back end's build dependency is missing, naming the back end,
instead of building a package without it; an ordinary build goes on without the back end
and says which one is off."""

import os
import shutil
import subprocess
import tempfile
import unittest

CMAKE = os.environ.get("QV_CMAKE", "cmake")
SOURCE_DIR = os.environ.get("QV_SOURCE_DIR",
                            os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
MISSING = "/nonexistent/quarvel-test"

# What is missing (as a cache setting that hides it), and the back end that needs it.
CASES = [
    ("QUARVEL_PLASMA_PROTOCOLS_DIR=" + MISSING, "KDE Plasma desktop off"),
    ("CMAKE_DISABLE_FIND_PACKAGE_Qt6DBus=ON", "Qt 6 D-Bus"),
    ("QUARVEL_WLR_FOREIGN_TOPLEVEL_XML=" + MISSING, "wlroots desktop off"),
]


class RequiredBackEnds(unittest.TestCase):
    def configure(self, *settings):
        build = tempfile.mkdtemp(prefix="qv-configure-")
        self.addCleanup(shutil.rmtree, build, ignore_errors=True)
        command = [CMAKE, "-S", SOURCE_DIR, "-B", build, "-DQUARVEL_BUILD_TESTS=OFF",
                   "-DQUARVEL_BUILD_BENCH=OFF"] + ["-D" + setting for setting in settings]
        done = subprocess.run(command, capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr

    def test_a_missing_dependency_fails_a_distribution_build(self):
        for missing, back_end in CASES:
            with self.subTest(missing=missing):
                code, output = self.configure("QUARVEL_REQUIRE_WAYLAND=ON", missing)
                self.assertNotEqual(code, 0, output)
                self.assertIn("CMake Error", output)
                self.assertIn(back_end, " ".join(output.split()))

    def test_an_ordinary_build_leaves_the_back_end_out(self):
        code, output = self.configure(CASES[0][0])
        self.assertEqual(code, 0, output)
        self.assertIn("-- " + CASES[0][1], output)


if __name__ == "__main__":
    unittest.main()
