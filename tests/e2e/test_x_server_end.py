"""The X server ending under the resident program: it runs its end steps as far as they
make sense, writes nothing it was not asked to, says why it ends and exits with 0."""

import os
import signal
import unittest

from resident_session import ResidentSession


def snapshot(path):
    """The file's bytes and modification time, None when it does not exist."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read(), os.stat(path).st_mtime_ns


def sockets(folder):
    return [name for _, _, names in os.walk(folder) for name in names if name.endswith(".sock")]


class XServerEnd(unittest.TestCase):
    def test_the_end_of_the_x_server_is_a_clean_end(self):
        for with_profile in (False, True):
            with self.subTest(with_profile=with_profile):
                x = ResidentSession(self)
                ini = os.path.join(x.tmp, "config", "quarvel", "OS2", "QUARVEL.INI")
                if with_profile:
                    x.profile("--bind", "1f:cs=SHUTDOWN")
                x.start_quarvel("n")
                before = snapshot(ini)
                channel = os.path.join(x.tmp, ".cache", "quarvel")
                self.assertTrue(sockets(channel), "the single-copy channel is open")
                xvfb = x.processes[0]
                xvfb.send_signal(signal.SIGKILL)
                xvfb.wait()
                self.assertEqual(x.quarvel.wait(timeout=20), 0)
                self.assertIn("connection to the X display is lost", x.quarvel_errors())
                self.assertEqual(snapshot(ini), before, "the profile is left as it was")
                self.assertEqual(sockets(channel), [], "the channel is closed")
                x.close()

if __name__ == "__main__":
    unittest.main()
