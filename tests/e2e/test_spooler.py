"""Printing through the CUPS spooler, against a private cupsd on loopback (private_cups.py).

The spooler's queues print on a test backend that copies each job to a file, or reports a printer
state as real backends do. Without the CUPS packages the module is skipped with its reason, except
under CI, where it fails: CI installs them (tools/packages.txt)."""

import fcntl
import os
import pty
import select
import shutil
import subprocess
import tempfile
import termios
import time
import unittest

import harness
from harness import report
from private_cups import PrivateCups, free_loopback_port, unavailable_reason

FIRST_BYTE = "0C1D:00A2"  # the first byte of the sheet, where the printer is opened
END = "0C1D:0120"  # the end of the run, where the job is finished
SHEET_SIZE = 3363
CLOCK = "12:00:00.00"
# The clock is fixed with a preloaded library; a sanitizer build must let it come first.
CLOCK_ENVIRONMENT = {"ASAN_OPTIONS": "verify_asan_link_order=0"}


def require_private_spooler():
    reason = unavailable_reason()
    if reason is None:
        return
    if os.environ.get("CI"):
        raise AssertionError(f"CI must run the spooler tests, but {reason}")
    raise unittest.SkipTest(reason)


def sheet_from_file() -> bytes:
    """The sheet of a run at CLOCK, printed to a file: what every printer must receive."""
    run = harness.run(["5"], env=harness.base_environment(**CLOCK_ENVIRONMENT), clock=CLOCK)
    assert run.status == harness.EXIT_PRINTED and run.printed is not None, run
    return run.printed


class SpoolerTestCase(unittest.TestCase):
    extra_configuration = ""
    cups: PrivateCups

    @classmethod
    def setUpClass(cls):
        require_private_spooler()
        cls.cups = PrivateCups(cls.extra_configuration)
        cls.cups.start()
        cls.addClassCleanup(cls.cups.stop)

    def drillpad(self, printer=None, **env):
        """A run at CLOCK, printing to `printer` (None: DRILLPAD_PRINTER unset)."""
        if printer is not None:
            env["DRILLPAD_PRINTER"] = printer
        env = {**CLOCK_ENVIRONMENT, **env}
        return harness.run(["5"], env=self.cups.client_environment(**env), printer_file=False,
                           clock=CLOCK)

    def assertPrinted(self, run, queue):
        self.assertEqual((run.status, run.stdout, run.stderr), (harness.EXIT_PRINTED, b"", b""),
                         self.cups.log_tail())
        self.assertEqual(self.cups.printed(queue), self.expected_sheet)

    def assertRefused(self, run, message, location=FIRST_BYTE):
        self.assertEqual(run.stdout, report(message, location), self.cups.log_tail())
        self.assertEqual(run.status, harness.EXIT_ERROR)


class PrintingToQueues(SpoolerTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.expected_sheet = sheet_from_file()
        for queue in ("raw", "by-uri", "server-default", "by-lpdest", "by-printer",
                      "by-lpoptions", "by-client-conf", "without-libcups"):
            cls.cups.add_queue(queue)
        cls.cups.command(["lpadmin", "-d", "server-default"])

    def test_a_sheet_on_a_named_raw_queue_arrives_byte_for_byte_as_one_job(self):
        run = self.drillpad("raw")
        self.assertPrinted(run, "raw")
        self.assertEqual(len(self.cups.printed("raw")), SHEET_SIZE)
        job = self.cups.job_record("raw")
        self.assertEqual(job["title"], "DRILLPAD")
        self.assertEqual(job["format"], "text/plain")  # a raw queue passes it on unchanged
        self.cups.wait_until_idle("raw")
        self.assertEqual(len(self.cups.jobs("raw", "completed")), 1)

    def test_the_default_destination_is_chosen_as_the_spooler_commands_choose_it(self):
        # The server's default is "server-default"; each setting below overrides it.
        home = self.cups.client_environment()["HOME"]
        with open(os.path.join(home, "lpoptions-file"), "w", encoding="utf-8") as f:
            f.write("Default by-lpoptions\n")
        cases = [
            ("the server's default", {}, None, "server-default"),
            ("LPDEST", {"LPDEST": "by-lpdest"}, None, "by-lpdest"),
            ("PRINTER", {"PRINTER": "by-printer"}, None, "by-printer"),
            ("LPDEST before PRINTER", {"LPDEST": "by-lpdest", "PRINTER": "by-printer"}, None,
             "by-lpdest"),
            ("an empty DRILLPAD_PRINTER", {"DRILLPAD_PRINTER": "", "LPDEST": "by-lpdest"}, None,
             "by-lpdest"),
            ("the user's lpoptions", {}, "lpoptions", "by-lpoptions"),
            ("the server on its local socket", {"CUPS_SERVER": self.cups.socket_path}, None,
             "server-default"),
        ]
        for label, env, user_file, queue in cases:
            with self.subTest(label):
                for name in ("server-default", "by-lpdest", "by-printer", "by-lpoptions"):
                    for suffix in ("", ".job"):
                        path = self.cups.output_path(name) + suffix
                        if os.path.exists(path):
                            os.remove(path)
                dot_cups = os.path.join(home, ".cups")
                shutil.rmtree(dot_cups, ignore_errors=True)
                if user_file:
                    os.makedirs(dot_cups)
                    shutil.copyfile(os.path.join(home, "lpoptions-file"),
                                    os.path.join(dot_cups, user_file))
                self.assertPrinted(self.drillpad(**env), queue)
                self.assertEqual(self.cups.job_record(queue)["title"], "DRILLPAD")
        shutil.rmtree(os.path.join(home, ".cups"), ignore_errors=True)

    def test_the_server_can_come_from_the_users_client_conf(self):
        home = self.cups.client_environment()["HOME"]
        client_conf = os.path.join(home, ".cups", "client.conf")
        os.makedirs(os.path.dirname(client_conf), exist_ok=True)
        try:
            with open(client_conf, "w", encoding="utf-8") as f:
                f.write(f"ServerName 127.0.0.1:{self.cups.port}\n")
            run = self.drillpad("by-client-conf", CUPS_SERVER=None)
            self.assertPrinted(run, "by-client-conf")
        finally:
            shutil.rmtree(os.path.dirname(client_conf), ignore_errors=True)

    def test_a_printer_uri_is_printed_to_directly_without_the_configured_server(self):
        nothing_there = f"127.0.0.1:{free_loopback_port()}"
        run = self.drillpad(f"ipp://127.0.0.1:{self.cups.port}/printers/by-uri",
                            CUPS_SERVER=nothing_there)
        self.assertPrinted(run, "by-uri")
        self.assertEqual(self.cups.job_record("by-uri")["title"], "DRILLPAD")

    def test_without_libcups_the_spooler_is_unavailable_and_everything_else_still_works(self):
        library = "/usr/lib/x86_64-linux-gnu/libcups.so.2"
        if os.geteuid() != 0 or shutil.which("unshare") is None or not os.path.exists(library):
            self.skipTest("hiding libcups needs root, unshare and the library itself")

        def run_without_libcups(args, **env):
            # In a private mount namespace the library is replaced by an empty file.
            hide = f"mount --bind /dev/null {library} && exec \"$@\""
            return subprocess.run(["unshare", "--mount", "sh", "-c", hide, "sh", harness.BINARY,
                                   *args], env=self.cups.client_environment(**env),
                                  capture_output=True, stdin=subprocess.DEVNULL, timeout=30,
                                  check=False)

        with self.subTest("the spooler"):
            done = run_without_libcups(["5"], DRILLPAD_PRINTER="without-libcups")
            self.assertEqual((done.stdout, done.returncode),
                             (report("Device unavailable", FIRST_BYTE), harness.EXIT_ERROR),
                             done.stderr)
            self.assertEqual(self.cups.jobs("without-libcups", "all"), [])
            # The same queue with the library in place takes the sheet.
            self.assertPrinted(self.drillpad("without-libcups"), "without-libcups")
        with self.subTest("usage"):
            done = run_without_libcups(["0"])
            self.assertEqual((done.stdout, done.returncode), (harness.USAGE, harness.EXIT_USAGE))
        with self.subTest("a file"), tempfile.TemporaryDirectory() as scratch:
            sheet = os.path.join(scratch, "sheet.prn")
            done = run_without_libcups(["1"], DRILLPAD_PRINTER="file:" + sheet)
            self.assertEqual(done.returncode, harness.EXIT_PRINTED, done.stdout)
            self.assertEqual(os.path.getsize(sheet), SHEET_SIZE)

    def test_a_usage_run_never_talks_to_the_spooler(self):
        before = self.cups.access_log()
        run = harness.run(["9"], env=self.cups.client_environment(), printer_file=False)
        self.assertEqual((run.status, run.stdout), (harness.EXIT_USAGE, harness.USAGE))
        self.assertEqual(self.cups.access_log(), before)


class RefusedDestinations(SpoolerTestCase):
    """Destinations that cannot take the sheet: the first byte reports it, and no job is made."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.cups.add_queue("rejecting")
        cls.cups.command(["cupsreject", "rejecting"])
        cls.cups.add_queue("denied", "", "-u", "deny:alice")
        cls.cups.add_queue("password", "", "-o", "printer-op-policy=password")
        cls.cups.add_queue("disabled")
        cls.cups.command(["cupsdisable", "disabled"])

    def test_each_refusal_is_reported_with_its_error(self):
        no_server = f"127.0.0.1:{free_loopback_port()}"
        uri_base = f"ipp://127.0.0.1:{self.cups.port}/printers"
        cases = [
            ("a missing queue", "no-such-queue", {}, "Device unavailable"),
            ("a queue that rejects jobs", "rejecting", {}, "Device unavailable"),
            ("a denied user", "denied", {"CUPS_USER": "alice"}, "Permission denied"),
            ("a queue that wants a password", "password", {}, "Permission denied"),
            ("a stopped queue", "disabled", {}, "Device timeout"),
            ("no spooler running", "rejecting", {"CUPS_SERVER": no_server}, "Device unavailable"),
            ("no spooler, the default", None, {"CUPS_SERVER": no_server}, "Device unavailable"),
            ("a missing printer at a URI", f"{uri_base}/no-such-queue", {}, "Device unavailable"),
            ("no printer at a URI", f"ipp://{no_server}/ipp/print", {}, "Device unavailable"),
        ]
        for label, printer, env, message in cases:
            with self.subTest(label):
                self.assertRefused(self.drillpad(printer, **env), message)
        for queue in ("rejecting", "denied", "password", "disabled"):
            with self.subTest(queue=queue):
                self.assertEqual(self.cups.jobs(queue, "all"), [])
                self.assertFalse(os.path.exists(self.cups.output_path(queue)))

    def test_a_user_who_is_not_denied_prints_on_the_same_queue(self):
        self.cups.add_queue("denied-to-alice-only", "", "-u", "deny:alice")
        run = self.drillpad("denied-to-alice-only", CUPS_USER="bob")
        self.assertEqual(run.status, harness.EXIT_PRINTED, run.stdout)
        self.assertEqual(self.cups.job_record("denied-to-alice-only")["user"], "bob")

    def test_no_password_is_asked_for_at_the_terminal(self):
        # The terminal is the program's controlling terminal, where a password prompt would go.
        env = self.cups.client_environment(DRILLPAD_PRINTER="password")
        master, slave = pty.openpty()

        def take_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        process = subprocess.Popen([harness.BINARY, "5"], env=env, stdin=slave, stdout=slave,
                                   stderr=slave, preexec_fn=take_terminal)
        os.close(slave)
        output = b""
        try:
            deadline = time.monotonic() + 10
            while b"Hit any key" not in output and b"assword" not in output:
                self.assertLess(time.monotonic(), deadline, output)
                ready, _, _ = select.select([master], [], [], 0.1)
                if ready:
                    output += os.read(master, 4096)
            self.assertNotIn(b"assword", output)
            time.sleep(1.0)  # past the pause, in which keys typed are discarded
            os.write(master, b"x\n")
            status = process.wait(timeout=10)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            os.close(master)
        self.assertIn(b"Permission denied in module DRILLPAD at address " + FIRST_BYTE.encode(),
                      output)
        self.assertEqual(status, harness.EXIT_ERROR)


class PrinterStates(SpoolerTestCase):
    """A printer whose backend reported a condition and stopped the queue, as after a sheet that
    emptied the tray: the next run is refused with the condition's error, and makes no job."""

    def test_a_stopped_printer_reports_its_condition(self):
        cases = [
            ("media-empty-error", "Out of paper"),
            ("media-needed-error", "Out of paper"),
            ("media-jam-error", "Device fault"),
            ("cover-open-error", "Device fault"),
            ("offline-report", "Device timeout"),
            ("other-error", "Device timeout"),
        ]
        earlier_job = os.path.join(self.cups.root, "earlier-job.txt")
        with open(earlier_job, "w", encoding="utf-8") as f:
            f.write("the sheet before\f")
        for state, message in cases:
            with self.subTest(state):
                queue = "printer-" + state
                self.cups.add_queue(queue, state)
                self.cups.command(["lp", "-d", queue, "-t", "earlier job", earlier_job])
                self.cups.wait_until_stopped(queue)
                self.assertIn(state, self.cups.printer_status(queue))
                before = self.cups.jobs(queue, "all")
                self.assertRefused(self.drillpad(queue), message)
                self.assertEqual(self.cups.jobs(queue, "all"), before)


class RefusedTransfer(SpoolerTestCase):
    """A spooler that takes no request bodies larger than 2,048 bytes: it accepts the job and then
    refuses the sheet's 3,363-byte document."""

    extra_configuration = "LimitRequestBody 2048"

    def test_a_refused_document_is_an_io_error_and_its_job_is_cancelled(self):
        uri = f"ipp://127.0.0.1:{self.cups.port}/printers/small-by-uri"
        for queue, printer in (("small", "small"), ("small-by-uri", uri)):
            with self.subTest(printer):
                self.cups.add_queue(queue)
                before = self.cups.access_log()
                run = self.drillpad(printer)
                self.assertRefused(run, "Device I/O error", END)
                log = self.cups.access_log()[len(before):]
                self.assertIn("Create-Job successful-ok", log)
                self.assertIn("Cancel-Job successful-ok", log)
                self.assertEqual(self.cups.jobs(queue), [])  # nothing left waiting to print
                self.assertEqual(len(self.cups.jobs(queue, "completed")), 1)
                self.assertFalse(os.path.exists(self.cups.output_path(queue)))

    def test_without_any_default_destination_the_first_byte_is_refused(self):
        run = self.drillpad()
        self.assertRefused(run, "Device unavailable")


class Linking(unittest.TestCase):
    def test_the_program_does_not_link_libcups(self):
        readelf = shutil.which("readelf")
        if readelf is None:
            self.skipTest("readelf (binutils) is not installed")
        needed = subprocess.run([readelf, "-d", harness.BINARY], capture_output=True, text=True,
                                check=True).stdout
        self.assertIn("(NEEDED)", needed)
        self.assertNotIn("libcups", needed)


if __name__ == "__main__":
    unittest.main()
