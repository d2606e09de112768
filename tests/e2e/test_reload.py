"""A binding changed in the profile is in force once the profile is read again: the key
that lost its binding reaches the focused window, the newly bound one switches."""

import unittest

import harness


class Reload(unittest.TestCase):
    def test_binding_changed_in_the_profile_and_reloaded(self):
        x = harness.Session(self)
        x.profile("--bind", "1e:cs=slot0", "--session", "0=TARGET", "--loop", "0")
        target, editor = x.window("target"), x.window("editor")
        x.start_host()
        x.activate(editor)
        x.press("ctrl+shift+a")
        x.wait_active(target)

        x.profile("--bind", "30:cs=slot0", "--session", "0=TARGET", "--loop", "0")
        x.reload_host()
        x.activate(editor)
        x.press("ctrl+shift+a")
        harness.wait_for(lambda: editor.pressed("a"), "the unbound key to reach the editor")
        self.assertEqual(x.active(), editor.id)
        x.press("ctrl+shift+b")
        x.wait_active(target)


if __name__ == "__main__":
    unittest.main()
