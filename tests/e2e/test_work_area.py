"""The help window opens inside the work area: on a small screen with a panel along the
bottom it is made to fit, and reaches neither under the panel nor past the screen's
edge."""

import re
import shutil
import subprocess
import unittest

import harness
from resident_session import ResidentSession


@unittest.skipIf(shutil.which("trayer") is None, "needs trayer, a panel")
class WorkArea(unittest.TestCase):
    def test_the_first_start_help_fits_a_small_screen_above_a_panel(self):
        x = ResidentSession(self, screen="1024x480x24")
        x._spawn(["trayer", "--edge", "bottom", "--widthtype", "request", "--height", "40",
                  "--SetDockType", "true", "--SetPartialStrut", "true"], "trayer.log")
        area = harness.wait_for(lambda: self._work_area(x), "the panel's strut")
        self.assertEqual(area, (0, 0, 1024, 440))
        x.start_quarvel()  # the first start opens the help
        help_window = harness.wait_for(lambda: self._help(x), "the help window")
        harness.wait_for(lambda: "_NET_FRAME_EXTENTS(" in x.xprop("-id", str(help_window),
                                                                  "_NET_FRAME_EXTENTS"),
                         "the help window to be framed")
        # Placed with the frame it is expected to get, then checked with the frame it got.
        inside = lambda: self._inside(x.frame_rect(help_window), area)
        harness.wait_for(inside, "the help window inside the work area (it is at %s)"
                         % (x.frame_rect(help_window),))

    @staticmethod
    def _inside(rect, area):
        left, top, right, bottom = rect
        return left >= area[0] and top >= area[1] and right <= area[0] + area[2] and \
            bottom <= area[1] + area[3]

    @staticmethod
    def _work_area(x):
        numbers = [int(n) for n in re.findall(r"\d+", x.xprop("-root", "_NET_WORKAREA"))]
        return tuple(numbers[:4]) if len(numbers) >= 4 and numbers[3] < 480 else None

    @staticmethod
    def _help(x):
        found = subprocess.run(["xdotool", "search", "--name", "^Quarvel Help$"], env=x.env,
                               capture_output=True, text=True).stdout.split()
        shown = [int(w) for w in found if x.viewable(int(w))]
        return shown[0] if shown else None


if __name__ == "__main__":
    unittest.main()
