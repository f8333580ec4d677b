"""The complete run: the exact sheet on the printer, at fixed clock times, for every kind."""

import re
import unittest

import harness
import reference_sheet

CELL = 26
ROW = 3 * CELL + 6  # three cells and three CR LF
PASS = 20 * ROW
WORKSHEET_CELL = re.compile(rb"^([ \d]{3}) ([-+*/ ]) ([ \d]{2}) = _______        $")
ANSWER_CELL = re.compile(rb"^([ \d]{3}) ([-+*/ ]) ([ \d]{2}) = ([ \d]{3})            $")


def cells(block: bytes):
    """The 60 cells of one pass, checking the row structure on the way."""
    assert len(block) == PASS, len(block)
    found = []
    for r in range(20):
        row = block[r * ROW:(r + 1) * ROW]
        assert row.endswith(b"\r\n\r\n\r\n"), row
        found += [row[i * CELL:(i + 1) * CELL] for i in range(3)]
    return found


def check_sheet(test: unittest.TestCase, sheet: bytes, operators: bytes):
    """Structure of a valid sheet: the passes, the cells, the operators and every answer."""
    test.assertEqual(len(sheet), 3363)
    test.assertEqual(sheet.count(b"\x0c"), 1)
    test.assertEqual(sheet[PASS:PASS + 3], b"\x0c\r\n")
    worksheet = cells(sheet[:PASS])
    key = cells(sheet[PASS + 3:])
    for ask, ans in zip(worksheet, key):
        a = WORKSHEET_CELL.match(ask)
        b = ANSWER_CELL.match(ans)
        test.assertTrue(a and b, (ask, ans))
        test.assertEqual(a.groups(), b.groups()[:3])
        left, op, right, result = int(b[1]), b[2], int(b[3]), int(b[4])
        test.assertIn(op, operators)
        test.assertTrue(1 <= right <= 12)
        if op == b"-":
            test.assertGreaterEqual(left, right)
        if op == b"/":
            test.assertEqual(left % right, 0)
            test.assertTrue(1 <= left // right <= 12)
        else:
            test.assertTrue(1 <= left <= 12)
        expected = {b"+": left + right, b"-": left - right, b"*": left * right,
                    b"/": left // (right or 1)}[op]
        test.assertEqual(result, expected, ans)


class ExactSheets(unittest.TestCase):
    def test_runs_at_fixed_clock_times_print_the_expected_bytes(self):
        for name, typed, _, clock in reference_sheet.FIXTURES:
            with self.subTest(fixture=name):
                run = harness.run([typed], clock=clock)
                self.assertEqual(run.status, harness.EXIT_PRINTED, run.stdout)
                self.assertEqual(run.stdout, b"")
                self.assertEqual(run.printed, harness.read_fixture(name))

    def test_the_noon_subtraction_run_starts_with_the_documented_rows(self):
        run = harness.run(["2"], clock="12:00:00.00")
        self.assertEqual(run.printed[:78], b"  1 -  1 = _______         11 -  8 = _______  "
                                           b"       10 -  7 = _______        ")
        self.assertEqual(run.printed[PASS + 3:PASS + 3 + 78],
                         b"  1 -  1 =   0             11 -  8 =   3             10 -  7 =   3  "
                         b"          ")

    def test_every_fixture_has_the_structure_of_a_sheet(self):
        operators = {"1": b"+", "2": b"-", "3": b"*", "4": b"/", "5": b"+-*/", "0.99999999": b"+",
                     "4.5": b"/", "2.5": b"-", "&H3": b"*"}
        for name, typed, _, _ in reference_sheet.FIXTURES:
            with self.subTest(fixture=name):
                check_sheet(self, harness.read_fixture(name), operators[typed])


class SheetStructure(unittest.TestCase):
    def test_many_clock_times_give_well_formed_sheets_of_their_kind(self):
        operators = {1: b"+", 2: b"-", 3: b"*", 4: b"/", 5: b"+-*/"}
        for i in range(150):
            total = (i * 5_760_007) % 8_640_000  # spread over the day, hundredths included
            h, rest = divmod(total, 360_000)
            m, rest = divmod(rest, 6_000)
            s, c = divmod(rest, 100)
            kind = 1 + i % 5
            clock = f"{h:02d}:{m:02d}:{s:02d}.{c:02d}"
            with self.subTest(clock=clock, kind=kind):
                run = harness.run([str(kind)], clock=clock)
                self.assertEqual(run.status, harness.EXIT_PRINTED)
                check_sheet(self, run.printed, operators[kind])
                expected = reference_sheet.sheet(kind, reference_sheet.seed_for_clock(h, m, s, c))
                self.assertEqual(run.printed, expected)


if __name__ == "__main__":
    unittest.main()
