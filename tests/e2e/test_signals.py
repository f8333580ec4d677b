"""Interrupts while the program waits for the key or prints: the terminals are given back and the
program ends with the signal's own status."""

import os
import pty
import signal
import subprocess
import termios
import time
import unittest

import harness


class InterruptAtTheKeyPrompt(unittest.TestCase):
    def test_each_interrupt_restores_the_terminal_and_ends_with_the_signal(self):
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=number.name):
                session = harness.PtySession(["1E39"], harness.base_environment())
                try:
                    before = session.initial_settings
                    session.read_until(b"Hit any key to return to system")
                    time.sleep(0.6)  # past the pause: the program now reads the key, echo off
                    during = session.terminal_settings()
                    session.signal(number)
                    status = session.wait()
                    after = session.terminal_settings()
                finally:
                    session.close()
                self.assertFalse(during[3] & termios.ECHO, "echo is off while the key is awaited")
                self.assertEqual(after, before)
                self.assertEqual(status, -number)


class InterruptWhilePrinting(unittest.TestCase):
    def test_a_print_blocked_on_a_terminal_printer_is_interrupted_and_the_printer_restored(self):
        master, slave = pty.openpty()
        try:
            printer = os.ttyname(slave)
            before = termios.tcgetattr(slave)
            termios.tcflow(slave, termios.TCOOFF)  # the printer stops taking bytes
            env = harness.base_environment(DRILLPAD_PRINTER=printer)
            process = subprocess.Popen([harness.BINARY, "3"], env=env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            deadline = time.monotonic() + 10
            while termios.tcgetattr(slave) == before and time.monotonic() < deadline:
                time.sleep(0.05)  # until the program has opened the printer
            self.assertNotEqual(termios.tcgetattr(slave), before, "the printer is in raw mode")
            time.sleep(0.3)
            self.assertIsNone(process.poll(), "the program should be blocked on the printer")
            process.send_signal(signal.SIGINT)
            status = process.wait(timeout=10)
            process.stdout.close()
            process.stderr.close()
            termios.tcflow(slave, termios.TCOON)
            self.assertEqual(status, -signal.SIGINT)
            self.assertEqual(termios.tcgetattr(slave), before)
        finally:
            os.close(master)
            os.close(slave)


if __name__ == "__main__":
    unittest.main()
