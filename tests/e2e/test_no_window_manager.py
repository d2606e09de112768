"""With no window manager at all, the windows are found among the root's children (titles
from _NET_WM_NAME, else WM_NAME): a switch raises its window and gives it the focus, and
the key is consumed. (A window that refuses the focus: test_focus_refusing.)"""

import unittest

import harness
from test_desktop import Check


class NoWindowManager(unittest.TestCase):
    def test_switch_entries_are_the_root_s_mapped_children(self):
        x = harness.Session(self, window_manager=None)
        plain = x.window("plain")
        utf8 = x.window("Grüße, 世界")
        latin1 = x.window("Größe", "--wm-name-only")
        entries = Check(x).entries()
        self.assertEqual(sorted(entries), sorted([plain.id, utf8.id, latin1.id]))
        self.assertEqual([entries[w.id][3] for w in (plain, utf8, latin1)],
                         ["plain", "Grüße, 世界", "Größe"])

    def test_a_switch_raises_and_focuses_its_window_and_consumes_the_key(self):
        x = harness.Session(self, window_manager=None)
        x.profile("--bind", "1e:cs=slot0", "--session", "0=TARGET", "--loop", "0")
        target, editor = x.window("target"), x.window("editor")
        x.start_host()
        x.activate(editor)
        x.press("ctrl+shift+a")
        x.wait_active(target)
        self.assertEqual(x.top_of([target, editor]), target)
        x.settle(target)
        self.assertEqual(editor.pressed("a") + target.pressed("a"), [],
                         "the switch consumed the key")


if __name__ == "__main__":
    unittest.main()
