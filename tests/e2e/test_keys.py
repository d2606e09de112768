"""Keys as the X server reports them: right Ctrl bound on its own, Num Lock on, and a key
another program already holds."""

import unittest

import harness
import resident_session

CTRL, NUMLOCK = 0x4, 0x10


class Keys(unittest.TestCase):
    def test_right_ctrl_alone_is_a_hot_key(self):
        x = harness.Session(self)
        x.profile("--bind", "5b:c=slot0", "--session", "0=TARGET", "--loop", "0")
        target, other = x.window("target"), x.window("other")
        x.start_host()
        x.activate(other)
        x.press("Control_R")
        x.wait_active(target)

    def test_a_key_pressed_while_right_ctrl_is_held_reaches_the_window(self):
        # Right Ctrl is consumed as a hot key, but Ctrl+C typed with it still arrives.
        x = harness.Session(self)
        x.profile("--bind", "5b:c=slot0", "--session", "0=TARGET", "--loop", "0")
        target = x.window("target")
        x.start_host()
        x.activate(target)
        x.press("Control_R+c")
        presses = harness.wait_for(lambda: target.pressed("c"), "Ctrl+C to reach the window")
        self.assertEqual(presses[0][1] & CTRL, CTRL)

    def test_a_held_hot_key_repeats_as_key_downs_and_none_leaks(self):
        x = harness.Session(self)
        x.profile("--bind", "1e:cs=HOTVIEW")  # each key-down posts UM_SHOWMAIN (0x1001)
        editor = x.window("editor")
        x.start_host()
        x.activate(editor)
        x.xdotool("keydown", "ctrl+shift+a")
        harness.wait_for(lambda: x.host_output().count("post 1001") >= 3,
                         "auto-repeated key-downs to reach the hook")
        # The key goes up before its modifiers: a repeat that came after Ctrl and Shift were
        # released would be a plain A, which rightly reaches the window.
        x.xdotool("keyup", "a")
        x.xdotool("keyup", "ctrl+shift")
        x.settle(editor)
        self.assertEqual(editor.pressed("a"), [], "every repeat was consumed")
        releases = [line for line in editor.lines() if line.startswith("release 38 ")]
        self.assertLessEqual(len(releases), 1, "a repeat came as a release and a press")

    def test_hot_keys_work_with_num_lock_on(self):
        x = harness.Session(self)
        x.profile("--bind", "1e:cs=slot0", "--session", "0=TARGET", "--loop", "0")
        target, other = x.window("target"), x.window("other")
        x.start_host()
        x.activate(other)
        x.press("Num_Lock")
        x.settle(other)
        self.assertEqual(other.pressed("x")[-1][1] & NUMLOCK, NUMLOCK, "Num Lock is on")
        x.press("ctrl+shift+a")
        x.wait_active(target)

    def test_a_key_another_program_holds_is_reported_once_and_the_rest_work(self):
        x = harness.Session(self)
        x.profile("--bind", "1e:cs=slot0", "--bind", "30:cs=slot0", "--session", "0=TARGET")
        holder = x.window("holder", "--grab", "%d:5" % harness.KEYCODE["a"])  # Ctrl+Shift+A
        self.assertIn("grabbed", holder.lines())
        target = x.window("target")
        x.start_host()
        x.activate(holder)
        x.press("ctrl+shift+b")
        x.wait_active(target)
        x.reload_host()  # a re-sync must not report it again
        reports = [line for line in x.host_errors().splitlines() if "already taken" in line]
        self.assertEqual(len(reports), 1, x.host_errors())
        self.assertIn("quarvel: the key Ctrl+Shift+A is already taken by another program", reports[0])

    def test_quarvel_names_a_taken_key_as_the_test_host_does(self):
        x = resident_session.ResidentSession(self)
        x.profile("--bind", "1e:cs=slot0", "--session", "0=TARGET")
        x.window("holder", "--grab", "%d:5" % harness.KEYCODE["a"])
        x.start_quarvel("h")
        harness.wait_for(lambda: "already taken" in x.quarvel_errors(), "the report")
        self.assertIn("quarvel: the key Ctrl+Shift+A is already taken by another program",
                      x.quarvel_errors())

if __name__ == "__main__":
    unittest.main()
