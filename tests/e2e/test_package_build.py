"""The packages a distribution builds from this tree: built once more, in another folder
with a longer path, another time zone, locale, umask and number of jobs, they are the same
bytes as the ones package.build made; and dpkg-buildpackage -S makes a source package that
lintian passes and that unpacks to a tree with its debian/ folder."""

import glob
import hashlib
import io
import os
import shutil
import subprocess
import tarfile
import tempfile
import unittest

PACKAGE_DIR = os.environ["QV_PACKAGE_DIR"]
VERSION = os.environ["QV_VERSION"]
SOURCE_DIR = os.environ.get("QV_SOURCE_DIR",
                            os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD_DEB = os.path.join(SOURCE_DIR, "scripts", "build-deb")


def members(deb):
    """path -> digest of each file (and link target) of a package's data and control."""
    found = {}
    for part in ("--fsys-tarfile", "--ctrl-tarfile"):
        data = subprocess.run(["dpkg-deb", part, deb], capture_output=True, check=True).stdout
        with tarfile.open(fileobj=io.BytesIO(data)) as tar:
            for member in tar:
                content = tar.extractfile(member).read() if member.isfile() else b""
                found[part + ":" + member.name] = (
                    member.mode, member.mtime, member.linkname,
                    hashlib.sha256(content).hexdigest())
    return found


class PackageBuild(unittest.TestCase):
    def work_folder(self):
        folder = tempfile.mkdtemp(prefix="qv-rebuild-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        return folder

    def test_a_second_build_elsewhere_gives_the_same_packages(self):
        first = sorted(glob.glob(os.path.join(PACKAGE_DIR, "*_%s_*.deb" % VERSION)))
        self.assertGreaterEqual(len(first), 2, first)
        out = os.path.join(self.work_folder(), "a", "longer", "path", "to", "the", "build")
        env = dict(os.environ, TZ="Pacific/Auckland", LC_ALL="C.UTF-8", LANG="C.UTF-8")
        # Another number of jobs than package.build's (the machine's), but not fewer than a
        # small machine has.
        cores = os.cpu_count() or 1
        jobs = str(cores if cores <= 2 else cores // 2)
        built = subprocess.run(["nice", "-n", "10", BUILD_DEB, out, jobs], env=env,
                               capture_output=True, text=True,
                               preexec_fn=lambda: os.umask(0o002))
        self.assertEqual(built.returncode, 0, built.stdout + built.stderr)
        second = sorted(glob.glob(os.path.join(out, "*.deb")))
        self.assertEqual([os.path.basename(d) for d in second],
                         [os.path.basename(d) for d in first])
        for one, other in zip(first, second):
            with open(one, "rb") as a, open(other, "rb") as b:
                if a.read() == b.read():
                    continue
            left, right = members(one), members(other)
            differing = sorted(name for name in set(left) | set(right)
                               if left.get(name) != right.get(name))
            self.fail("%s differs between the builds: %s" % (os.path.basename(one), differing))

    def test_the_source_package(self):
        out = self.work_folder()
        built = subprocess.run([BUILD_DEB, "--source", out], capture_output=True, text=True)
        self.assertEqual(built.returncode, 0, built.stdout + built.stderr)
        dsc = glob.glob(os.path.join(out, "quarvel_*.dsc"))
        self.assertEqual(len(dsc), 1, os.listdir(out))
        with open(dsc[0]) as f:
            text = f.read()
        self.assertTrue(text.startswith("Format: 3.0 (native)\n"), text)
        self.assertRegex(text, r"\nBuild-Depends: debhelper-compat \(= 13\), cmake")
        self.assertRegex(text, r"\nPackage-List:\n quarvel deb x11 optional arch=any\n"
                               r" quarvel-dev deb devel optional arch=all\n")

        report = subprocess.run(["lintian", "--tag-display-limit", "0", dsc[0]],
                                capture_output=True, text=True)
        faults = [line for line in report.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(faults, [], report.stdout)

        unpacked = os.path.join(out, "unpacked")
        subprocess.run(["dpkg-source", "-x", dsc[0], unpacked], check=True, capture_output=True)
        for needed in ("LICENSE", "debian/rules", "debian/changelog", "debian/copyright",
                       "CMakeLists.txt"):
            self.assertTrue(os.path.isfile(os.path.join(unpacked, needed)), needed)
        self.assertFalse(glob.glob(os.path.join(unpacked, "obj-*")), "build output in the source")
        self.assertFalse(os.path.exists(os.path.join(unpacked, "build")))


if __name__ == "__main__":
    unittest.main()
