"""An end signal ends quarvel at every step of its start: sent while the notice about a
damaged profile is open (the first start of a profile without definitions), it ends the
program; quarvel goes on to neither the key definition dialog nor its help."""

import os
import signal
import subprocess
import time
import unittest

import harness
from resident_session import ResidentSession, QUARVEL

PROFILE = os.path.join("config", "quarvel", "OS2", "QUARVEL.INI")


class EndSignals(unittest.TestCase):
    def test_an_end_signal_while_the_damaged_profile_notice_is_open(self):
        for name in ("SIGTERM", "SIGINT", "SIGHUP"):
            with self.subTest(signal=name):
                x = ResidentSession(self)
                path = os.path.join(x.tmp, PROFILE)
                os.makedirs(os.path.dirname(path))
                with open(path, "w") as f:
                    f.write("[HotKey]\ndefs = x'0g'\n")
                quarvel, _ = x._spawn([QUARVEL], "quarvel.log")
                box = harness.wait_for(lambda: self.visible(x, quarvel, "^Quarvel$"),
                                       "the notice about the damaged profile")
                quarvel.send_signal(getattr(signal, name))
                deadline = time.monotonic() + harness.TIMEOUT
                while quarvel.poll() is None:
                    self.assertIsNone(self.visible(x, quarvel, "^Key Definitions$"),
                                      "the start went on to the key definitions")
                    self.assertLess(time.monotonic(), deadline, "quarvel did not end")
                    time.sleep(0.05)
                self.assertEqual(quarvel.returncode, 0)
                self.assertIsNotNone(box)
                x.close()

    @staticmethod
    def visible(x, process, pattern):
        found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                str(process.pid), "--name", pattern],
                               env=x.env, capture_output=True, text=True).stdout.split()
        return int(found[0]) if found else None


if __name__ == "__main__":
    unittest.main()
