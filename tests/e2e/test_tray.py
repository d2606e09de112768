"""With a system tray on the desktop, quarvel shows an icon there; clicking it brings the
main window forward, also after a hidden start. Its menu offers Show Quarvel, which does
the same, and Quit, which ends quarvel as closing its window does."""

import re
import shutil
import subprocess
import unittest

import harness
from resident_session import ResidentSession

# The tray icon's own window: named and classed after the program (the main window is
# titled "Quarvel", the client leader has no class).
ICON_LINE = re.compile(r'^\s*(0x[0-9a-f]+) "quarvel": \("quarvel" "quarvel"\)', re.M)


@unittest.skipIf(shutil.which("trayer") is None, "needs trayer, a system tray")
class Tray(unittest.TestCase):
    def _start_hidden_with_tray(self):
        x = ResidentSession(self)
        x._spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                  "--width", "100", "--height", "32"], "trayer.log")
        harness.wait_for(lambda: '"panel": ("panel" "trayer")' in self._tree(x), "the tray")
        x.start_quarvel("d", "h")
        icon = harness.wait_for(lambda: self._icon(x), "the tray icon")
        self.assertFalse(x.listed(), "a hidden start")
        return x, icon

    @staticmethod
    def _until(x, act, done, what):
        """The icon's window exists a moment before the tray has embedded it (and a menu
        a moment before it takes the keyboard): act again until it has its effect."""
        for _ in range(10):
            act()
            try:
                harness.wait_for(done, what, timeout=1.0)
                return
            except AssertionError:
                continue
        x.wait(done, what)

    def test_clicking_the_tray_icon_shows_the_hidden_window(self):
        x, icon = self._start_hidden_with_tray()
        shown = lambda: x.listed() and x.main_active()
        self._until(x, lambda: x.xdotool("mousemove", "--window", str(icon), "5", "5",
                                         "click", "1"),
                    shown, "the tray icon to show the window")

    def test_the_menu_shows_the_window_and_quits(self):
        x, icon = self._start_hidden_with_tray()

        def choose(letter):
            x.xdotool("mousemove", "--window", str(icon), "5", "5", "click", "3")
            x.xdotool("sleep", "0.2", "key", letter)

        shown = lambda: x.listed() and x.main_active()
        self._until(x, lambda: choose("s"), shown, "Show Quarvel to show the window")
        self._until(x, lambda: choose("q"), lambda: x.quarvel.poll() is not None,
                    "Quit to end quarvel")
        self.assertEqual(x.quarvel.returncode, 0)

    @staticmethod
    def _tree(x):
        return subprocess.run(["xwininfo", "-root", "-tree"], env=x.env, capture_output=True,
                              text=True).stdout

    def _icon(self, x):
        found = ICON_LINE.search(self._tree(x))
        return int(found.group(1), 16) if found else None


if __name__ == "__main__":
    unittest.main()
