"""A window that refuses the keyboard focus (WM_HINTS input False, as xclock and xeyes
set) comes to the front when switched to, and a cycle or a ring step that lands on it goes
on past it with the next press, although the active window never changed."""

import unittest

import harness


class FocusRefusing(unittest.TestCase):
    def test_a_cycle_goes_on_past_a_window_that_refuses_the_focus(self):
        # Under openbox, and with no window manager at all, where the program raises it.
        for manager in ("openbox", None):
            with self.subTest(window_manager=manager):
                x = harness.Session(self, window_manager=manager)
                x.profile("--bind", "1e:cs=slot0", "--session", "0=term", "--loop", "1")
                term1 = x.window("Term 1")
                term2 = x.window("Term 2", "--no-input")
                term3 = x.window("Term 3")
                x.start_host()
                x.activate(term1)
                x.press("ctrl+shift+a")
                harness.wait_for(lambda: x.top_of([term1, term2, term3]) == term2,
                                 "the focus-refusing window to come to the front")
                if manager is None:
                    self.assertEqual(x.active(), term1.id, "the focus stays where it was")
                x.press("ctrl+shift+a")
                x.wait_active(term3)
                self.assertEqual(x.top_of([term1, term2, term3]), term3)
                x.press("ctrl+shift+a")
                x.wait_active(term1)

    def test_a_ring_step_goes_on_past_a_window_that_refuses_the_focus(self):
        x = harness.Session(self)
        x.profile("--bind", "21:cs=TOGFOR", "--loop", "0",
                  "--ring", "0=ALPHA", "--ring", "1=BRAVO", "--ring", "2=CHARLIE")
        alpha, bravo, charlie = x.window("alpha"), x.window("bravo", "--no-input"), \
            x.window("charlie")
        x.start_host()
        x.activate(alpha)
        x.press("ctrl+shift+f")
        harness.wait_for(lambda: x.top_of([alpha, bravo, charlie]) == bravo,
                         "the focus-refusing window to come to the front")
        x.press("ctrl+shift+f")
        x.wait_active(charlie)


if __name__ == "__main__":
    unittest.main()
