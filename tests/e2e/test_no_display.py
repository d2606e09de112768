"""quarvel without a display to run on, as a session's unit may start it before the display
is there or after it has gone: a display that does not answer and no display at all end the
same clean way, with one line on standard error and exit 0, so that a unit restarting on
failure does not start it again and again. Nothing is made in the home folder."""

import os
import subprocess
import tempfile
import unittest

import harness

QUARVEL = os.path.join(harness.BIN, "quarvel")


def free_display():
    """A display number no X server of this machine answers on."""
    for number in range(59, 200):
        if not any(os.path.exists(path % number)
                   for path in ("/tmp/.X11-unix/X%d", "/tmp/.X%d-lock")):
            return ":%d" % number
    raise AssertionError("no free display number")


class NoDisplay(unittest.TestCase):
    def test_one_line_and_a_clean_end(self):
        home = tempfile.mkdtemp(prefix="qv-nodisplay-")
        self.addCleanup(subprocess.run, ["rm", "-rf", home])
        # A profile with definitions, so that --autostart goes as far as the display.
        base = {"PATH": os.environ["PATH"], "HOME": home,
                "XDG_CONFIG_HOME": os.path.join(home, "config")}
        subprocess.run([os.path.join(harness.BIN, "qvsetup"), "/Skip"], env=base, check=True,
                       capture_output=True)
        unreachable = free_display()
        cases = [
            ({"DISPLAY": unreachable}, [], "quarvel: cannot reach the X display %s; ending\n"
             % unreachable),
            ({"DISPLAY": unreachable}, ["--autostart"],
             "quarvel: cannot reach the X display %s; ending\n" % unreachable),
            ({}, [], "quarvel: no X display (DISPLAY is not set); ending\n"),
        ]
        for variables, args, line in cases:
            with self.subTest(variables=variables, args=args):
                before = sorted(os.listdir(home))
                done = subprocess.run([QUARVEL, *args], env=dict(base, **variables),
                                      capture_output=True, text=True, timeout=harness.TIMEOUT)
                self.assertEqual((done.returncode, done.stderr), (0, line))
                self.assertEqual(sorted(os.listdir(home)), before)

    def test_a_wayland_display_that_is_gone_ends_cleanly_too(self):
        # Qt would end the process (abort) on its Wayland plug-in as it does on its X11 one.
        # Before this line, the choice of back end says what it found.
        runtime = tempfile.mkdtemp(prefix="qv-nodisplay-")
        self.addCleanup(subprocess.run, ["rm", "-rf", runtime])
        env = {"PATH": os.environ["PATH"], "HOME": runtime, "XDG_RUNTIME_DIR": runtime,
               "WAYLAND_DISPLAY": "wayland-59", "QT_QPA_PLATFORM": "wayland"}
        done = subprocess.run([QUARVEL, "h"], env=env, capture_output=True, text=True,
                              timeout=harness.TIMEOUT)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(done.stderr.endswith(
            "quarvel: cannot reach the Wayland display wayland-59; ending\n"), done.stderr)


if __name__ == "__main__":
    unittest.main()
