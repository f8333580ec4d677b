"""A real character device as the printer: the slave of a pseudo-terminal, read from the master.

A terminal's output processing turns every LF into CR LF by default, so the exact sheet arrives
only if the program switches the terminal to raw output; it must give the settings back after.
"""

import os
import pty
import select
import signal
import subprocess
import termios
import time
import unittest

import harness

CLOCK = "12:00:00.00"
SHEET_SIZE = 3363


class TerminalPrinter(unittest.TestCase):
    def setUp(self):
        self.master, self.slave = pty.openpty()
        self.addCleanup(os.close, self.master)
        self.addCleanup(os.close, self.slave)
        self.received = b""
        reference = harness.run(["3"], clock=CLOCK)
        self.assertEqual(len(reference.printed), SHEET_SIZE)
        self.sheet = reference.printed

    def start(self) -> subprocess.Popen:
        env = harness.base_environment(DRILLPAD_PRINTER=os.ttyname(self.slave),
                                       **harness.clock_environment(CLOCK))
        process = subprocess.Popen([harness.BINARY, "3"], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   start_new_session=True)
        self.addCleanup(self.stop, process)
        return process

    @staticmethod
    def stop(process):
        if process.poll() is None:
            process.kill()
        process.communicate()

    def stop_output(self):
        # The terminal's own flow control, as XOFF sets it; tcflow does so before it returns,
        # where an XOFF typed on the master takes effect only when the input is processed.
        termios.tcflow(self.slave, termios.TCOOFF)

    def start_output(self):
        termios.tcflow(self.slave, termios.TCOON)

    def read_for(self, seconds: float):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], 0.02)
            if ready:
                self.received += os.read(self.master, 4096)

    def read_until_exit(self, process, timeout=30.0) -> int:
        deadline = time.monotonic() + timeout
        while process.poll() is None and time.monotonic() < deadline:
            self.read_for(0.05)
        self.read_for(0.2)  # what is still on its way
        return process.wait(timeout=1)

    def test_the_exact_sheet_arrives_and_the_terminal_settings_are_given_back(self):
        before = termios.tcgetattr(self.slave)
        self.assertTrue(before[1] & termios.OPOST and before[1] & termios.ONLCR)
        process = self.start()
        status = self.read_until_exit(process)
        self.assertEqual(status, harness.EXIT_PRINTED)
        self.assertEqual(process.stdout.read(), b"")
        self.assertNotIn(b"\r\r\n", self.received)
        self.assertEqual(self.received, self.sheet)
        self.assertEqual(termios.tcgetattr(self.slave), before)

    def test_a_printer_held_by_flow_control_is_waited_for(self):
        self.stop_output()
        process = self.start()
        self.read_for(0.5)
        self.assertIsNone(process.poll(), "the program must wait while output is stopped")
        self.assertEqual(self.received, b"")
        self.start_output()
        self.assertEqual(self.read_until_exit(process), harness.EXIT_PRINTED)
        self.assertEqual(self.received, self.sheet)

    def test_an_interrupt_while_waiting_gives_the_terminal_settings_back(self):
        before = termios.tcgetattr(self.slave)
        self.stop_output()
        process = self.start()
        self.read_for(0.5)
        self.assertIsNone(process.poll())
        process.send_signal(signal.SIGINT)
        self.assertEqual(process.wait(timeout=10), -signal.SIGINT)
        self.assertEqual(process.stdout.read(), b"")
        self.assertEqual(termios.tcgetattr(self.slave), before)
        self.start_output()
        self.read_for(0.2)
        self.assertEqual(self.received, b"", "nothing was handed over while output was stopped")


if __name__ == "__main__":
    unittest.main()
