"""The Debian packages as dpkg-buildpackage built them (package.build): their names and
control fields, lintian, the licence and the absence of placeholders, the desktop entries,
the AppStream metainfo and its releases, the icons, man pages, user unit and example file,
what KDE Plasma and GNOME need (the KWin desktop file, the GNOME Shell extension, the KDE
watchdog) and the emulator bridge's helper; then, unpacked into a temporary root, qvsetup
writes a profile that the packaged quarvel reads, the shell completion offers the names the
program lists and creates nothing, and the autostart entry's command starts quarvel only
with definitions, and puts nothing on the screen."""

import email.utils
import filecmp
import glob
import gzip
import json
import os
import re
import shlex
import shutil
import struct
import subprocess
import time
import unittest
from datetime import timezone

import harness
from resident_session import ResidentSession

PACKAGE_DIR = os.environ.get("QV_PACKAGE_DIR",
                             os.path.join(harness.BIN, "..", "package"))
SOURCE_DIR = os.environ.get("QV_SOURCE_DIR",
                            os.path.join(os.path.dirname(__file__), "..", ".."))
VERSION = os.environ.get("QV_VERSION", "")
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
EXTENSION_UUID = "quarvel@quarvel.org"
# The extension's shape for GNOME Shell 43 and 44, as the build tree assembles it and the
# GNOME tests run it on a real Shell.
BUILT_EXTENSION = os.path.join(harness.BIN, "..", "gnome-shell-extension", "legacy",
                               EXTENSION_UUID)
# What a file must not hold to be uploaded: stand-ins for a licence, an address or a page.
PLACEHOLDERS = re.compile(r"LicenseRef|proprietary|no licen[cs]e|all rights reserved|"
                          r"\.example\b|example\.(com|org)|localhost|TODO|FIXME", re.I)


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", header[16:24])


def changelog_entries():
    """(version, YYYY-MM-DD) of each entry of debian/changelog, newest first."""
    entries, version = [], None
    with open(os.path.join(SOURCE_DIR, "debian", "changelog")) as f:
        for line in f:
            header = re.match(r"^quarvel \(([^)]+)\)", line)
            if header:
                version = header.group(1)
            trailer = re.match(r"^ -- .+ <.+>  (.+)$", line)
            if trailer:
                stamp = email.utils.parsedate_to_datetime(trailer.group(1))
                entries.append((version, stamp.astimezone(timezone.utc).strftime("%Y-%m-%d")))
    return entries


ARCH = run("dpkg", "--print-architecture").stdout.strip()
NEWEST = VERSION or changelog_entries()[0][0]
DEB = os.path.join(PACKAGE_DIR, "quarvel_%s_%s.deb" % (NEWEST, ARCH))
DEV = os.path.join(PACKAGE_DIR, "quarvel-dev_%s_all.deb" % NEWEST)
CHANGES = os.path.join(PACKAGE_DIR, "quarvel_%s_%s.changes" % (NEWEST, ARCH))
# Both packages unpacked, as installed under this root.
ROOT = os.path.join(PACKAGE_DIR, "test-root")


def setUpModule():
    shutil.rmtree(ROOT, ignore_errors=True)
    for deb in (DEB, DEV):
        subprocess.run(["dpkg-deb", "-x", deb, ROOT], check=True)


def tearDownModule():
    shutil.rmtree(ROOT, ignore_errors=True)


class Package(unittest.TestCase):
    deb, dev, changes, root = DEB, DEV, CHANGES, ROOT

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def read(self, *parts):
        with open(self.path(*parts), encoding="utf-8") as f:
            return f.read()

    def fields(self, deb, *names):
        return run("dpkg-deb", "-f", deb, *names).stdout

    def test_control_fields(self):
        fields = self.fields(self.deb, "Package", "Section", "Depends", "Maintainer")
        self.assertIn("Package: quarvel\n", fields)
        self.assertIn("Section: x11\n", fields)
        # Computed from the shared libraries, not written by hand.
        for library in ("libqt6widgets6", "libxcb1", "libxcb-ewmh2", "libc6"):
            self.assertRegex(fields, r"Depends:.*\b%s\b" % library)
        # The platform plug-in Qt loads at run time, which no library names.
        self.assertRegex(fields, r"Depends:.*\bqt6-qpa-plugins\b")
        self.assertRegex(fields, r"Maintainer: .+ <[^@>]+@[^>]+>")

    def test_the_bridge_header_is_in_quarvel_dev_only(self):
        listed = lambda deb: run("dpkg-deb", "-c", deb).stdout
        self.assertIn("./usr/include/quarvel/emubridge.h", listed(self.dev))
        self.assertNotIn("/usr/include/", listed(self.deb))
        self.assertEqual(self.fields(self.dev, "Architecture").strip(), "all")

    def test_lintian_reports_no_error_or_warning(self):
        # Every package of the build, and the build's own record.
        report = run("lintian", "--tag-display-limit", "0", self.changes)
        faults = [line for line in report.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(faults, [], report.stdout)

    def test_licence_and_no_placeholders(self):
        copyright_text = self.read("usr/share/doc/quarvel/copyright")
        self.assertTrue(copyright_text.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        self.assertRegex(copyright_text, r"\nFiles: \*\nCopyright: \d{4} .+\nLicense: Expat\n")
        # The licence paragraph holds the text of LICENSE, line for line.
        with open(os.path.join(SOURCE_DIR, "LICENSE")) as f:
            licence = f.read()
        self.assertTrue(licence.startswith("MIT License\n"))
        body = licence[licence.index("Permission is hereby granted"):].strip().splitlines()
        folded = "\n".join(" " + line if line else " ." for line in body)
        self.assertIn("\nLicense: Expat\n" + folded + "\n", copyright_text)

        metainfo = self.read("usr/share/metainfo/org.quarvel.Quarvel.metainfo.xml")
        self.assertIn("<project_license>MIT</project_license>", metainfo)
        control = self.fields(self.deb) + self.fields(self.dev)
        extension = "usr/share/gnome-shell/extensions/%s" % EXTENSION_UUID
        checked = {"copyright": copyright_text, "metainfo": metainfo, "control": control,
                   "desktop entry": self.read("usr/share/applications/quarvel.desktop"),
                   "KWin desktop file": self.read("usr/share/applications/quarvel-kwin.desktop"),
                   "autostart entry": self.read("etc/xdg/autostart/quarvel.desktop"),
                   "extension metadata": self.read(extension, "metadata.json"),
                   "extension": self.read(extension, "extension.js")}
        for name, text in checked.items():
            self.assertIsNone(PLACEHOLDERS.search(text), name)
        # No address or page stands in for one that does not exist.
        self.assertNotIn("Upstream-Contact", copyright_text)
        self.assertNotIn("<url", metainfo)
        self.assertNotIn("Homepage", control)

    def test_desktop_entries_and_metainfo_validate(self):
        for entry in ("usr/share/applications/quarvel.desktop", "etc/xdg/autostart/quarvel.desktop",
                      "usr/share/applications/quarvel-kwin.desktop"):
            checked = run("desktop-file-validate", self.path(entry))
            self.assertEqual((checked.returncode, checked.stdout), (0, ""), entry)
            self.assertIn("\nIcon=quarvel\n", self.read(entry))
        autostart = self.read("etc/xdg/autostart/quarvel.desktop")
        self.assertIn("\nTryExec=quarvel\n", autostart)
        self.assertIn("\nExec=quarvel --autostart\n", autostart)
        # KWin grants its window list to the program this entry names by its absolute path.
        kwin = self.read("usr/share/applications/quarvel-kwin.desktop")
        self.assertIn("\nExec=/usr/bin/quarvel\n", kwin)
        self.assertIn("\nX-KDE-Wayland-Interfaces=org_kde_plasma_window_management\n", kwin)
        self.assertIn("\nNoDisplay=true\n", kwin)
        metainfo = glob.glob(self.path("usr/share/metainfo/*.metainfo.xml"))
        self.assertEqual(len(metainfo), 1)
        checked = run("appstreamcli", "validate", "--pedantic", "--no-net", "--explain",
                      metainfo[0])
        self.assertEqual(checked.returncode, 0, checked.stdout)
        self.assertNotRegex(checked.stdout, r"(?m)^[EW]: ", checked.stdout)

    def test_the_gnome_shell_extension_is_the_one_for_debian_12(self):
        folder = self.path("usr/share/gnome-shell/extensions", EXTENSION_UUID)
        self.assertEqual(sorted(os.listdir(folder)), ["extension.js", "metadata.json"])
        with open(os.path.join(folder, "metadata.json")) as f:
            metadata = json.load(f)
        # GNOME Shell loads an extension only from the folder its UUID names, and only for
        # the versions it lists: Debian 12 has GNOME Shell 43.
        self.assertEqual(metadata["uuid"], EXTENSION_UUID)
        self.assertIn("43", metadata["shell-version"])
        self.assertTrue(all(int(version) < 45 for version in metadata["shell-version"]),
                        "the ES-module shape, which GNOME Shell 43 cannot load")
        # The very files the GNOME tests run on GNOME Shell 43.
        for name in ("extension.js", "metadata.json"):
            self.assertTrue(filecmp.cmp(os.path.join(folder, name),
                                        os.path.join(BUILT_EXTENSION, name), shallow=False),
                            name)

    def test_the_helpers_run_from_the_module_folder(self):
        modules = self.path("usr/lib", run("dpkg-architecture", "-qDEB_HOST_MULTIARCH")
                            .stdout.strip(), "quarvel")
        helpers = ("quarvel-emubridge", "quarvel-kde-watchdog")
        for helper in helpers:
            self.assertTrue(os.access(os.path.join(modules, helper), os.X_OK), helper)
        self.assertEqual([name for name in os.listdir(self.path("usr/bin"))
                          if name in helpers], [], "helpers belong beside the modules")

        # A bridge plug-in written against quarvel-dev's header alone, as a bridge writer
        # would, answers through the packaged helper: three sessions.
        work = os.path.join(self.root, "bridge")
        os.makedirs(work, exist_ok=True)
        source, plugin = os.path.join(work, "bridge.c"), os.path.join(work, "libemubridge.so")
        with open(source, "w") as f:
            f.write('#include <quarvel/emubridge.h>\n'
                    'void EMUCALL(uint16_t* function, uint8_t* data, uint16_t* length,\n'
                    '             uint16_t* rc) {\n'
                    '  (void)data;\n'
                    '  if (*function == EMUBRIDGE_QUERY_SESSIONS) *length = 3;\n'
                    '  *rc = 0;\n'
                    '}\n')
        built = run("cc", "-std=c11", "-Wall", "-Werror", "-shared", "-fPIC",
                    "-I", self.path("usr/include"), "-o", plugin, source)
        self.assertEqual(built.returncode, 0, built.stderr)
        # The count query: function 10, length 1, one byte of data.
        call = struct.pack("<HHH", 10, 1, 1) + b"\0"
        bridge = subprocess.run([os.path.join(modules, "quarvel-emubridge"), plugin],
                                input=call, capture_output=True, timeout=harness.TIMEOUT)
        ready, answer = bridge.stdout[:3], bridge.stdout[3:]
        self.assertEqual(ready, b"\0\0\0", bridge.stdout)
        # Answered, length 3, return code 0, and the byte of data back.
        self.assertEqual(answer, struct.pack("<BHH", 0, 3, 0) + b"\0")

        # The KDE watchdog, told of a component and then of quarvel's death, with no
        # session bus to reach: it says so and fails (it loads and runs with Qt D-Bus).
        watchdog = run(os.path.join(modules, "quarvel-kde-watchdog"), input="component Quarvel\n",
                       env=dict(os.environ,
                                DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(work, "none")),
                       timeout=harness.TIMEOUT)
        self.assertEqual(watchdog.returncode, 1, watchdog.stderr)
        self.assertIn("the session bus is gone", watchdog.stderr)

    def test_metainfo_releases_are_the_changelog_entries(self):
        metainfo = self.read("usr/share/metainfo/org.quarvel.Quarvel.metainfo.xml")
        releases = re.findall(r'<release version="([^"]+)" date="([^"]+)"', metainfo)
        entries = changelog_entries()
        self.assertGreater(len(entries), 1, "the history, not one entry")
        self.assertEqual(releases, entries)
        self.assertEqual(len(set(date for _, date in releases)), len(releases),
                         "each release with its own date")

    def test_icons_man_pages_unit_and_example(self):
        self.assertTrue(os.path.isfile(self.path("usr/share/icons/hicolor/scalable/apps/quarvel.svg")))
        for size in ICON_SIZES:
            icon = self.path("usr/share/icons/hicolor/%dx%d/apps/quarvel.png" % (size, size))
            self.assertEqual(png_size(icon), (size, size))
        version, date = changelog_entries()[0]
        pages = {}
        for page in ("quarvel", "qvsetup"):
            source = self.path("usr/share/man/man1/%s.1.gz" % page)
            with gzip.open(source) as f:
                pages[page] = f.read().decode()
            self.assertTrue(pages[page].startswith('.TH %s 1 "%s" "Quarvel %s"'
                                                   % (page.upper(), date, version)),
                            pages[page].splitlines()[0])
            shown = run("man", "--warnings", "-l", source, env=dict(os.environ, MANWIDTH="80"))
            self.assertEqual((shown.returncode, shown.stderr), (0, ""), page)
        for topic in ("START LETTERS", "AUTOSTART", "--autostart", "Hidden=true",
                      "systemctl --user disable", "FILES", "SIGNALS", "ENVIRONMENT",
                      "LockCommand", "ShutdownCommand", "PrinterCommand",
                      "quarvel-kwin.desktop", "quarvel-kde-watchdog",
                      "gnome-extensions enable " + EXTENSION_UUID):
            self.assertIn(topic, pages["quarvel"].replace("\\-", "-").replace("\\%", ""))

        unit = self.read("usr/lib/systemd/user/quarvel.service")
        self.assertIn("\nDocumentation=man:quarvel(1)\n", unit)
        self.assertIn("\nExecStart=/usr/bin/quarvel --autostart\n", unit)

        example = "usr/share/doc/quarvel/examples/keys.txt"
        self.assertIn("/" + example, pages["qvsetup"])
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(self.root, "example-config"))
        read = run(self.path("usr/bin/qvsetup"), "@" + self.path(example), env=env)
        self.assertEqual(read.returncode, 0, read.stdout)
        self.assertNotIn("Error", read.stdout)
        listed = run(self.path("usr/bin/qvsetup"), "/Display", env=env).stdout
        self.assertRegex(listed, r"\n  F12 +TOGFOR ")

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

    def completion_env(self):
        home = os.path.join(self.root, "completion-home")
        shutil.rmtree(home, ignore_errors=True)
        os.makedirs(home)
        return home, dict(os.environ, PATH=self.path("usr/bin") + os.pathsep + os.environ["PATH"],
                          HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))

    def test_bash_completion_offers_the_programs_own_names(self):
        script = self.path("usr/share/bash-completion/completions/qvsetup")
        home, env = self.completion_env()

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
        cases = [
            (("F1", "MIN"), ["MINALL"]),
            (("F1", "tog"), ["TOGFOR", "TOGBACK", "TOGMIN", "TOGMAX", "TOGRES"]),
            (("/Ex",), ["/Exact"]),
            (("/e",), ["/Exact"]),
            (("-Ex",), ["-Exact"]),
            (("F1", "TOGFOR", "-q"), ["-Quiet"]),
            (("toggle3",), ["toggle30", "toggle31", "toggle32"]),
            (("ctrl+shift+a",), ["Ctrl+Shift+A"]),
        ]
        for words, expected in cases:
            self.assertEqual(complete(*words), expected, words)
        self.assertEqual(os.listdir(home), [], "the listings the completion ran made files")

    @unittest.skipUnless(shutil.which("zsh"), "zsh is not installed")
    def test_zsh_completion_offers_the_programs_own_names(self):
        script = self.path("usr/share/zsh/vendor-completions/_qvsetup")
        home, env = self.completion_env()
        # The completion function, with compadd and compset standing in for the completion
        # system: compadd prints the names it is given, which the function has matched.
        def offered(*words):
            shell = ('compadd() { local i; for (( i = 1; i < $#; i++ )); do '
                     '[[ ${@[i]} == -a ]] && print -l -- ${(P)${@[i+1]}}; done }; '
                     'compset() { }; '
                     'script=$1; shift; words=(qvsetup "$@"); CURRENT=$(( $# + 1 )); '
                     'PREFIX=${words[CURRENT]}; source $script')
            done = run("zsh", "-f", "-c", shell, "zsh", script, *words, env=env)
            self.assertEqual(done.returncode, 0, done.stderr)
            return done.stdout.splitlines()

        first = offered("Ctrl+Shift+")
        self.assertIn("Ctrl+Shift+0", first)
        self.assertTrue(all(name.startswith("Ctrl+Shift+") for name in first), first)
        self.assertIn("toggle01", offered("t"))
        cases = [
            (("F1", "MIN"), ["MINALL"]),
            (("F1", "tog"), ["TOGFOR", "TOGBACK", "TOGMIN", "TOGMAX", "TOGRES"]),
            (("/Ex",), ["/Exact"]),
            (("-e",), ["-Exact"]),
            (("ctrl+shift+a",), ["Ctrl+Shift+A"]),
        ]
        for words, expected in cases:
            self.assertEqual(offered(*words), expected, words)
        self.assertEqual(os.listdir(home), [], "the listings the completion ran made files")


class Autostart(unittest.TestCase):
    """The autostart entry's command, as a session runs it, on a bare X server (so every
    window mapped is one of quarvel's), watched from before it starts."""

    root = ROOT

    def setUp(self):
        self.x = ResidentSession(self, window_manager=None)
        self.x.env["PATH"] = os.path.join(self.root, "usr/bin") + os.pathsep + self.x.env["PATH"]
        # As a login session has it: a runtime folder of the user's own.
        runtime = os.path.join(self.x.tmp, "run")
        os.mkdir(runtime, 0o700)
        self.x.env["XDG_RUNTIME_DIR"] = runtime
        with open(os.path.join(self.root, "etc/xdg/autostart/quarvel.desktop")) as f:
            self.command = shlex.split(re.search(r"^Exec=(.*)$", f.read(), re.M).group(1))
        self.command[0] = shutil.which(self.command[0], path=self.x.env["PATH"])
        self.assertTrue(self.command[0].startswith(self.root), self.command)
        _, self.watch_log = self.x._spawn([os.path.join(harness.BIN, "qv_map_watch")], "watch.log")
        harness.wait_for(lambda: self.lines()[:1] == ["ready"], "the map watcher")

    def lines(self):
        with open(self.watch_log) as f:
            return f.read().splitlines()

    def maps(self):
        return {line.split()[1] for line in self.lines() if line.startswith("map ")}

    def config_folder(self):
        return self.x.env["XDG_CONFIG_HOME"]

    def write_definitions_only(self):
        """A profile with the definitions but not every item: started by hand, quarvel
        opens the key definition dialog on it, as on a first start."""
        qvsetup = os.path.join(self.root, "usr/bin/qvsetup")
        written = run(qvsetup, "F5", "HOTVIEW", env=self.x.env)
        self.assertEqual(written.returncode, 0, written.stdout)
        profile = os.path.join(self.config_folder(), "quarvel", "OS2", "QUARVEL.INI")
        with open(profile) as f:
            text = f.read()
        with open(profile, "w") as f:
            f.write(re.sub(r"(?m)^skiphide = .*\n", "", text))

    def test_without_definitions_it_ends_at_once_and_makes_nothing(self):
        before = sorted(os.listdir(self.x.tmp))
        done = subprocess.run(self.command, env=self.x.env, capture_output=True, text=True,
                              timeout=harness.TIMEOUT)
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, "", ""))
        self.assertFalse(os.path.exists(self.config_folder()))
        self.assertEqual(sorted(os.listdir(self.x.tmp)), before, "files made in the home")
        self.assertEqual(self.maps(), set())

    def test_with_definitions_it_runs_hidden_and_a_second_start_is_silent(self):
        self.write_definitions_only()
        self.x.quarvel, self.x.quarvel_log = self.x._spawn(self.command, "quarvel.log")
        main = self.x.main = self.x.wait(self.x._main_window, "quarvel's main window")
        again = subprocess.run(self.command, env=self.x.env, capture_output=True, text=True,
                               timeout=harness.TIMEOUT)
        self.assertEqual((again.returncode, again.stdout, again.stderr), (0, "", ""))
        # A copy that woke the first would have its window shown within a moment.
        deadline = time.monotonic() + 1.0
        while time.monotonic() < deadline:
            self.assertEqual(self.maps(), set(), "a window came up without being asked for")
            time.sleep(0.05)
        self.assertIsNone(self.x.quarvel.poll())
        # It runs, and its keys work: the view key brings the window; it is the only one
        # ever mapped (no dialog and no box came first).
        self.x.press_until("ctrl+shift+0", self.x.mapped, "the view key to show quarvel")
        self.assertEqual(self.maps(), {"%#x" % main})

    def test_started_by_hand_the_same_profile_opens_the_dialog(self):
        # What the entry must not do: this start shows the key definition dialog.
        self.write_definitions_only()
        main = self.x.start_quarvel("h", program=self.command[0])
        self.x.wait(lambda: self.maps() - {"%#x" % main}, "the key definition dialog")


if __name__ == "__main__":
    unittest.main()
