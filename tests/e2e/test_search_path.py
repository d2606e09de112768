"""A developer build never loads a module from the current folder: no program or module of
the build tree has an empty or relative RUNPATH element (the loader takes an empty one as
the current folder), and a program copied away from its module folder does not find a
resource module planted in the folder it is started from."""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness

BUILD_DIR = os.path.abspath(os.environ.get("QV_BUILD_DIR", os.path.join(harness.BIN, "..")))


def runpath(path):
    dynamic = subprocess.run(["readelf", "-d", path], capture_output=True, text=True).stdout
    found = re.search(r"\((?:RUNPATH|RPATH)\)\s+Library r(?:un)?path: \[(.*)\]", dynamic)
    return found.group(1) if found else None


class SearchPath(unittest.TestCase):
    def test_no_runpath_element_names_the_current_folder(self):
        files = glob.glob(os.path.join(BUILD_DIR, "bin", "*")) + \
            glob.glob(os.path.join(BUILD_DIR, "lib", "**", "*.so"), recursive=True)
        checked = 0
        for path in files:
            with open(path, "rb") as f:
                if f.read(4) != b"\x7fELF":
                    continue
            value = runpath(path)
            if value is None:
                continue
            checked += 1
            for element in value.split(":"):
                with self.subTest(file=os.path.relpath(path, BUILD_DIR), element=element):
                    self.assertTrue(element == "$ORIGIN" or element.startswith("$ORIGIN/")
                                    or element.startswith("/"))
        self.assertGreater(checked, 0, "no program with a RUNPATH was found")

    def test_a_module_in_the_current_folder_is_not_loaded(self):
        work = tempfile.mkdtemp(prefix="qv-search-")
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        program = os.path.join(work, "elsewhere", "bin", "qvsetup")
        os.makedirs(os.path.dirname(program))
        shutil.copy(os.path.join(BUILD_DIR, "bin", "qvsetup"), program)
        planted = os.path.join(work, "planted")
        os.makedirs(planted)
        for module in glob.glob(os.path.join(BUILD_DIR, "lib", "**", "libqvres.so"),
                                recursive=True):
            shutil.copy(module, planted)

        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), LD_DEBUG="libs")
        env.pop("LD_LIBRARY_PATH", None)
        run = subprocess.run([program, "/Words"], cwd=planted, env=env, capture_output=True,
                             text=True)
        # Without its resource module the program has no texts for the keywords.
        self.assertNotIn("Show the Quarvel window", run.stdout)
        tried = re.findall(r"trying file=(\S+)", run.stderr)
        self.assertTrue(tried, run.stderr[-2000:])
        self.assertEqual([path for path in tried if not path.startswith("/")
                          or path.startswith(planted)], [])


if __name__ == "__main__":
    unittest.main()
