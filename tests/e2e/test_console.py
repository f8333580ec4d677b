"""The usage text, the NO87 note, exit statuses and the failure report, on the built binary."""

import os
import subprocess
import tempfile
import termios
import time
import unittest

import harness
from harness import USAGE, report


class UsagePath(unittest.TestCase):
    def test_missing_or_invalid_argument_writes_exactly_the_usage_text(self):
        for args in ([], ["0"], ["6"], ["-1"], ["5.5"], ["five"], [""], ["0.5"]):
            with self.subTest(args=args):
                run = harness.run(args)
                self.assertEqual(run.stdout, USAGE)
                self.assertEqual(run.status, harness.EXIT_USAGE)
                self.assertIsNone(run.printed, "the printer must not be touched")
                self.assertEqual(run.stderr, b"")

    def test_usage_path_never_opens_a_printer_device_even_a_missing_one(self):
        env = harness.base_environment(DRILLPAD_PRINTER="/dev/no-such-printer")
        run = harness.run(["9"], env=env)
        self.assertEqual((run.status, run.stdout), (harness.EXIT_USAGE, USAGE))

    def test_redirected_to_a_file_the_file_holds_the_seven_lines_only(self):
        with tempfile.TemporaryFile() as out:
            status = subprocess.run([harness.BINARY], stdout=out, stdin=subprocess.DEVNULL,
                                    env=harness.base_environment(), check=False).returncode
            out.seek(0)
            self.assertEqual(out.read(), USAGE)
        self.assertEqual(status, harness.EXIT_USAGE)

    def test_a_closed_pipe_on_standard_output_does_not_kill_the_program(self):
        reader, writer = os.pipe()
        os.close(reader)
        try:
            done = subprocess.run([harness.BINARY], stdout=writer, stdin=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, env=harness.base_environment(),
                                  check=False)
        finally:
            os.close(writer)
        self.assertEqual(done.returncode, harness.EXIT_USAGE)
        self.assertEqual(done.stderr, b"")

    def test_a_full_standard_output_is_ignored(self):
        with open("/dev/full", "wb") as full:
            done = subprocess.run([harness.BINARY], stdout=full, stdin=subprocess.DEVNULL,
                                  env=harness.base_environment(), check=False)
        self.assertEqual(done.returncode, harness.EXIT_USAGE)


class No87(unittest.TestCase):
    def test_value_is_written_first_when_not_blank(self):
        cases = [
            ({}, b""),
            ({"NO87": ""}, b""),
            ({"NO87": "   "}, b""),
            ({"NO87": "Using software floating point"}, b"Using software floating point\r\n"),
            ({"NO87": "  spaced"}, b"spaced\r\n"),
        ]
        for extra, first in cases:
            with self.subTest(extra=extra):
                run = harness.run([], env=harness.base_environment(**extra))
                self.assertEqual(run.stdout, first + USAGE)
                self.assertEqual(run.status, harness.EXIT_USAGE)


class FailureReport(unittest.TestCase):
    def test_redirected_report_has_no_prompt(self):
        run = harness.run(["1E39"])
        self.assertEqual(run.stdout, report("Overflow", "0C1D:005A"))
        self.assertEqual(run.status, harness.EXIT_ERROR)
        self.assertIsNone(run.printed)

    def test_the_location_is_the_same_in_every_run(self):
        env = harness.base_environment(DRILLPAD_PRINTER="/dev/no-such-printer")
        first = harness.run(["3"], env=env)
        second = harness.run(["3"], env=env)
        self.assertEqual(first.stdout, report("Device unavailable", "0C1D:00A2"))
        self.assertEqual(first.stdout, second.stdout)
        self.assertEqual(first.status, harness.EXIT_ERROR)

    def test_at_a_terminal_the_report_waits_for_one_key_and_restores_the_terminal(self):
        session = harness.PtySession(["1E39"], harness.base_environment())
        try:
            before = session.initial_settings
            session.read_until(b"Hit any key to return to system")
            # A key typed while the prompt pauses is discarded: the program still waits after it.
            session.send(b"early")
            time.sleep(1.0)
            self.assertIsNone(session.process.poll())
            session.send(b"x")
            status = session.wait()
            after = session.terminal_settings()
        finally:
            session.close()
        expected = report("Overflow", "0C1D:005A") + b"\r\nHit any key to return to system\r\n"
        # The terminal's own output processing turns each "\n" into "\r\n".
        self.assertEqual(session.output.replace(b"\r\r\n", b"\r\n"), expected)
        self.assertEqual(status, harness.EXIT_ERROR)
        self.assertEqual(before, after)
        self.assertTrue(after[3] & termios.ECHO)


if __name__ == "__main__":
    unittest.main()
