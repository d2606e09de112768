"""The help window and the dialogs open inside the work area: on a small screen with a
panel along the bottom they are made to fit, and reach neither under the panel nor past
the screen's edge."""

import re
import shutil
import subprocess
import unittest

import harness
from resident_session import ResidentSession


@unittest.skipIf(shutil.which("trayer") is None, "needs trayer, a panel")
class WorkArea(unittest.TestCase):
    def start_above_a_panel(self, screen):
        """A session with a 40-pixel panel along the bottom; returns it and its work area."""
        x = ResidentSession(self, screen=screen)
        x._spawn(["trayer", "--edge", "bottom", "--widthtype", "request", "--height", "40",
                  "--SetDockType", "true", "--SetPartialStrut", "true"], "trayer.log")
        height = int(screen.split("x")[1])
        area = harness.wait_for(lambda: self._work_area(x, height), "the panel's strut")
        self.assertEqual(area, (0, 0, int(screen.split("x")[0]), height - 40))
        return x, area

    def assert_framed_inside(self, x, window, area):
        harness.wait_for(lambda: "_NET_FRAME_EXTENTS(" in x.xprop("-id", str(window),
                                                                  "_NET_FRAME_EXTENTS"),
                         "the window to be framed")
        # Placed with the frame it is expected to get, then checked with the frame it got.
        inside = lambda: self._inside(x.frame_rect(window), area)
        harness.wait_for(inside, "the window inside the work area (it is at %s)"
                         % (x.frame_rect(window),))

    def test_the_first_start_help_fits_a_small_screen_above_a_panel(self):
        x, area = self.start_above_a_panel("1024x480x24")
        x.start_quarvel()  # the first start opens the help
        help_window = harness.wait_for(lambda: self._shown(x, "Quarvel Help"), "the help window")
        self.assert_framed_inside(x, help_window, area)

    def test_the_first_start_dialog_and_its_help_stay_above_the_panel(self):
        x, area = self.start_above_a_panel("1024x768x24")
        x.start_quarvel()  # the first start opens the key definitions dialog with its help
        dialog = harness.wait_for(lambda: self._shown(x, "Key Definitions"), "the dialog")
        self.assert_framed_inside(x, dialog, area)
        help_window = harness.wait_for(lambda: self._shown(x, "Quarvel Help"), "the help window")
        self.assert_framed_inside(x, help_window, area)

    @staticmethod
    def _inside(rect, area):
        left, top, right, bottom = rect
        return left >= area[0] and top >= area[1] and right <= area[0] + area[2] and \
            bottom <= area[1] + area[3]

    @staticmethod
    def _work_area(x, screen_height):
        numbers = [int(n) for n in re.findall(r"\d+", x.xprop("-root", "_NET_WORKAREA"))]
        return tuple(numbers[:4]) if len(numbers) >= 4 and numbers[3] < screen_height else None

    @staticmethod
    def _shown(x, title):
        found = subprocess.run(["xdotool", "search", "--name", "^%s$" % title], env=x.env,
                               capture_output=True, text=True).stdout.split()
        shown = [int(w) for w in found if x.viewable(int(w))]
        return shown[0] if shown else None


if __name__ == "__main__":
    unittest.main()
