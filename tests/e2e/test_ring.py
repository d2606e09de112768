"""TOGFOR and TOGBACK step through the toggle ring, passing over a ring session that is
not running."""

import unittest

import harness

# (active window, key, window that must become active)
STEPS = [
    ("alpha", "ctrl+shift+f", "charlie"),  # TOGFOR from ALPHA passes over BRAVO
    ("charlie", "ctrl+shift+f", "alpha"),  # and wraps around
    ("alpha", "ctrl+shift+b", "charlie"),  # TOGBACK from ALPHA wraps to the top of the ring
    ("charlie", "ctrl+shift+b", "alpha"),  # and passes over BRAVO on its way down
    ("outside", "ctrl+shift+f", "alpha"),  # from outside the ring: the first running one
]


class Ring(unittest.TestCase):
    def test_steps_over_a_ring_with_one_program_missing(self):
        x = harness.Session(self)
        x.profile("--bind", "21:cs=TOGFOR", "--bind", "30:cs=TOGBACK", "--loop", "0",
                  "--ring", "0=ALPHA", "--ring", "1=BRAVO", "--ring", "2=CHARLIE")
        windows = {name: x.window(name) for name in ["alpha", "charlie", "outside"]}
        x.start_host()
        for start, key, target in STEPS:
            with self.subTest(start=start, key=key):
                x.activate(windows[start])
                x.press(key)
                x.wait_active(windows[target])


if __name__ == "__main__":
    unittest.main()
