"""Hostile input end to end: whatever the command line, the environment or standard output, the
program writes the usage text, a report or a sheet, and never crashes or hangs."""

import os
import subprocess
import unittest

import harness
from harness import USAGE, report

SHEET = "sheet"


class HostileArguments(unittest.TestCase):
    def test_each_input_has_its_outcome(self):
        overflow = report("Overflow", "0C1D:005A")
        cases = [
            # (what, arguments, outcome: USAGE, SHEET or the exact report)
            ("5,000 digits: the tail keeps 126 of them, too large for a single",
             ["1" * 5000], overflow),
            ("a valid kind followed by 5,000 blanks", ["3" + " " * 5000], SHEET),
            ("1,000 arguments of 1: blanks inside a number are ignored", ["1"] * 1000, overflow),
            ("only blanks", [" " * 3000], USAGE),
            ("bytes 0x80 to 0xFF", [bytes(range(0x80, 0x100)).decode("latin-1")], USAGE),
            ("control bytes", ["\x01\x02\x1b[2J\x7f"], USAGE),
            ("a tab before the kind", ["\t2"], SHEET),
            ("a kind followed by bytes above 0x7F", ["4\xff\xfe"], SHEET),
            ("a line feed inside a number", ["1\n2"], USAGE),  # reads as 12
            ("an exponent far beyond range", ["9E99999999999"], report("Overflow", "0C1D:0048")),
            ("a tiny exponent", ["9E-99999999999"], USAGE),
            ("a long run of zeros then 2", ["0" * 120 + "2"], SHEET),
            ("a hexadecimal number too long for 32 bits", ["&H" + "F" * 100], USAGE),
        ]
        for what, args, outcome in cases:
            with self.subTest(what):
                env = harness.base_environment()
                run = harness.run([a.encode("latin-1") if isinstance(a, str) else a for a in args],
                                  env=env, clock="10:00:00.00")
                if outcome is SHEET:
                    self.assertEqual(run.status, harness.EXIT_PRINTED, run.stdout)
                    self.assertEqual(len(run.printed), 3363)
                    self.assertEqual(run.stdout, b"")
                elif outcome is USAGE:
                    self.assertEqual((run.status, run.stdout), (harness.EXIT_USAGE, USAGE))
                    self.assertIsNone(run.printed)
                else:
                    self.assertEqual((run.status, run.stdout), (harness.EXIT_ERROR, outcome))
                    self.assertIsNone(run.printed)
                self.assertEqual(run.stderr, b"")


class HostileEnvironment(unittest.TestCase):
    def test_a_huge_no87_is_written_whole_before_the_usage_text(self):
        value = "N" * 100_000
        run = harness.run([], env=harness.base_environment(NO87=value))
        self.assertEqual(run.stdout, value.encode() + b"\r\n" + USAGE)
        self.assertEqual(run.status, harness.EXIT_USAGE)

    def test_a_closed_standard_output_does_not_let_the_printer_take_its_place(self):
        # With descriptor 1 closed, a printer opened later could get number 1 and receive the
        # report; the program reopens it on /dev/null first.
        env = harness.base_environment(DRILLPAD_PRINTER="/dev/no-such-printer")
        done = subprocess.run([harness.BINARY, "2"], env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False,
                              preexec_fn=lambda: os.close(1))
        self.assertEqual(done.returncode, harness.EXIT_ERROR)
        self.assertEqual(done.stderr, b"")

    def test_a_closed_standard_output_with_a_file_printer_prints_the_whole_sheet(self):
        run_dir = self._tmp()
        sheet = os.path.join(run_dir, "sheet.prn")
        env = harness.base_environment(DRILLPAD_PRINTER="file:" + sheet)
        done = subprocess.run([harness.BINARY, "1"], env=env, stdin=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, check=False, preexec_fn=lambda: os.close(1))
        self.assertEqual(done.returncode, harness.EXIT_PRINTED)
        with open(sheet, "rb") as f:
            self.assertEqual(len(f.read()), 3363)

    def _tmp(self):
        import tempfile
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        return directory.name


if __name__ == "__main__":
    unittest.main()
