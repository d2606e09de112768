"""The Debian package: its name and control fields, lintian, the desktop entries, the
AppStream metainfo, the icons and man pages; then, unpacked into a temporary root, qvsetup
lists the key names and writes a profile that the packaged quarvel reads, and the shell
completion offers the names the program lists."""

import glob
import gzip
import os
import re
import shutil
import struct
import subprocess
import unittest

import harness
from resident_session import ResidentSession

PACKAGE_DIR = os.environ.get("QV_PACKAGE_DIR",
                             os.path.join(harness.BIN, "..", "..", "package"))
VERSION = os.environ.get("QV_VERSION", "")
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", header[16:24])


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        arch = run("dpkg", "--print-architecture").stdout.strip()
        cls.deb = os.path.join(PACKAGE_DIR, "quarvel_%s_%s.deb" % (VERSION, arch))
        if not VERSION:
            cls.deb = max(glob.glob(os.path.join(PACKAGE_DIR, "quarvel_*_%s.deb" % arch)),
                          key=os.path.getmtime)
        cls.root = os.path.join(PACKAGE_DIR, "test-root")
        shutil.rmtree(cls.root, ignore_errors=True)
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def test_control_fields(self):
        fields = run("dpkg-deb", "-f", self.deb, "Package", "Depends", "Maintainer",
                     "Description").stdout
        self.assertIn("Package: quarvel", fields)
        # Computed from the shared libraries, not written by hand.
        for library in ("libqt6widgets6", "libxcb1", "libxcb-ewmh2", "libc6"):
            self.assertRegex(fields, r"Depends:.*\b%s\b" % library)
        # The platform plug-in Qt loads at run time, which no library names.
        self.assertRegex(fields, r"Depends:.*\bqt6-qpa-plugins\b")
        self.assertRegex(fields, r"Maintainer: .+ <[^@>]+@[^>]+>")
        self.assertTrue(os.path.isfile(self.path("usr/share/doc/quarvel/copyright")))

    def test_lintian_reports_no_error_or_warning(self):
        report = run("lintian", "--tag-display-limit", "0", self.deb)
        faults = [line for line in report.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(faults, [], report.stdout)

    def test_desktop_entries_and_metainfo_validate(self):
        for entry in ("usr/share/applications/quarvel.desktop", "etc/xdg/autostart/quarvel.desktop",
                      "usr/share/applications/quarvel-kwin.desktop"):
            checked = run("desktop-file-validate", self.path(entry))
            self.assertEqual((checked.returncode, checked.stdout), (0, ""), entry)
            with open(self.path(entry)) as f:
                self.assertIn("\nIcon=quarvel\n", f.read())
        # KWin grants its window list to the program this entry names by its absolute path.
        with open(self.path("usr/share/applications/quarvel-kwin.desktop")) as f:
            self.assertIn("\nExec=/usr/bin/quarvel\n", f.read())
        metainfo = glob.glob(self.path("usr/share/metainfo/*.metainfo.xml"))
        self.assertEqual(len(metainfo), 1)
        checked = run("appstreamcli", "validate", "--no-net", "--explain", metainfo[0])
        self.assertEqual(checked.returncode, 0, checked.stdout)
        with open(metainfo[0]) as f:
            self.assertRegex(f.read(), r"<screenshot type=\"default\">\s*<caption>[^<]+</caption>"
                                       r"\s*<image[^>]*>https://[^<]+</image>")

    def test_icons_and_man_pages(self):
        self.assertTrue(os.path.isfile(self.path("usr/share/icons/hicolor/scalable/apps/quarvel.svg")))
        for size in ICON_SIZES:
            icon = self.path("usr/share/icons/hicolor/%dx%d/apps/quarvel.png" % (size, size))
            self.assertEqual(png_size(icon), (size, size))
        for page in ("quarvel", "qvsetup"):
            source = self.path("usr/share/man/man1/%s.1.gz" % page)
            with gzip.open(source) as f:
                self.assertIn(b".SH NAME", f.read())
            shown = run("man", "--warnings", "-l", source, env=dict(os.environ, MANWIDTH="80"))
            self.assertEqual((shown.returncode, shown.stderr), (0, ""), page)
        with gzip.open(self.path("usr/share/man/man1/quarvel.1.gz")) as f:
            text = f.read().decode()
        for topic in ("START LETTERS", "FILES", "SIGNALS", "ENVIRONMENT", "LockCommand",
                      "ShutdownCommand", "PrinterCommand"):
            self.assertIn(topic, text)

    def test_qvsetup_writes_a_profile_the_packaged_quarvel_reads(self):
        x = ResidentSession(self)
        qvsetup = self.path("usr/bin/qvsetup")
        keys = run(qvsetup, "/Keys", env=x.env).stdout
        self.assertIn("\n  Ctrl+Shift+0\n", keys)
        written = run(qvsetup, "F5", "HOTVIEW", env=x.env)
        self.assertEqual(written.returncode, 0, written.stdout)

        other = x.window("other")
        x.start_quarvel("h", program=self.path("usr/bin/quarvel"))
        x.activate(other)
        # F5 is bound only in the profile qvsetup wrote: it shows the hidden window.
        x.press_until("F5", lambda: x.listed() and x.main_active(), "F5 to show quarvel")

    def test_bash_completion_offers_the_programs_own_names(self):
        script = self.path("usr/share/bash-completion/completions/qvsetup")
        env = dict(os.environ, PATH=self.path("usr/bin") + os.pathsep + os.environ["PATH"],
                   XDG_CONFIG_HOME=os.path.join(self.root, "config"))

        def complete(*words):
            line = " ".join(words)
            shell = ('source "$1"; COMP_WORDS=(qvsetup %s); COMP_CWORD=%d; _qvsetup; '
                     'printf "%%s\\n" "${COMPREPLY[@]}"' % (line, len(words)))
            done = run("bash", "-c", shell, "bash", script, env=env)
            self.assertEqual(done.returncode, 0, done.stderr)
            return [name for name in done.stdout.splitlines() if name]

        offered = complete("Ctrl+Shift+")
        self.assertIn("Ctrl+Shift+0", offered)
        self.assertIn("Ctrl+Shift+A", offered)
        self.assertTrue(all(name.startswith("Ctrl+Shift+") for name in offered), offered)
        self.assertEqual(complete("F1", "MIN"), ["MINALL"])
        self.assertEqual(complete("/Ex"), ["/Exact"])
        self.assertEqual(complete("toggle3"), ["toggle30", "toggle31", "toggle32"])

    @unittest.skipUnless(shutil.which("zsh"), "zsh is not installed")
    def test_zsh_completion_offers_the_programs_own_names(self):
        script = self.path("usr/share/zsh/vendor-completions/_qvsetup")
        env = dict(os.environ, PATH=self.path("usr/bin") + os.pathsep + os.environ["PATH"],
                   XDG_CONFIG_HOME=os.path.join(self.root, "config"))
        # The completion function, with compadd and compset standing in for the completion
        # system: compadd prints the names it is given (the completion system would then
        # match them against the word).
        def offered(*words):
            shell = ('compadd() { [[ $1 == -a ]] && print -l -- ${(P)2} }; compset() { }; '
                     'script=$1; shift; words=(qvsetup "$@"); CURRENT=$(( $# + 1 )); '
                     'PREFIX=${words[CURRENT]}; source $script')
            done = run("zsh", "-f", "-c", shell, "zsh", script, *words, env=env)
            self.assertEqual(done.returncode, 0, done.stderr)
            return done.stdout.splitlines()

        first = offered("Ctrl+Shift+")
        self.assertIn("Ctrl+Shift+0", first)
        self.assertIn("toggle01", first)
        self.assertNotIn("MINALL", first)
        second = offered("F1", "MIN")
        self.assertIn("MINALL", second)
        self.assertNotIn("Ctrl+Shift+0", second)
        self.assertIn("/Exact", offered("/Ex"))

if __name__ == "__main__":
    unittest.main()
