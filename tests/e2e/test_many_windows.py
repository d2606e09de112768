"""Desktops with more windows than a switch block holds: a key finds its window wherever
it is in the list, past the 256th entry too."""

import time
import unittest

import harness


class ManyWindows(unittest.TestCase):
    def switches_to_the_target_among(self, before, after):
        x = harness.Session(self)
        x.profile("--bind", "1e:cs=slot0", "--session", "0=TARGET", "--exact", "0",
                  "--bind", "30:cs=slot1", "--session", "1=FILLER 1", "--exact", "1",
                  "--loop", "0")
        fillers = x.windows("Filler", count=before)
        target = x.window("Target")
        if after:
            x.windows("Late", count=after)
        self.assertEqual(x.client_list().index(target.id), before)
        x.start_host()
        for _ in range(2):  # every press switches: away to the first window, back to the target
            x.press("ctrl+shift+b")
            x.wait_active(fillers[0])
            x.press("ctrl+shift+a")
            x.wait_active(target)

    def test_302_windows_the_target_301st(self):
        self.switches_to_the_target_among(300, 1)

    def test_1000_windows_the_target_last(self):
        self.switches_to_the_target_among(999, 0)


if __name__ == "__main__":
    unittest.main()
