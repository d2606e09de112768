"""quarvel itself on headless sway: it picks the Wayland back end, runs its window as a
native Wayland client, says what the desktop lets it do, brings its window forward with
the view key, and unbinds its keys when it ends."""

import os
import signal
import unittest

import sway_session
from sway_session import wait_for

CTRL_SHIFT_0 = b"\x1b[27;6;41~"  # what foot sends for Ctrl+Shift+0 on a US keyboard


class Resident(unittest.TestCase):
    def start(self, sway):
        env = dict(sway.env)
        if "ASAN_OPTIONS" in env:
            # Libraries without frame pointers cut the fast unwinder's stacks short, before
            # the frames that the leak suppressions name.
            env["ASAN_OPTIONS"] += ":fast_unwind_on_malloc=0"
        quarvel, _ = sway._spawn([os.path.join(sway_session.BIN, "quarvel")], "quarvel.log",
                                 env=env)
        # Slow under the sanitizers on a loaded machine: the start gets more time.
        wait_for(lambda: sway.view("Quarvel") is not None or quarvel.poll() is not None,
                 "the main window to map", timeout=6 * sway_session.TIMEOUT)
        self.assertIsNone(quarvel.poll(), sway.log_text("quarvel.log.err"))
        return quarvel

    def test_view_key_brings_the_main_window_forward_and_the_end_unbinds_it(self):
        sway = sway_session.SwaySession(self)
        sway.profile("--session", "0=nothing")  # a complete profile: no dialog at start
        alpha = sway.terminal("alpha")
        quarvel = self.start(sway)
        main, _ = sway.view("Quarvel")
        self.assertEqual(main["app_id"], "quarvel", "a native Wayland client, not Xwayland")
        self.assertEqual(main["shell"], "xdg_shell")
        errors = sway.log_text("quarvel.log.err")
        self.assertIn("desktop: sway. Switch to a window: yes; minimize: yes (the scratchpad); "
                      "maximize: no (TOGMAX, MAXALL and a switch's maximize flag leave their keys to "
                      "the program); restore: yes.", errors)

        sway.focus(alpha)
        sway.warm_up(alpha)
        wait_for(lambda: "hot keys: sway bindings" in sway.log_text("quarvel.log.err"),
                 "the keys to be bound")
        sway.press("ctrl+shift+0")  # the built-in view key
        sway.wait_focused("Quarvel")
        sway.focus(alpha)
        sway.settle(alpha)
        self.assertNotIn(CTRL_SHIFT_0, alpha.received())

        quarvel.send_signal(signal.SIGTERM)
        self.assertEqual(quarvel.wait(timeout=sway_session.TIMEOUT), 0)
        wait_for(lambda: sway.view("Quarvel") is None, "the main window to go")
        # Nothing is left bound: the key now reaches the terminal.
        sway.focus(alpha)
        sway.press("ctrl+shift+0")
        sway.settle(alpha)
        self.assertIn(CTRL_SHIFT_0, alpha.received())

    def test_it_ends_when_sway_goes(self):
        sway = sway_session.SwaySession(self)
        sway.profile("--session", "0=nothing")
        quarvel = self.start(sway)
        wait_for(lambda: "hot keys: sway bindings" in sway.log_text("quarvel.log.err"),
                 "the keys to be bound")
        sway.sway.terminate()
        # Qt's Wayland back end ends the process at once with _exit(1) when its connection
        # breaks, saying so; no exit handler runs after it. The hook's threads must
        # neither hold it up nor crash it.
        code = quarvel.wait(timeout=sway_session.TIMEOUT)
        self.assertIn(code, (0, 1), sway.log_text("quarvel.log.err"))


if __name__ == "__main__":
    unittest.main()
