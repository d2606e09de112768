"""LOCKUP and SHUTDOWN run the commands of the platform settings, as argument vectors.
Both point at recorder scripts here: nothing is locked or shut down."""

import os
import stat
import unittest

import harness

# (function, profile option, key)
CASES = [
    ("LOCKUP", "--lock-command", "ctrl+shift+l"),
    ("SHUTDOWN", "--shutdown-command", "ctrl+shift+k"),
]


class Commands(unittest.TestCase):
    def test_lock_and_shutdown_run_their_configured_commands(self):
        for function, option, key in CASES:
            with self.subTest(function=function):
                x = harness.Session(self)
                record = os.path.join(x.tmp, "record")
                recorder = os.path.join(x.tmp, "recorder")
                with open(recorder, "w") as f:
                    f.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" > '%s'\n" % record)
                os.chmod(recorder, stat.S_IRWXU)
                x.profile("--bind", "26:cs=LOCKUP", "--bind", "25:cs=SHUTDOWN",
                          option, recorder, function.lower(), "two words")
                window = x.window("editor")
                x.start_host()
                x.activate(window)
                x.press(key)
                harness.wait_for(lambda: os.path.exists(record), "the recorder to run")
                harness.wait_for(lambda: open(record).read() == function.lower() + "\ntwo words\n",
                                 "the recorder's arguments")
                x.settle(window)
                self.assertEqual(window.pressed(key[-1]) if key[-1] in harness.KEYCODE else [], [])
                x.close()


if __name__ == "__main__":
    unittest.main()
