"""With loopflag on, a switch key pressed again goes on to the next window of the same
name in switch-list order, and wraps around; with it off, the first is chosen always."""

import unittest

import harness


class Cycle(unittest.TestCase):
    def test_loopflag_cycles_through_three_windows_of_one_title(self):
        x = harness.Session(self)
        x.profile("--bind", "1e:cs=slot0", "--session", "0=term", "--loop", "1")
        term1, term2, term3 = x.windows("Term", count=3)
        x.start_host()
        x.activate(term2)
        for expected in [term3, term1, term2, term3]:
            x.press("ctrl+shift+a")
            x.wait_active(expected)

    def test_without_loopflag_the_first_window_is_chosen_every_time(self):
        x = harness.Session(self)
        x.profile("--bind", "1e:cs=slot0", "--session", "0=term", "--loop", "0")
        term1, term2, _ = x.windows("Term", count=3)
        x.start_host()
        x.activate(term2)
        x.press("ctrl+shift+a")
        x.wait_active(term1)
        x.press("ctrl+shift+a")
        x.settle(term1)
        self.assertEqual(x.active(), term1.id)
        self.assertEqual(term1.pressed("a"), [], "the switch consumed the key both times")


if __name__ == "__main__":
    unittest.main()
