"""Hot keys on sway are physical keys, as on X11: a key name in the profile means the key
at that place on a US keyboard, whatever layout sway gives the keyboard and whatever
layout group is in force. Keys are pressed through a virtual keyboard that carries the
layout's real keymap; each bound key switches to a window of its own, so the focus says
which key's definition ran."""

import unittest

import sway_session

# Physical keys (US names) and the scan codes the profile binds them by; each switches
# to the window of its name.
KEYS = {"y": "15", "z": "2c", "q": "10", "a": "1e", "w": "11", "m": "32", "semicolon": "27"}


class PhysicalKeys(unittest.TestCase):
    def session(self, layout, variant=""):
        config = ["input * xkb_layout " + layout]
        if variant:
            config.append("input * xkb_variant " + variant)
        sway = sway_session.SwaySession(self, config)
        profile = []
        for slot, (name, scan) in enumerate(KEYS.items()):
            profile += ["--bind", scan + ":cs=slot%d" % slot, "--session", "%d=%s" % (slot, name)]
        sway.profile(*profile)
        home = sway.terminal("home")
        for name in KEYS:
            sway.terminal(name)
        sway.keyboard(layout, variant)
        sway.start_host()
        sway.warm_up(home)
        return sway, home

    def test_every_layout_and_group_gives_the_keys_of_their_place(self):
        for layout, variant, group in [("de", "", 0), ("fr", "", 0), ("us", "dvorak", 0),
                                       ("us,de", ",", 1)]:
            with self.subTest(layout=layout, variant=variant, group=group):
                sway, home = self.session(layout, variant)
                for name in KEYS:
                    sway.press("ctrl+shift+" + name, group)
                    sway.wait_focused(name)
                    sway.focus(home)
                sway.close()

    def test_the_right_ctrl_combinations_fire_and_the_left_ctrl_does_not(self):
        sway = sway_session.SwaySession(self)
        sway.profile("--bind", "5b:c=slot0", "--session", "0=alone",
                     "--bind", "5b:ac=slot1", "--session", "1=with-alt",
                     "--bind", "5b:cs=slot2", "--session", "2=with-shift")
        home = sway.terminal("home")
        for title in ("alone", "with-alt", "with-shift"):
            sway.terminal(title)
        sway.start_host()
        sway.warm_up(home)
        keys = sway_session.KEYS
        sway.tap(keys["ctrl"])  # the left Ctrl alone
        sway.tap(keys["ctrl"], [keys["alt"]])
        sway.settle(home)
        self.assertEqual(sway.focused(), "home")
        for modifiers, title in [((), "alone"), ((keys["alt"],), "with-alt"),
                                 ((keys["shift"],), "with-shift")]:
            sway.tap(keys["ctrl_r"], modifiers)
            sway.wait_focused(title)
            sway.focus(home)


if __name__ == "__main__":
    unittest.main()
