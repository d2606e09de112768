"""The extension's two shapes: each declares the GNOME Shell versions it is for, and the
ES-module shape (GNOME 45 and later, which cannot run here) is loaded by gjs with
stand-ins for the Shell's own modules and run on a private session bus: the window list, a
grab and its press (with a window decided in advance, activated in the Shell), the release
of a closed client's grab, and disable()."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
LEGACY = os.environ.get("QV_GNOME_EXTENSION", "")
MODULE = os.environ.get("QV_GNOME_MODULE_EXTENSION", "")

# The Shell's modules of the ES-module shape, and the stand-ins loaded in their place.
STAND_INS = {
    "gi://Meta": "./meta.js",
    "gi://Shell": "./shell.js",
    "resource:///org/gnome/shell/ui/main.js": "./main.js",
    "resource:///org/gnome/shell/extensions/extension.js": "./extension.js",
}


class ExtensionShapes(unittest.TestCase):
    def test_each_shape_names_its_shell_versions(self):
        for folder, versions in ((LEGACY, {"43", "44"}), (MODULE, {"45", "46", "47", "48"})):
            with self.subTest(folder=folder):
                with open(os.path.join(folder, "metadata.json")) as f:
                    metadata = json.load(f)
                self.assertEqual(set(metadata["shell-version"]), versions)
                self.assertEqual(metadata["uuid"], os.path.basename(folder))

    @unittest.skipUnless(shutil.which("gjs") and shutil.which("dbus-run-session"),
                         "needs gjs and dbus-run-session")
    def test_the_module_shape_runs_under_gjs(self):
        with open(os.path.join(MODULE, "extension.js")) as f:
            source = f.read()
        for module, stand_in in STAND_INS.items():
            self.assertIn("'%s'" % module, source)
            source = source.replace("'%s'" % module, "'%s'" % stand_in)
        self.assertNotIn("imports.", source, "no legacy import in the module shape")
        folder = tempfile.mkdtemp(prefix="qv-gjs-")
        self.addCleanup(shutil.rmtree, folder)
        for name in os.listdir(os.path.join(HERE, "module_shape")):
            shutil.copy(os.path.join(HERE, "module_shape", name), folder)
        with open(os.path.join(folder, "extension-under-test.js"), "w") as f:
            f.write(source)
        env = {k: v for k, v in os.environ.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
        result = subprocess.run(["dbus-run-session", "--", "gjs", "-m",
                                 os.path.join(folder, "harness.js")],
                                env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        passed = [line for line in result.stdout.splitlines() if line.startswith("ok ")]
        self.assertEqual(len(passed), 8, result.stdout)


if __name__ == "__main__":
    unittest.main()
