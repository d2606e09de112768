"""MINALL, MAXALL and RESALL act on every window of the switch list; TOGMIN minimizes the
ring's windows and returns to the window that was active when a ring step last started
outside the ring."""

import unittest

import harness

MAXIMIZED = {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"}


def maximized(window):
    return MAXIMIZED <= window.states()


def minimized(window):
    return "HIDDEN" in window.states()


def restored(window):
    return not (window.states() & (MAXIMIZED | {"HIDDEN"}))


class Groups(unittest.TestCase):
    def session(self, windows):
        x = harness.Session(self)
        x.profile("--bind", "32:cs=MINALL", "--bind", "2f:cs=MAXALL", "--bind", "13:cs=RESALL",
                  "--bind", "21:cs=TOGFOR", "--bind", "31:cs=TOGMIN", "--loop", "0",
                  "--ring", "0=ALPHA", "--ring", "1=BRAVO")
        opened = [x.window(title) for title in windows]
        x.start_host()
        return x, opened

    def test_maxall_then_resall(self):
        x, windows = self.session(["one", "two", "three"])
        x.press("ctrl+shift+v")  # MAXALL
        for w in windows:
            harness.wait_for(lambda: maximized(w), "window %#x to be maximized" % w.id)
        x.xdotool("windowminimize", "--sync", str(windows[0].id))
        harness.wait_for(lambda: minimized(windows[0]), "the first window to be minimized")
        x.press("ctrl+shift+r")  # RESALL: the maximized ones and the minimized one
        for w in windows:
            harness.wait_for(lambda: restored(w), "window %#x to be restored" % w.id)

    def test_minall_minimizes_everything_and_activates_the_desktop(self):
        x, (one, two, desktop) = self.session(["one", "two", "my desktop"])
        x.activate(one)
        x.press("ctrl+shift+m")  # MINALL
        for w in (one, two):
            harness.wait_for(lambda: minimized(w), "window %#x to be minimized" % w.id)
        x.wait_active(desktop)

    def test_togmin_minimizes_the_ring_and_returns_to_the_window_outside(self):
        x, (alpha, bravo, mail) = self.session(["alpha", "bravo", "mail"])
        x.activate(mail)
        x.press("ctrl+shift+f")  # TOGFOR from outside the ring remembers MAIL
        x.wait_active(alpha)
        x.press("ctrl+shift+n")  # TOGMIN
        for w in (alpha, bravo):
            harness.wait_for(lambda: minimized(w), "ring window %#x to be minimized" % w.id)
        x.wait_active(mail)
        self.assertFalse(minimized(mail))


if __name__ == "__main__":
    unittest.main()
