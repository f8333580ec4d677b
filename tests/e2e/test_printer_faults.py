"""Printer faults on the built binary.

Destinations that cannot be opened are real paths where the machine has them. Faults of a
printer port come from a fake port (interposer/fake_printer_port.c) preloaded into the binary: it
accepts the bytes into a file, fails the write of byte N as a test asks, answers the port-status
request, and logs what the program did to the port.
"""

import functools
import os
import resource
import signal
import subprocess
import tempfile
import unittest
from dataclasses import dataclass

import harness
from harness import report

CLOCK = "12:00:00.00"
FAKE_PORT_LIBRARY = os.environ.get("DRILLPAD_FAKE_PRINTER_PORT", "")
FAKE_PORT = "/dev/drillpad-test-lp0"
SHEET_SIZE = 3363

# The step that writes a given byte of the sheet, as the report names it. A worksheet row is
# 78 bytes of cells and three line ends; the page eject starts at byte 1680.
CELL = "0C1D:00A2"
ROW_BREAK = "0C1D:00C6"
EJECT = "0C1D:00D8"
ANSWER_CELL = "0C1D:00FC"
ANSWER_ROW_BREAK = "0C1D:010E"
END = "0C1D:0120"

# Status lines of a parallel port as the port-status request gives them.
PAPER_OUT = 0x30  # paper-out line high (the printer still selected)
OFF_LINE = 0x08  # select line low
ERROR_LINE = 0x10  # selected, error line active (low)
ALL_CLEAR = 0xD8  # not busy, selected, no paper out, no error


@functools.lru_cache(maxsize=None)
def reference_sheet() -> bytes:
    """The sheet a run at CLOCK prints, taken from a print to a file."""
    run = harness.run(["3"], clock=CLOCK)
    assert run.status == harness.EXIT_PRINTED and len(run.printed) == SHEET_SIZE, run
    return run.printed


@dataclass
class PortRun:
    status: int
    stdout: bytes
    delivered: bytes  # every byte the port accepted
    log: list  # the port's events, in order


def run_on_fake_port(destination=FAKE_PORT, **settings) -> PortRun:
    """Runs `drillpad 3` at CLOCK printing to `destination`, where the path FAKE_PORT is the fake
    port; `settings` become its FAKE_LP_* variables (fail_at=5 sets FAKE_LP_FAIL_AT=5)."""
    with tempfile.TemporaryDirectory() as scratch:
        output = os.path.join(scratch, "port.out")
        log = os.path.join(scratch, "port.log")
        env = harness.base_environment(DRILLPAD_PRINTER=destination,
                                       **harness.clock_environment(CLOCK))
        env["LD_PRELOAD"] = FAKE_PORT_LIBRARY + " " + env["LD_PRELOAD"]
        env.update(FAKE_LP_PATH=FAKE_PORT, FAKE_LP_OUTPUT=output, FAKE_LP_LOG=log)
        env.update({"FAKE_LP_" + name.upper(): str(value) for name, value in settings.items()})
        run = harness.run(["3"], env=env, printer_file=False)
        delivered = b""
        if os.path.exists(output):
            with open(output, "rb") as f:
                delivered = f.read()
        lines = []
        if os.path.exists(log):
            with open(log, encoding="ascii") as f:
                lines = f.read().splitlines()
        return PortRun(run.status, run.stdout, delivered, lines)


def closed_after(writes: int, accepted: int, waited_ms: int = 0) -> str:
    return f"close writes={writes} bytes={accepted} waited={waited_ms}ms"


@unittest.skipUnless(FAKE_PORT_LIBRARY, "DRILLPAD_FAKE_PRINTER_PORT names no fake port library")
class FakePortSheet(unittest.TestCase):
    def test_the_port_gets_the_sheet_a_byte_a_write_and_is_told_to_report_faults(self):
        run = run_on_fake_port()
        self.assertEqual((run.status, run.stdout), (harness.EXIT_PRINTED, b""))
        self.assertEqual(run.delivered, reference_sheet())
        self.assertEqual(run.log, ["open", "LPABORT 1", "LPABORT 0",
                                   closed_after(SHEET_SIZE, SHEET_SIZE)])


class OpenFailures(unittest.TestCase):
    def test_a_path_that_is_no_character_device_is_device_unavailable_and_left_alone(self):
        with tempfile.TemporaryDirectory() as scratch:
            regular = os.path.join(scratch, "notes.txt")
            with open(regular, "wb") as f:
                f.write(b"keep me")
            fifo = os.path.join(scratch, "pipe")
            os.mkfifo(fifo)
            for path in ("/nonexistent-dir/lp0", scratch, regular, fifo):
                with self.subTest(path=path):
                    env = harness.base_environment(DRILLPAD_PRINTER=path)
                    run = harness.run(["3"], env=env, printer_file=False)
                    self.assertEqual(run.stdout, report("Device unavailable", CELL))
                    self.assertEqual(run.status, harness.EXIT_ERROR)
            with open(regular, "rb") as f:
                self.assertEqual(f.read(), b"keep me")
            self.assertFalse(os.path.exists("/nonexistent-dir"))

    def test_print_to_file_where_no_file_can_be_made_is_device_unavailable(self):
        with tempfile.TemporaryDirectory() as scratch:
            for path in (os.path.join(scratch, "missing", "sheet.prn"), scratch):
                with self.subTest(path=path):
                    env = harness.base_environment(DRILLPAD_PRINTER="file:" + path)
                    run = harness.run(["3"], env=env, printer_file=False)
                    self.assertEqual(run.stdout, report("Device unavailable", CELL))
                    self.assertEqual(run.status, harness.EXIT_ERROR)
            self.assertFalse(os.path.exists(os.path.join(scratch, "missing")))

    @unittest.skipUnless(FAKE_PORT_LIBRARY, "no fake port library")
    def test_open_errors_map_to_their_report_and_nothing_is_written(self):
        cases = [
            (FAKE_PORT, "EACCES", "Permission denied"),
            (FAKE_PORT, "EPERM", "Permission denied"),
            (FAKE_PORT, "EROFS", "Permission denied"),
            (FAKE_PORT, "EBUSY", "Permission denied"),  # held by another program
            (FAKE_PORT, "ENOENT", "Device unavailable"),
            (FAKE_PORT, "ENXIO", "Device unavailable"),
            (FAKE_PORT, "ENODEV", "Device unavailable"),
            ("file:" + FAKE_PORT, "EACCES", "Permission denied"),
            ("file:" + FAKE_PORT, "EROFS", "Permission denied"),
            ("file:" + FAKE_PORT, "ENOSPC", "Device I/O error"),  # a full disk
            ("file:" + FAKE_PORT, "ENOENT", "Device unavailable"),
        ]
        for destination, error, message in cases:
            with self.subTest(destination=destination, error=error):
                run = run_on_fake_port(destination, open_error=error)
                self.assertEqual(run.stdout, report(message, CELL))
                self.assertEqual(run.status, harness.EXIT_ERROR)
                self.assertEqual(run.delivered, b"")
                self.assertEqual(run.log, [f"open fails {error}"])

    @unittest.skipUnless(FAKE_PORT_LIBRARY, "no fake port library")
    def test_an_interrupted_open_is_made_again(self):
        run = run_on_fake_port(open_error="EINTR", times=1)
        self.assertEqual((run.status, run.stdout), (harness.EXIT_PRINTED, b""))
        self.assertEqual(run.delivered, reference_sheet())
        self.assertEqual(run.log[:2], ["open fails EINTR", "open"])


class WriteFaults(unittest.TestCase):
    @unittest.skipUnless(FAKE_PORT_LIBRARY, "no fake port library")
    def test_a_fault_at_byte_n_is_reported_after_exactly_the_first_n_bytes(self):
        cases = [
            # error, port status, byte, message, step
            ("ENOSPC", None, 0, "Out of paper", CELL),
            ("EIO", PAPER_OUT, 100, "Out of paper", CELL),
            ("EIO", OFF_LINE, 78, "Device timeout", ROW_BREAK),
            ("EIO", ERROR_LINE, 1680, "Device fault", EJECT),  # the form feed
            ("EIO", ALL_CLEAR, 1683, "Device I/O error", ANSWER_CELL),
            ("EIO", None, SHEET_SIZE - 1, "Device I/O error", ANSWER_ROW_BREAK),  # no status
            ("ENODEV", None, 200, "Device unavailable", CELL),
            ("ENXIO", None, 79, "Device unavailable", ROW_BREAK),  # the LF sent after a CR
            ("EPIPE", None, 1681, "Device I/O error", EJECT),
        ]
        for error, status, at, message, step in cases:
            with self.subTest(error=error, status=status, at=at):
                settings = {"fail_at": at, "error": error}
                if status is not None:
                    settings["status"] = hex(status)
                run = run_on_fake_port(**settings)
                self.assertEqual(run.stdout, report(message, step))
                self.assertEqual(run.status, harness.EXIT_ERROR)
                self.assertEqual(run.delivered, reference_sheet()[:at])
                # The failing byte was tried once; then the port was closed, once, with no write.
                after = [f"fail {error}"] + (["LPGETSTATUS"] if error == "EIO" else [])
                self.assertEqual(run.log, ["open", "LPABORT 1", *after, "LPABORT 0",
                                           closed_after(at + 1, at)])

    @unittest.skipUnless(FAKE_PORT_LIBRARY, "no fake port library")
    def test_a_printer_that_takes_nothing_for_30_seconds_is_reported(self):
        cases = [
            # how the driver polls, port status at the deadline, message
            ("timeout", None, "Device timeout"),
            ("ready", None, "Device timeout"),  # a driver whose poll cannot tell
            ("timeout", ALL_CLEAR, "Device timeout"),
            ("timeout", PAPER_OUT, "Out of paper"),  # a USB printer stalls on paper out
        ]
        at = 450
        for poll, status, message in cases:
            with self.subTest(poll=poll, status=status):
                settings = {"fail_at": at, "error": "EAGAIN", "poll": poll, "fast_clock": 1}
                if status is not None:
                    settings["status"] = hex(status)
                run = run_on_fake_port(**settings)
                self.assertEqual(run.stdout, report(message, CELL))
                self.assertEqual(run.status, harness.EXIT_ERROR)
                self.assertEqual(run.delivered, reference_sheet()[:at])
                close = run.log[-1]
                waited_ms = int(close.rsplit("waited=", 1)[1].removesuffix("ms"))
                # The skipped time and the little real time the run took add up to the deadline.
                self.assertGreaterEqual(waited_ms, 29_000, close)
                self.assertLess(waited_ms, 31_000, close)
                self.assertEqual(run.log[-3:-1], ["LPGETSTATUS", "LPABORT 0"])

    @unittest.skipUnless(FAKE_PORT_LIBRARY, "no fake port library")
    def test_refusals_that_pass_are_retried_and_the_sheet_completes(self):
        cases = [
            {"error": "EINTR", "times": 3},
            {"error": "EAGAIN", "times": 5},  # the poll says ready: short pauses
            {"error": "EAGAIN", "times": 5, "fast_clock": 1},  # the poll waits
            {"error": "ZERO", "times": 3},  # writes that take nothing
        ]
        for settings in cases:
            with self.subTest(**settings):
                run = run_on_fake_port(fail_at=1000, **settings)
                self.assertEqual((run.status, run.stdout), (harness.EXIT_PRINTED, b""))
                self.assertEqual(run.delivered, reference_sheet())
                self.assertEqual(run.log.count(f"fail {settings['error']}"), settings["times"])

    @unittest.skipUnless(FAKE_PORT_LIBRARY, "no fake port library")
    def test_a_close_that_fails_is_reported_not_counted_as_printed(self):
        run = run_on_fake_port(close_error="EIO")
        self.assertEqual(run.stdout, report("Device I/O error", END))
        self.assertEqual(run.status, harness.EXIT_ERROR)
        self.assertEqual(run.delivered, reference_sheet())
        self.assertEqual(run.log.count(closed_after(SHEET_SIZE, SHEET_SIZE)), 1)

    def test_a_full_device_is_out_of_paper_but_a_full_file_is_an_io_error(self):
        for destination, message in (("/dev/full", "Out of paper"),
                                     ("file:/dev/full", "Device I/O error")):
            with self.subTest(destination=destination):
                env = harness.base_environment(DRILLPAD_PRINTER=destination)
                run = harness.run(["3"], env=env, printer_file=False)
                self.assertEqual(run.stdout, report(message, CELL))
                self.assertEqual(run.status, harness.EXIT_ERROR)

    def test_a_file_that_cannot_grow_keeps_the_bytes_written_before_the_failure(self):
        limit = 1000  # the file-size limit makes the write of byte 1000 fail (EFBIG)

        def limit_file_size():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        with tempfile.TemporaryDirectory() as scratch:
            sheet = os.path.join(scratch, "sheet.prn")
            env = harness.base_environment(DRILLPAD_PRINTER="file:" + sheet,
                                           **harness.clock_environment(CLOCK))
            done = subprocess.run([harness.BINARY, "3"], env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, preexec_fn=limit_file_size, timeout=30,
                                  check=False)
            with open(sheet, "rb") as f:
                kept = f.read()
        self.assertEqual(done.stdout, report("Device I/O error", CELL))
        self.assertEqual(done.returncode, harness.EXIT_ERROR)
        self.assertEqual(kept, reference_sheet()[:limit])


if __name__ == "__main__":
    unittest.main()
