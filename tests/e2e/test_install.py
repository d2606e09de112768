"""Installed with DESTDIR under /usr, /usr/local and a prefix in the home folder, every file
lands where that prefix wants it, and the programs run from where they were installed:
qvsetup lists the keywords with the texts of the installed resource module, and quarvel
starts with its hot-key engine and resource module."""

import glob
import os
import signal
import subprocess
import unittest

import harness
from resident_session import ResidentSession

BUILD_DIR = os.environ.get("QV_BUILD_DIR", os.path.join(harness.BIN, ".."))
PACKAGE_DIR = os.environ.get("QV_PACKAGE_DIR", os.path.join(BUILD_DIR, "package"))
CMAKE = os.environ.get("QV_CMAKE", "cmake")


def package_build_tree():
    """The build tree dpkg-buildpackage configured for /usr, in the package's copy."""
    version = os.environ.get("QV_VERSION", "*")
    trees = glob.glob(os.path.join(PACKAGE_DIR, "quarvel-" + version, "obj-*", "CMakeCache.txt"))
    assert len(trees) == 1, trees
    return os.path.dirname(trees[0])


def multiarch():
    return subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], check=True,
                          capture_output=True, text=True).stdout.strip()


class Install(unittest.TestCase):
    def test_every_prefix(self):
        x = ResidentSession(self)
        home_prefix = os.path.join(x.tmp, "home", ".local")
        cases = [
            # prefix, build tree configured for it, module folder, autostart folder, user unit
            ("/usr", package_build_tree(), "usr/lib/%s/quarvel" % multiarch(), "etc/xdg/autostart",
             "usr/lib/systemd/user"),
            ("/usr/local", BUILD_DIR, "usr/local/lib/quarvel", "usr/local/etc/xdg/autostart",
             "usr/local/lib/systemd/user"),
            (home_prefix, BUILD_DIR, home_prefix[1:] + "/lib/quarvel",
             home_prefix[1:] + "/etc/xdg/autostart", home_prefix[1:] + "/lib/systemd/user"),
        ]
        for number, (prefix, build, modules, autostart, units) in enumerate(cases):
            with self.subTest(prefix=prefix):
                stage = os.path.join(x.tmp, "stage-%d" % number)
                subprocess.run([CMAKE, "--install", build, "--prefix", prefix],
                               env=dict(x.env, DESTDIR=stage), check=True, capture_output=True)
                for module in ("libqvhook.so", "libqvres.so", "quarvel-emubridge"):
                    self.assertTrue(os.path.isfile(os.path.join(stage, modules, module)), module)
                self.assertTrue(os.path.isfile(os.path.join(stage, autostart, "quarvel.desktop")))
                with open(os.path.join(stage, units, "quarvel.service")) as f:
                    self.assertIn("ExecStart=%s/bin/quarvel --autostart\n" % prefix, f.read())

                bin_dir = os.path.join(stage, prefix.lstrip("/"), "bin")
                words = subprocess.run([os.path.join(bin_dir, "qvsetup"), "/Words"], env=x.env,
                                       capture_output=True, text=True)
                self.assertIn("HOTVIEW       -  Show the Quarvel window", words.stdout)

                x.start_quarvel("h", program=os.path.join(bin_dir, "quarvel"))
                self.assertNotIn("Error loading", x.quarvel_errors())
                x.quarvel.send_signal(signal.SIGTERM)
                self.assertEqual(x.quarvel.wait(timeout=harness.TIMEOUT), 0)


if __name__ == "__main__":
    unittest.main()
