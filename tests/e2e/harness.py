"""Runs the built drillpad binary the way a user does, and captures what it does.

Each end-to-end test module imports this. The binary comes from the DRILLPAD_BIN environment
variable (CTest sets it). Results carry the exact bytes of standard output and of the printer.
"""

import errno
import os
import pty
import select
import signal
import subprocess
import tempfile
import termios
import time
from dataclasses import dataclass, field
from typing import Optional

BINARY = os.environ.get("DRILLPAD_BIN", "drillpad")
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"

USAGE = (
    b"Usage:  DRILLPAD t\r\n"
    b"Acceptable values for t are:\r\n"
    b"   1 for addition\r\n"
    b"   2 for subtraction\r\n"
    b"   3 for multiplication\r\n"
    b"   4 for division\r\n"
    b"   5 for mixed\r\n"
)

EXIT_PRINTED = 0
EXIT_ERROR = 1
EXIT_USAGE = 2


def report(message: str, location: str) -> bytes:
    """The failure report as written on standard output (without the key prompt)."""
    return b"\r\n" + message.encode() + b" in module DRILLPAD at address " + location.encode() + b"\r\n"


@dataclass
class Run:
    status: int  # exit status, or -N when ended by signal N
    stdout: bytes
    stderr: bytes
    printed: Optional[bytes] = None  # the printer file's bytes, when printing to a file


def base_environment(**extra: str) -> dict:
    """A small environment: PATH, a fixed time zone, and no printer setting unless given."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC", "LC_ALL": "C",
           # A sanitizer build must accept the preloaded clock and fault libraries.
           "ASAN_OPTIONS": "verify_asan_link_order=0"}
    env.update(extra)
    return env


def clock_environment(hhmmss_cc: str, date: str = "2026-03-14") -> dict:
    """Environment that freezes the clock at the local time "HH:MM:SS.CC" through libfaketime.

    The time is given in the middle of its hundredth (".CC5"): libfaketime reads the fraction as a
    binary floating-point number, and .10 alone can come out as 0.0999999 s."""
    return {
        "LD_PRELOAD": FAKETIME_LIBRARY,
        "FAKETIME": f"{date} {hhmmss_cc}5",
        "FAKETIME_DONT_FAKE_MONOTONIC": "1",
        "DONT_FAKE_MONOTONIC": "1",
        # A sanitizer build insists on coming first among the preloaded libraries.
        "ASAN_OPTIONS": "verify_asan_link_order=0",
    }


def run(args, env=None, printer_file=True, stdin=subprocess.DEVNULL, timeout=30, clock=None) -> Run:
    """Runs drillpad with `args`. With printer_file, DRILLPAD_PRINTER is a fresh temporary file
    (unless env sets it) and its bytes come back in Run.printed (None if it was never created)."""
    env = dict(env if env is not None else base_environment())
    if clock is not None:
        env.update(clock_environment(clock))
    with tempfile.TemporaryDirectory() as scratch:
        sheet = os.path.join(scratch, "sheet.prn")
        if printer_file and "DRILLPAD_PRINTER" not in env:
            env["DRILLPAD_PRINTER"] = "file:" + sheet
        done = subprocess.run([BINARY, *args], env=env, stdin=stdin, capture_output=True,
                              timeout=timeout, check=False)
        printed = None
        if os.path.exists(sheet):
            with open(sheet, "rb") as f:
                printed = f.read()
        return Run(done.returncode, done.stdout, done.stderr, printed)


def read_fixture(name: str) -> bytes:
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


class PtySession:
    """drillpad with a pseudo-terminal as its standard input and output (the user's terminal)."""

    def __init__(self, args, env):
        self.master, slave = pty.openpty()
        self.slave_name = os.ttyname(slave)
        self.initial_settings = termios.tcgetattr(slave)  # before the program can change them
        self.process = subprocess.Popen([BINARY, *args], env=env, stdin=slave, stdout=slave,
                                        stderr=subprocess.PIPE, start_new_session=True)
        self._slave = slave
        self.output = b""

    def terminal_settings(self):
        return termios.tcgetattr(self._slave)

    def read_until(self, wanted: bytes, timeout=10.0) -> bytes:
        deadline = time.monotonic() + timeout
        while wanted not in self.output and time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if ready:
                try:
                    chunk = os.read(self.master, 4096)
                except OSError as error:
                    if error.errno == errno.EIO:
                        break
                    raise
                self.output += chunk
        return self.output

    def send(self, data: bytes):
        os.write(self.master, data)

    def signal(self, number=signal.SIGINT):
        self.process.send_signal(number)

    def wait(self, timeout=10.0) -> int:
        status = self.process.wait(timeout=timeout)
        self.read_until(b"\x00__never__", timeout=0.2)
        return status

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.process.stderr is not None:
            self.process.stderr.close()
        for fd in (self.master, self._slave):
            try:
                os.close(fd)
            except OSError:
                pass
