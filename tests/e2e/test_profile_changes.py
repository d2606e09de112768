"""Every way the profile can change under a running quarvel is taken: a
profile that is a link (a dotfile manager's) written through its target, the whole folder
removed and made again by qvsetup, the folder replaced by another one or by a link to a
copy, a hard link put in place, the folder removed while the key definition dialog was
open and made again by its OK; thousands of atomic renames on tmpfs, a burst of writes in
place, and a writer that pauses half-way."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

import harness
from resident_session import ResidentSession

QVSETUP = os.path.join(harness.BIN, "qvsetup")


class ProfileChanges(unittest.TestCase):
    def start(self, config=None):
        self.x = ResidentSession(self)
        if config is not None:
            self.x.env["XDG_CONFIG_HOME"] = config
        self.config = self.x.env["XDG_CONFIG_HOME"]
        self.drive = os.path.join(self.config, "quarvel")
        self.folder = os.path.join(self.drive, "OS2")
        self.profile = os.path.join(self.folder, "QUARVEL.INI")
        self.targets = {name: self.x.window(name) for name in ("alpha", "beta", "gamma")}
        self.editor = self.x.window("editor")
        self.qvsetup("Ctrl+Shift+B", "NOTHING")  # a complete profile: no first-start dialog
        self.x.start_quarvel("h")

    def qvsetup(self, *args):
        done = subprocess.run([QVSETUP, *args, "/Quiet"], env=self.x.env, capture_output=True)
        self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace"))

    def profile_text(self, name):
        """The text of a complete profile that binds Ctrl+Shift+A to `name`."""
        path = os.path.join(self.x.tmp, "text-%s.ini" % name)
        self.qvsetup("/F" + path, "Ctrl+Shift+A", name.upper())
        with open(path, "rb") as f:
            return f.read()

    def switches_to(self, name):
        """Presses Ctrl+Shift+A in the editor until it switches to window `name`. (How soon
        that happens is measured by bench/run-reload-bench.)"""
        x, target = self.x, self.targets[name]
        x.activate(self.editor)
        start = time.monotonic()
        while True:
            pressed_at = time.monotonic()
            x.press("ctrl+shift+a")
            try:
                harness.wait_for(lambda: x.active() == target.id, "", timeout=0.15)
                break
            except AssertionError:
                if time.monotonic() > start + harness.TIMEOUT:
                    raise AssertionError("Ctrl+Shift+A never switched to %s" % name)
        print("%s in force after %.0f ms" % (name, (pressed_at - start) * 1e3))

    def window_named(self, pattern):
        found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                str(self.x.quarvel.pid), "--name", pattern],
                               env=self.x.env, capture_output=True, text=True).stdout.split()
        return int(found[0]) if found else None

    def refusal_box(self):
        # The main window is hidden (letter h): a visible window of that name is the box.
        box = self.window_named("^Quarvel$")
        return box if box != self.x.main else None

    def test_every_way_the_profile_can_be_replaced(self):
        self.start()
        home = self.x.tmp
        dotfiles = os.path.join(home, "dotfiles")

        with self.subTest("the profile a link, written through its target"):
            os.makedirs(dotfiles)
            shutil.move(self.profile, os.path.join(dotfiles, "quarvel.ini"))
            os.symlink(os.path.join(dotfiles, "quarvel.ini"), self.profile)
            self.qvsetup("Ctrl+Shift+A", "ALPHA")
            self.assertTrue(os.path.islink(self.profile))
            self.switches_to("alpha")

        with self.subTest("the folders removed and a new qvsetup"):
            shutil.rmtree(self.drive)
            self.qvsetup("Ctrl+Shift+A", "BETA")
            self.switches_to("beta")

        with self.subTest("the folder replaced by a link to a copy"):
            copy = os.path.join(home, "copy", "OS2")
            shutil.copytree(self.folder, copy)
            shutil.rmtree(self.folder)
            os.symlink(copy, self.folder)
            self.qvsetup("Ctrl+Shift+A", "GAMMA")
            self.switches_to("gamma")

        with self.subTest("the folder replaced by another folder"):
            other = os.path.join(self.drive, "OS2.new")
            self.qvsetup("/F" + os.path.join(other, "QUARVEL.INI"), "Ctrl+Shift+A", "ALPHA")
            os.rename(self.folder, os.path.join(self.drive, "OS2.old"))
            os.rename(other, self.folder)
            self.switches_to("alpha")

        with self.subTest("a hard link put in place"):
            linked = os.path.join(home, "linked.ini")
            self.qvsetup("/F" + linked, "Ctrl+Shift+A", "BETA")
            os.remove(self.profile)
            os.link(linked, self.profile)
            self.switches_to("beta")

        with self.subTest("the folder removed while the dialog was open, OK made it again"):
            x = self.x
            x.press_until("ctrl+shift+0", x.main_active, "the main window to be shown")
            x.press("ctrl+d")
            dialog = harness.wait_for(lambda: self.window_named("^Key Definitions$"), "the dialog")
            shutil.rmtree(self.drive)
            x.xdotool("windowactivate", "--sync", str(dialog))
            x.press("Return")
            harness.wait_for(lambda: not self.window_named("^Key Definitions$"), "the dialog to close")
            harness.wait_for(lambda: os.path.isfile(self.profile), "OK to write the profile again")
            self.qvsetup("Ctrl+Shift+A", "GAMMA")
            self.switches_to("gamma")

    def test_thousands_of_atomic_renames_on_tmpfs(self):
        if not os.path.isdir("/dev/shm"):
            self.skipTest("no tmpfs")
        config = tempfile.mkdtemp(prefix="qv-e2e-", dir="/dev/shm")
        self.addCleanup(shutil.rmtree, config, True)
        self.start(config)
        texts = [self.profile_text("alpha"), self.profile_text("beta")]
        for trial, last in enumerate(("beta", "alpha") * 3):
            with self.subTest(trial=trial):
                for round in range(3000):
                    text = texts[(round + (1 if last == "alpha" else 0)) % 2]
                    temporary = "%s.w%d" % (self.profile, round % 7)
                    with open(temporary, "wb") as f:
                        f.write(text)
                    os.rename(temporary, self.profile)
                self.switches_to(last)

    def test_a_burst_of_writes_in_place_leaves_no_box_in_the_way(self):
        self.start()
        texts = [self.profile_text("alpha"), self.profile_text("beta")]
        started = time.monotonic()
        for round in range(3001):  # the last one, 3000, writes alpha
            with open(self.profile, "wb") as f:
                f.write(texts[round % 2])
        print("\n3001 writes in place in %.2f s" % (time.monotonic() - started))
        self.switches_to("alpha")
        time.sleep(0.5)
        self.assertIsNone(self.refusal_box())
        self.assertNotIn("not taken", self.x.quarvel_errors())

    def test_a_writer_pausing_half_way_is_waited_for(self):
        self.start()
        texts = [self.profile_text("beta"), self.profile_text("gamma")]
        for round in range(200):
            with open(self.profile, "wb") as f:
                f.write(texts[round % 2])
        # The last write stops half-way: the close of the one before has the file read
        # while it is half-written.
        boxes = []
        with open(self.profile, "wb") as f:
            f.write(texts[1][:len(texts[1]) // 2])
            f.flush()
            deadline = time.monotonic() + 1.5
            while time.monotonic() < deadline:
                box = self.refusal_box()
                if box is not None and box not in boxes:
                    boxes.append(box)
                time.sleep(0.05)
            f.write(texts[1][len(texts[1]) // 2:])
        print("\nboxes while the writer paused: %d" % len(boxes))
        # The complete profile is taken, and replaces the cause of any box shown meanwhile.
        self.switches_to("gamma")
        harness.wait_for(lambda: self.refusal_box() is None, "the box to close by itself",
                         timeout=1.0)


if __name__ == "__main__":
    unittest.main()
