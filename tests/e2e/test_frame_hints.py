"""The main window's title bar offers what its frame has: minimize and close, but neither
maximize nor resizing. The hints that say so are on the window before it is first mapped
(a window manager reads them when it manages the window), both when the window is shown
at the start and when a hidden start shows it later."""

import os
import re
import shutil
import unittest

import harness
from resident_session import ResidentSession

# _MOTIF_WM_HINTS: [flags, functions, decorations, ...]
MWM_FUNC_RESIZE, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE = 0x2, 0x8, 0x10
MWM_DECOR_RESIZEH, MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 0x4, 0x20, 0x40
HINTS = ("_MOTIF_WM_HINTS", "WM_NORMAL_HINTS")


class FrameHints(unittest.TestCase):
    def test_no_maximize_or_resize_from_the_first_map(self):
        # openbox, and icewm, which draws a maximize button only where a window offers it.
        managers = [wm for wm in ("openbox", "icewm") if shutil.which(wm)]
        cases = [(wm, letters, show_later) for wm in managers
                 for letters, show_later in ((["d"], False), (["d", "h"], True))]
        for manager, letters, show_later in cases:
            with self.subTest(window_manager=manager, letters=letters):
                x = ResidentSession(self, window_manager=manager)
                _, log = x._spawn([os.path.join(harness.BIN, "qv_map_watch")], "watch.log")
                harness.wait_for(lambda: self._lines(log)[:1] == ["ready"], "the watcher")
                main = x.start_quarvel(*letters)
                if show_later:
                    self.assertEqual(x.run_quarvel(), 0)  # a second copy shows the window
                x.wait(lambda: x.listed() and "map %#x" % main in self._lines(log),
                       "the main window to be mapped and managed")

                events = [line for line in self._lines(log) if "%#x" % main in line.split()]
                first_map = events.index("map %#x" % main)
                late = [e for e in events[first_map:] if e.split()[-1] in HINTS]
                self.assertEqual(late, [], "hints changed after the first map")

                functions, decorations = self._motif(x, main)
                self.assertEqual(functions & (MWM_FUNC_MAXIMIZE | MWM_FUNC_RESIZE), 0)
                self.assertEqual(decorations & (MWM_DECOR_MAXIMIZE | MWM_DECOR_RESIZEH), 0)
                self.assertTrue(functions & MWM_FUNC_MINIMIZE and decorations & MWM_DECOR_MINIMIZE)
                sizes = x.xprop("-id", str(main), "WM_NORMAL_HINTS")
                minimum = re.search(r"minimum size: (\d+) by (\d+)", sizes)
                maximum = re.search(r"maximum size: (\d+) by (\d+)", sizes)
                self.assertIsNotNone(minimum, sizes)
                self.assertEqual(minimum.groups(), maximum.groups() if maximum else None)

                allowed = x.xprop("-id", str(main), "_NET_WM_ALLOWED_ACTIONS")
                self.assertIn("_NET_WM_ACTION_MINIMIZE", allowed)
                self.assertNotIn("_NET_WM_ACTION_MAXIMIZE", allowed)
                self.assertNotIn("_NET_WM_ACTION_RESIZE", allowed)
                x.close()

    def test_the_product_information_offers_neither_minimize_nor_maximize(self):
        # A modal box of facts. openbox offers to minimize every dialog whatever its hints
        # say (only a toolbar or menu loses the button there); icewm follows the hints.
        managers = [wm for wm in ("openbox", "icewm") if shutil.which(wm)]
        for manager in managers:
            with self.subTest(window_manager=manager):
                x = ResidentSession(self, window_manager=manager)
                x.profile("--bind", "1e:a=slot0", "--session", "0=EDITOR")
                x.start_quarvel()
                x.wait(lambda: x.listed() and x.main_active(), "the main window to be shown")
                x.press("alt+h")
                x.press("p")
                dialog = x.wait(lambda: x.active() if x.active() not in (0, x.main) else None,
                                "the product information")
                x.wait(lambda: "_NET_WM_ACTION_CLOSE" in x.xprop("-id", str(dialog), "_NET_WM_ALLOWED_ACTIONS"),
                       "the manager to say what the dialog allows")
                functions, decorations = self._motif(x, dialog)
                self.assertEqual(functions & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE), 0)
                self.assertEqual(decorations & (MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE), 0)
                allowed = x.xprop("-id", str(dialog), "_NET_WM_ALLOWED_ACTIONS")
                self.assertNotIn("_NET_WM_ACTION_MAXIMIZE", allowed)
                if manager != "openbox":
                    self.assertNotIn("_NET_WM_ACTION_MINIMIZE", allowed)
                x.press("Return")
                x.wait(lambda: not x.viewable(dialog), "the dialog to close")
                x.close()

    @staticmethod
    def _lines(log):
        with open(log) as f:
            return f.read().splitlines()

    @staticmethod
    def _motif(x, window):
        text = x.xprop("-id", str(window), "_MOTIF_WM_HINTS")
        values = [int(v, 16) for v in re.findall(r"0x[0-9a-f]+", text)]
        if len(values) < 3:
            raise AssertionError("no _MOTIF_WM_HINTS: " + text)
        return values[1], values[2]


if __name__ == "__main__":
    unittest.main()
