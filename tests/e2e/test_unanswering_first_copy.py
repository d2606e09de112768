"""Second copies while the first one is stopped (SIGSTOP): its queue fills up and it
answers nobody, yet every later start ends by itself within its limit with 0, and an end
signal ends one at once, whatever step it is in."""

import glob
import os
import signal
import socket
import subprocess
import time
import unittest

from resident_session import QUARVEL, ResidentSession

COPIES = 20
LIMIT = 10  # seconds; a copy waits at most about 2 s for the first one


def fill_queue(path):
    """Connects to `path` until its listener's queue refuses more; the open connections."""
    held = []
    while len(held) < 4096:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.setblocking(False)
        try:
            s.connect(path)
        except OSError:
            s.close()
            break
        held.append(s)
    return held


class UnansweringFirstCopy(unittest.TestCase):
    def test_second_copies_end_while_the_first_is_stopped(self):
        x = ResidentSession(self)
        x.start_quarvel("d", "h")
        x.quarvel.send_signal(signal.SIGSTOP)
        sockets = glob.glob(os.path.join(x.tmp, ".cache", "quarvel", "run-*", "*.sock"))
        self.assertEqual(len(sockets), 1)
        held = fill_queue(sockets[0])
        self.assertTrue(held)
        self.addCleanup(lambda: [s.close() for s in held])
        copies, interrupted = [], None
        try:
            copies = [subprocess.Popen([QUARVEL], env=x.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.PIPE) for _ in range(COPIES)]
            interrupted = subprocess.Popen([QUARVEL], env=x.env, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
            time.sleep(0.5)
            signalled = time.monotonic()
            interrupted.send_signal(signal.SIGTERM)
            try:
                interrupted.wait(timeout=LIMIT)
            finally:
                if interrupted.poll() is None:
                    interrupted.kill()
            self.assertLess(time.monotonic() - signalled, 1.5, "SIGTERM ended the waiting copy")
            codes, messages = [], []
            for copy in copies:
                try:
                    _, err = copy.communicate(timeout=LIMIT)
                    codes.append(copy.returncode)
                    messages.append(err.decode(errors="replace"))
                except subprocess.TimeoutExpired:
                    copy.kill()
                    copy.wait()
                    codes.append("still waiting")
            self.assertEqual(codes, [0] * COPIES)
            self.assertTrue(any("did not answer" in m for m in messages),
                            "the copies beyond the full queue say why they end")
        finally:
            for copy in copies + ([interrupted] if interrupted else []):
                if copy.poll() is None:
                    copy.kill()
                    copy.wait()
            x.quarvel.send_signal(signal.SIGCONT)
        self.assertIsNone(x.quarvel.poll(), "the first copy runs on")


if __name__ == "__main__":
    unittest.main()
