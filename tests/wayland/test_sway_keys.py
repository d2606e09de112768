"""The hook on headless sway, as a user meets it: hot keys pressed through the virtual
keyboard switch between real terminal windows; a switch key whose program is not running
reaches the focused terminal unchanged, and is consumed from the moment its window opens.
"""

import signal
import time
import unittest

import sway_session
from sway_session import wait_for

CTRL_SHIFT_J = b"\n"  # what a terminal receives for Ctrl+Shift+J
CTRL_SHIFT_K = b"\x0b"
J, K, L, H = "24", "25", "26", "23"  # scan codes


class SwayKeys(unittest.TestCase):
    def session(self, *profile, config_lines=()):
        sway = sway_session.SwaySession(self, config_lines)
        sway.profile(*profile)
        return sway

    def press_and_settle(self, sway, chord, terminal):
        sway.press(chord)
        sway.settle(terminal)

    def test_switch_by_substring_and_by_exact_title(self):
        sway = self.session("--bind", J + ":cs=slot0", "--session", "0=BETA",
                            "--bind", K + ":cs=slot1", "--session", "1=alpha-term", "--exact", "1",
                            "--bind", L + ":cs=slot2", "--session", "2=alpha", "--exact", "2")
        alpha, beta = sway.terminal("alpha-term"), sway.terminal("beta-term")
        sway.start_host()
        sway.warm_up(alpha)
        sway.press("ctrl+shift+j")
        sway.wait_focused("beta-term")
        sway.press("ctrl+shift+k")
        sway.wait_focused("alpha-term")
        # An exact name that is only part of a title finds nothing: the key goes through.
        sway.press("ctrl+shift+l")
        sway.settle(alpha)
        self.assertEqual(alpha.received().count(b"\x0c"), 1, alpha.received())
        self.assertNotIn(CTRL_SHIFT_J, alpha.received() + beta.received())
        self.assertNotIn(CTRL_SHIFT_K, alpha.received() + beta.received())

    def test_cycling_between_two_windows_of_the_same_title(self):
        sway = self.session("--bind", J + ":cs=slot0", "--session", "0=twin", "--loop", "1")
        other = sway.terminal("other")
        first, second = sway.terminal("twin"), sway.terminal("twin")
        sway.start_host()
        sway.warm_up(other)
        focused_pid = lambda: next((n["pid"] for n, _ in sway.views() if n.get("focused")), None)
        for wanted in (first, second, first):
            sway.press("ctrl+shift+j")
            wait_for(lambda: focused_pid() == wanted.process.pid,
                     "twin %d to have the focus" % wanted.process.pid)

    def test_the_ring_forward_and_backward(self):
        sway = self.session("--bind", J + ":cs=TOGFOR", "--bind", K + ":cs=TOGBACK",
                            "--ring", "0=alpha", "--ring", "1=beta", "--ring", "2=gamma")
        alpha = sway.terminal("alpha")
        sway.terminal("beta")
        sway.terminal("gamma")
        sway.start_host()
        sway.warm_up(alpha)
        for chord, wanted in [("ctrl+shift+j", "beta"), ("ctrl+shift+j", "gamma"),
                              ("ctrl+shift+j", "alpha"), ("ctrl+shift+k", "gamma"),
                              ("ctrl+shift+k", "beta")]:
            sway.press(chord)
            sway.wait_focused(wanted)

    def test_minimize_all_and_restore_all_through_the_scratchpad(self):
        sway = self.session("--bind", J + ":cs=MINALL", "--bind", K + ":cs=RESALL")
        terminals = [sway.terminal(title) for title in ("alpha", "beta")]
        sway.start_host()
        sway.warm_up(terminals[0])
        sway.press("ctrl+shift+j")
        wait_for(lambda: all(t.view()[1] for t in terminals), "every window on the scratchpad")
        sway.press("ctrl+shift+k")
        wait_for(lambda: not any(t.view()[1] for t in terminals), "every window back")
        self.assertEqual([t.view()[0]["type"] for t in terminals], ["con", "con"],
                         "back in the tiled layout, not floating")

    def test_a_switch_key_follows_its_window_opening_and_closing(self):
        sway = self.session("--bind", J + ":cs=slot0", "--session", "0=beta")
        alpha = sway.terminal("alpha")
        sway.start_host()
        sway.warm_up(alpha)
        # No beta: the key reaches the focused terminal, exactly as typed.
        self.press_and_settle(sway, "ctrl+shift+j", alpha)
        self.assertEqual(alpha.received().count(CTRL_SHIFT_J), 1)

        # beta opens: from then on the key is consumed and switches to it.
        beta = sway.rebound(lambda: sway.terminal("beta"), "beta opening")
        sway.focus(alpha)
        sway.press("ctrl+shift+j")
        sway.wait_focused("beta")
        sway.focus(alpha)
        sway.settle(alpha)
        self.assertEqual(alpha.received().count(CTRL_SHIFT_J), 1, "consumed while beta runs")
        self.assertNotIn(CTRL_SHIFT_J, beta.received())

        # beta closes: the key reaches the terminal again.
        sway.rebound(beta.close, "beta closing")
        sway.focus(alpha)
        self.press_and_settle(sway, "ctrl+shift+j", alpha)
        self.assertEqual(alpha.received().count(CTRL_SHIFT_J), 2)

    def test_a_key_bound_in_the_profile_is_bound_in_sway_without_a_window_change(self):
        sway = self.session("--session", "0=beta")
        # No timer rebinds: only the notice of the changed definitions can bind it.
        alpha, beta = sway.terminal("alpha"), sway.terminal("beta")
        sway.start_host()
        sway.warm_up(alpha)
        self.press_and_settle(sway, "ctrl+shift+j", alpha)
        self.assertEqual(alpha.received().count(CTRL_SHIFT_J), 1, "not bound yet")

        sway.profile("--bind", J + ":cs=slot0", "--session", "0=beta")
        before = sway.host_output().count("reloaded")
        sway.host.send_signal(signal.SIGHUP)
        wait_for(lambda: sway.host_output().count("reloaded") > before, "the host to reload")
        # The rebinding follows the reload without waiting for it: a press may come first.
        deadline = time.monotonic() + sway_session.TIMEOUT
        while sway.focused() != "beta":
            self.assertLess(time.monotonic(), deadline, "the key never switched to beta")
            sway.press("ctrl+shift+j")
            try:
                wait_for(lambda: sway.focused() == "beta", "beta", timeout=0.3)
            except AssertionError:
                pass
        self.assertNotIn(CTRL_SHIFT_J, beta.received())

    def test_maximizing_keys_reach_the_program_since_sway_cannot_maximize(self):
        sway = self.session("--bind", J + ":cs=TOGMAX", "--bind", K + ":cs=MAXALL",
                            "--ring", "0=alpha", "--bind", L + ":cs=slot0",
                            "--session", "0=beta", "--maximize", "0")
        alpha, beta = sway.terminal("alpha"), sway.terminal("beta")
        sway.start_host()
        self.assertIn("maximize: no (TOGMAX, MAXALL and a switch's maximize flag leave "
                      "their keys to the program)", sway.host_errors())
        sway.warm_up(alpha)
        sway.press("ctrl+shift+j")
        sway.press("ctrl+shift+k")
        sway.settle(alpha)
        self.assertEqual(alpha.received().count(CTRL_SHIFT_J), 1, alpha.received())
        self.assertEqual(alpha.received().count(CTRL_SHIFT_K), 1, alpha.received())
        # A switch with the maximize flag switches all the same.
        sway.press("ctrl+shift+l")
        sway.wait_focused("beta")
        self.assertNotIn(b"\x0c", alpha.received() + beta.received())

    def test_view_key_is_consumed_and_posts_to_the_main_window(self):
        sway = self.session("--bind", H + ":cs=HOTVIEW")
        alpha = sway.terminal("alpha")
        sway.start_host()
        sway.warm_up(alpha)
        self.press_and_settle(sway, "ctrl+shift+h", alpha)
        wait_for(lambda: "post 1001" in sway.host_output(), "UM_SHOWMAIN")
        self.assertNotIn(b"\x08", alpha.received())

    def test_a_chord_bound_by_sways_configuration_is_left_to_it_and_reported(self):
        sway = self.session("--bind", J + ":cs=HOTVIEW", "--bind", K + ":cs=HOTVIEW",
                            config_lines=["set $hot Ctrl+Shift", "bindsym $hot+j nop theirs"])
        alpha = sway.terminal("alpha")
        sway.start_host()
        sway.warm_up(alpha)
        self.assertIn("Ctrl+Shift+J is bound by sway's own configuration", sway.host_errors())
        sway.press("ctrl+shift+j")
        sway.press("ctrl+shift+k")
        wait_for(lambda: "post 1001" in sway.host_output(), "the other key to work")
        sway.settle(alpha)
        self.assertEqual(sway.host_output().count("post 1001"), 1, "only Quarvel's own chord")
        self.assertEqual(sway.host_errors().count("bound by sway's own configuration"), 1)

    def test_the_host_ends_cleanly_when_sway_goes(self):
        sway = self.session("--bind", J + ":cs=HOTVIEW")
        sway.start_host()
        sway.sway.terminate()
        self.assertEqual(sway.host.wait(timeout=sway_session.TIMEOUT), 0)
        self.assertIn("gone", sway.host_output())


if __name__ == "__main__":
    unittest.main()
