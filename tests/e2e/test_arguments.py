"""Typed arguments on the built binary: which ones print a sheet, which give the usage text, and
which end with a failure report."""

import unittest

import harness
from harness import USAGE, report

SHEET_BYTES = 3363

PRINTS = "sheet"
USAGE_TEXT = "usage"

# (arguments as typed, outcome): a sheet, the usage text, or (message, location) of the report.
ROWS = [
    (["1"], PRINTS),
    (["5"], PRINTS),
    (["3"], PRINTS),
    (["  3"], PRINTS),
    (["3  "], PRINTS),
    (["\t2"], PRINTS),
    (["3x"], PRINTS),
    (["3,5"], PRINTS),
    (["+5"], PRINTS),
    ([".5e1"], PRINTS),
    (["2d0"], PRINTS),
    (["1e"], PRINTS),
    (["&h3"], PRINTS),
    (["&o4"], PRINTS),
    (["3%"], PRINTS),
    (["4&"], PRINTS),
    (["2.5"], PRINTS),
    (["4.5"], PRINTS),
    # Valid only after the rounding to single precision.
    (["0.99999999"], PRINTS),
    (["5.0000001"], PRINTS),
    (["4.9999999"], PRINTS),  # the single nearest is 5
    (["4.5000001"], PRINTS),  # the single nearest is 4.5
    ([], USAGE_TEXT),
    ([""], USAGE_TEXT),
    (["0"], USAGE_TEXT),
    (["6"], USAGE_TEXT),
    (["-1"], USAGE_TEXT),
    (["- 3"], USAGE_TEXT),
    (["5.5"], USAGE_TEXT),
    (["five"], USAGE_TEXT),
    (["1", "2"], USAGE_TEXT),  # the tail "1 2" is 12
    (["1 2"], USAGE_TEXT),
    (["&hffff"], USAGE_TEXT),  # -1
    (["&H"], USAGE_TEXT),
    (["&H100000001"], USAGE_TEXT),  # digits beyond 32 bits: 0, not the wrapped 1
    (["1E-310"], USAGE_TEXT),  # a subnormal double is 0 as a single
    # Above 4.5 and below 5 there is no operator: not a drill.
    (["4.7"], USAGE_TEXT),
    (["4.9"], USAGE_TEXT),
    (["4.500001"], USAGE_TEXT),
    # Failures while converting (step 0048) and while storing as a single (step 005A).
    (["3.5%"], ("Type mismatch", "0C1D:0048")),
    (["%"], ("Type mismatch", "0C1D:0048")),
    (["1E999%"], ("Type mismatch", "0C1D:0048")),
    (["&HFFFFFFFF&"], ("Type mismatch", "0C1D:0048")),
    (["1E999"], ("Overflow", "0C1D:0048")),
    (["1.79769313486231581E308"], ("Overflow", "0C1D:0048")),
    (["1E39"], ("Overflow", "0C1D:005A")),
    (["-1E39"], ("Overflow", "0C1D:005A")),
    (["1.79769313486231580E308"], ("Overflow", "0C1D:005A")),
    # The tail holds 126 bytes: a suffix within them counts, one beyond them is never seen.
    (["3.5" + " " * 100 + "%"], ("Type mismatch", "0C1D:0048")),
    (["3.5" + " " * 200 + "%"], PRINTS),
    (["3.5", " " * 120, "%"], ("Type mismatch", "0C1D:0048")),  # "%" is byte 126
    (["3.5", " " * 121, "%"], PRINTS),  # "%" would be byte 127
]


class TypedArguments(unittest.TestCase):
    def test_each_argument_prints_a_sheet_writes_the_usage_text_or_reports_its_failure(self):
        for args, outcome in ROWS:
            with self.subTest(args=args):
                run = harness.run(args)
                self.assertEqual(run.stderr, b"")
                if outcome == PRINTS:
                    self.assertEqual(run.status, harness.EXIT_PRINTED)
                    self.assertEqual(run.stdout, b"")
                    self.assertIsNotNone(run.printed)
                    self.assertEqual(len(run.printed), SHEET_BYTES)
                elif outcome == USAGE_TEXT:
                    self.assertEqual(run.status, harness.EXIT_USAGE)
                    self.assertEqual(run.stdout, USAGE)
                    self.assertIsNone(run.printed)
                else:
                    message, location = outcome
                    self.assertEqual(run.status, harness.EXIT_ERROR)
                    self.assertEqual(run.stdout, report(message, location))
                    self.assertIsNone(run.printed)

    def test_the_kind_selects_the_operation_of_every_problem(self):
        for typed, operator in (("1", b" + "), ("2.5", b" - "), ("0.99999999", b" + "),
                                ("&h3", b" * "), ("4.5", b" / ")):
            with self.subTest(typed=typed):
                run = harness.run([typed])
                self.assertEqual(run.status, harness.EXIT_PRINTED)
                worksheet = run.printed.split(b"\x0c")[0]
                self.assertEqual(worksheet.count(b"= _______"), 60)
                self.assertEqual(worksheet.count(operator), 60)

    def test_five_and_values_that_round_to_five_give_a_mixed_drill(self):
        # 60 problems of one operation in a mixed drill would happen about once in 4^59 runs.
        for typed in ("5", "5.0000001", "4.9999999"):
            with self.subTest(typed=typed):
                run = harness.run([typed])
                self.assertEqual(run.status, harness.EXIT_PRINTED)
                worksheet = run.printed.split(b"\x0c")[0]
                used = [op for op in (b" + ", b" - ", b" * ", b" / ") if op in worksheet]
                self.assertGreater(len(used), 1)
                self.assertEqual(sum(worksheet.count(op) for op in used), 60)

if __name__ == "__main__":
    unittest.main()
