"""The packages a distribution builds from this tree. The source package that
`dpkg-buildpackage -S` makes passes lintian and unpacks to a tree with its debian/ folder;
built from that tree with `dpkg-buildpackage -b`, in another folder with a longer path, with
other file times, time zone, locale, umask and number of jobs, it gives the same bytes as
the packages package.build made from the working tree."""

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
# A time long before any changelog entry, given to every file of the unpacked sources.
OLD_TIME = 978307200  # 2001-01-01


def members(deb):
    """path -> (mode, time, link, digest) of each member of a package's data and control."""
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


def lintian_faults(path):
    report = subprocess.run(["lintian", "--tag-display-limit", "0", path],
                            capture_output=True, text=True)
    return [line for line in report.stdout.splitlines() if line[:2] in ("E:", "W:")], report.stdout


class PackageBuild(unittest.TestCase):
    def test_the_source_package_builds_the_same_packages(self):
        work = tempfile.mkdtemp(prefix="qv-rebuild-")
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        made = subprocess.run([BUILD_DEB, "--source", work], capture_output=True, text=True)
        self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
        dsc = os.path.join(work, "quarvel_%s.dsc" % VERSION)
        with open(dsc) as f:
            text = f.read()
        self.assertTrue(text.startswith("Format: 3.0 (native)\n"), text)
        self.assertRegex(text, r"\nBuild-Depends: debhelper-compat \(= 13\), cmake")
        self.assertRegex(text, r"\nPackage-List:\n quarvel deb x11 optional arch=any\n"
                               r" quarvel-dev deb devel optional arch=all\n")
        faults, report = lintian_faults(dsc)
        self.assertEqual(faults, [], report)

        tree = os.path.join(work, "a", "longer", "path", "to", "quarvel-%s" % VERSION)
        os.makedirs(os.path.dirname(tree))
        subprocess.run(["dpkg-source", "-x", dsc, tree], check=True, capture_output=True)
        for needed in ("LICENSE", "debian/rules", "debian/changelog", "debian/copyright",
                       "CMakeLists.txt"):
            self.assertTrue(os.path.isfile(os.path.join(tree, needed)), needed)
        self.assertEqual(glob.glob(os.path.join(tree, "obj-*")) +
                         glob.glob(os.path.join(tree, "build")), [], "build output in the source")
        for folder, _, files in os.walk(tree):
            for name in files + [folder]:
                os.utime(os.path.join(folder, name), (OLD_TIME, OLD_TIME), follow_symlinks=False)

        # Another number of jobs than package.build's (the machine's), but not fewer than a
        # small machine has.
        cores = os.cpu_count() or 1
        jobs = cores if cores <= 2 else cores // 2
        env = dict(os.environ, TZ="Pacific/Auckland", LC_ALL="C.UTF-8", LANG="C.UTF-8")
        with open(os.path.join(work, "build.log"), "w") as log:
            built = subprocess.run(["nice", "-n", "10", "dpkg-buildpackage", "-us", "-uc", "-b",
                                    "-j%d" % jobs], cwd=tree, env=env, stdout=log,
                                   stderr=subprocess.STDOUT, preexec_fn=lambda: os.umask(0o002))
        if built.returncode != 0:
            with open(os.path.join(work, "build.log")) as log:
                self.fail("dpkg-buildpackage failed:\n" + log.read()[-4000:])

        first = sorted(glob.glob(os.path.join(PACKAGE_DIR, "*_%s_*.deb" % VERSION)))
        second = sorted(glob.glob(os.path.join(os.path.dirname(tree), "*_%s_*.deb" % VERSION)))
        self.assertGreaterEqual(len(first), 2, first)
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


if __name__ == "__main__":
    unittest.main()
