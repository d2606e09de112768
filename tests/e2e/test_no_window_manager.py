"""With no window manager at all, the windows are found among the root's children (titles
from _NET_WM_NAME, else WM_NAME): a switch raises its window and gives it the focus, and
the key is consumed; a window that refuses the focus is raised, and a cycle goes on past
it."""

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

    def test_a_cycle_raises_a_window_that_refuses_the_focus_and_goes_on_past_it(self):
        x = harness.Session(self, window_manager=None)
        x.profile("--bind", "1e:cs=slot0", "--session", "0=term", "--loop", "1")
        term1 = x.window("Term 1")
        term2 = x.window("Term 2", "--no-input")
        term3 = x.window("Term 3")
        x.start_host()
        x.activate(term1)
        x.press("ctrl+shift+a")
        harness.wait_for(lambda: x.top_of([term1, term2, term3]) == term2,
                         "the focus-refusing window to come to the front")
        self.assertEqual(x.active(), term1.id, "the focus stays where it was")
        x.press("ctrl+shift+a")
        x.wait_active(term3)
        self.assertEqual(x.top_of([term1, term2, term3]), term3)


if __name__ == "__main__":
    unittest.main()
