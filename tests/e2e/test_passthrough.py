"""A switch key whose program is not running is not consumed: the focused window gets the
key exactly as if nothing had grabbed it."""

import unittest

import harness

CTRL, SHIFT = 0x4, 0x1


class PassThrough(unittest.TestCase):
    def test_switch_to_a_program_that_is_not_running_reaches_the_focused_window(self):
        x = harness.Session(self)
        x.profile("--bind", "1e:cs=slot0", "--session", "0=NOT RUNNING")
        editor = x.window("editor")
        x.start_host()
        x.activate(editor)
        x.press("ctrl+shift+a")
        presses = harness.wait_for(lambda: editor.pressed("a"), "the key to reach the editor")
        self.assertEqual(presses, [(harness.KEYCODE["a"], CTRL | SHIFT, 0)],
                         "one real (not sent) press with the modifiers held")
        self.assertEqual(x.active(), editor.id)


if __name__ == "__main__":
    unittest.main()
