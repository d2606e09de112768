"""A key bound to a session slot switches to the window whose title matches the slot's
name: anywhere in the title, or the whole title in exact mode."""

import unittest

import harness

# (slot name, exact, title of the window that must become active)
CASES = [
    ("EDIT", False, "my editor"),       # substring, case ignored
    ("notes", True, "NOTES"),           # exact: equal in any case
    ("Notes", True, "notes"),           # exact skips "Notes draft", listed first
]


class SwitchByTitle(unittest.TestCase):
    def test_switch_by_substring_and_exact_title(self):
        for name, exact, target in CASES:
            with self.subTest(name=name, exact=exact):
                x = harness.Session(self)
                x.profile("--bind", "1e:cs=slot0", "--session", "0=" + name, "--loop", "0",
                          *(["--exact", "0"] if exact else []))
                titles = dict.fromkeys(["Notes draft", "my editor", target, "other"])
                windows = {t: x.window(t) for t in titles}
                x.start_host()
                x.activate(windows["other"])
                x.press("ctrl+shift+a")
                x.wait_active(windows[target])
                x.settle(windows[target])
                self.assertEqual(windows["other"].pressed("a"), [], "the hot key was consumed")
                x.close()

    def test_a_window_past_the_256th_is_found(self):
        # The 301st of 302 windows, listed in the order they were opened.
        x = harness.Session(self)
        x.profile("--bind", "1e:cs=slot0", "--session", "0=LATE TARGET")
        first = x.windows("Filler", count=300)[0]
        target = x.window("Late target")
        x.window("Last")
        x.start_host()
        x.activate(first)
        x.press("ctrl+shift+a")
        x.wait_active(target)
        x.settle(target)
        self.assertEqual(first.pressed("a"), [], "the hot key was consumed")

    def test_hostile_titles_are_listed_and_matched(self):
        # A 1,000-byte title of invalid UTF-8 and control characters, and a Latin-1 WM_NAME.
        x = harness.Session(self)
        x.profile("--bind", "1e:cs=slot0", "--session", "0=HOSTILE",
                  "--bind", "30:cs=slot1", "--session", "1=CAF\u00e9")
        plain = x.window("plain")
        hostile = x.window("hostile", "--hostile")
        latin = x.window("caf\xe9", "--wm-name-only")
        x.start_host()
        x.activate(plain)
        x.press("ctrl+shift+a")
        x.wait_active(hostile)
        x.press("ctrl+shift+b")
        x.wait_active(latin)


if __name__ == "__main__":
    unittest.main()
