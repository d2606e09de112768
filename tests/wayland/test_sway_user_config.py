"""sway's own configuration is the user's: a chord it binds, in the main file or in an
included one, in whatever keysym spelling or by keycode, stays with it while Quarvel runs
and after it ends; Quarvel names each such key once, at start. A reload of sway's
configuration drops Quarvel's bindings: Quarvel binds them all again."""

import os
import shutil
import tempfile
import unittest

import sway_session
from sway_session import wait_for

VIEW, J, K, L = "0b", "24", "25", "26"


class UserConfig(unittest.TestCase):
    def included(self, name, text):
        """A file for sway's `include`, in a folder sway (another user) may read."""
        folder = tempfile.mkdtemp(prefix="qv-include-")
        self.addCleanup(shutil.rmtree, folder, True)
        os.chmod(folder, 0o755)
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o644)
        return folder

    def test_chords_of_included_files_stay_the_users_and_are_named_once_at_start(self):
        folder = self.included("50-user", "bindsym Ctrl+parenright nop user-view\n"
                                          "bindcode Ctrl+Shift+44 nop user-j\n")
        sway = sway_session.SwaySession(self, ["include %s/*" % folder])
        # J switches to a window that is not there yet: its report still comes at start.
        sway.profile("--bind", VIEW + ":cs=HOTVIEW", "--bind", J + ":cs=slot0",
                     "--session", "0=later", "--bind", K + ":cs=HOTVIEW")
        alpha = sway.terminal("alpha")
        sway.start_host()
        errors = sway.host_errors()
        self.assertEqual(errors.count("is bound by sway's own configuration"), 2, errors)
        self.assertIn("Ctrl+Shift+0 is bound by sway's own configuration", errors)
        self.assertIn("Ctrl+Shift+J is bound by sway's own configuration", errors)

        sway.warm_up(alpha)
        sway.terminal("later")
        sway.reload_host()  # the bindings follow the window J would switch to
        sway.focus(alpha)
        for chord in ("ctrl+shift+0", "ctrl+shift+j", "ctrl+shift+k"):
            sway.press(chord)
        # The host hears of sway's bindings in the order they ran, apart from the keys
        # that reach the terminal: once K's post is out, those of 0 and J are handled.
        wait_for(lambda: "post 1001" in sway.host_output(), "K to post")
        sway.settle(alpha)
        self.assertEqual(sway.host_output().count("post 1001"), 1, "only K is Quarvel's")
        self.assertEqual(sway.focused(), "alpha", "J stays the user's")
        self.assertEqual(sway.host_errors().count("is bound by sway's own configuration"), 2)

        # After Quarvel the user's chords still act: sway's no-ops take them.
        sway.host.terminate()
        self.assertEqual(sway.host.wait(timeout=sway_session.TIMEOUT), 0)
        before = alpha.received()
        sway.press("ctrl+shift+0")
        sway.press("ctrl+shift+j")
        sway.press("ctrl+shift+k")  # Quarvel's, released: reaches the terminal
        sway.settle(alpha)
        self.assertEqual(alpha.received()[len(before):], b"\x0b ")

    def test_a_reload_binds_every_key_again_and_reads_the_configuration_anew(self):
        sway = sway_session.SwaySession(self)
        sway.profile("--bind", J + ":cs=HOTVIEW", "--bind", K + ":cs=HOTVIEW")
        alpha = sway.terminal("alpha")
        sway.start_host()
        sway.warm_up(alpha)
        # The user's configuration now binds K too.
        with open(os.path.join(sway.tmp, "sway.conf"), "a") as f:
            f.write("bindsym Ctrl+Shift+k nop user-k\n")
        sway.swaymsg("reload")
        wait_for(lambda: "is bound by sway's own configuration" in sway.host_errors(),
                 "K to be named as the user's")
        self.assertIn("Ctrl+Shift+K is bound by sway's own configuration", sway.host_errors())
        sway.press("ctrl+shift+j")
        wait_for(lambda: "post 1001" in sway.host_output(), "J to work again")
        sway.press("ctrl+shift+k")
        sway.settle(alpha)
        self.assertEqual(sway.host_output().count("post 1001"), 1)
        self.assertNotIn(b"\x0b", alpha.received(), "K is the user's no-op")


if __name__ == "__main__":
    unittest.main()
