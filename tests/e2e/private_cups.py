"""A private CUPS spooler for the tests: its own cupsd on a loopback port, with its own
configuration, spool, state and log directories in a temporary directory, and a test backend
(spooler/drillpadtest) that copies each job to a file or reports a printer state.

The spooler's clients (drillpad, lpadmin, lpstat, lp) are pointed at it by the environment of
`client_environment`: CUPS_SERVER, and an empty client configuration directory and home directory,
so that nothing of the machine's own printing setup takes part.
"""

import ctypes
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
from typing import Optional

import harness

CUPSD = shutil.which("cupsd", path=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")
SYSTEM_SERVER_BIN = "/usr/lib/cups"
BACKEND = os.path.join(os.path.dirname(os.path.abspath(__file__)), "spooler", "drillpadtest")
START_TIMEOUT = 20.0
JOB_TIMEOUT = 20.0
COMMAND_TIMEOUT = 30.0
PR_SET_PDEATHSIG = 1


def unavailable_reason() -> Optional[str]:
    """Why a private spooler cannot run here, or None."""
    if CUPSD is None or not os.path.isdir(os.path.join(SYSTEM_SERVER_BIN, "daemon")):
        return "the CUPS server (Debian package cups-daemon) is not installed"
    for tool in ("lpadmin", "lpstat", "lp", "cupsreject", "cupsdisable"):
        if shutil.which(tool, path=os.environ.get("PATH", "") + ":/usr/sbin:/sbin") is None:
            return f"the CUPS client command {tool} (Debian package cups-client) is not installed"
    if os.geteuid() != 0:
        return "the private spooler runs its test backend as root, and this is not root"
    return None


def free_loopback_port() -> int:
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def _die_with_parent():
    """In the child: cupsd ends when the test process does, however that ends."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class PrivateCups:
    def __init__(self, extra_configuration: str = ""):
        self.extra_configuration = extra_configuration
        self.port = 0
        self.process: Optional[subprocess.Popen] = None
        self.root = ""
        self.socket_path = ""

    # --- life cycle

    def start(self):
        self.root = tempfile.mkdtemp(prefix="drillpad-cups-")
        r = self.root
        # The spooler's filters run as the user lp: they must reach their programs, the spool and
        # the configuration (cupsd sets the permissions of its own directories itself).
        os.chmod(r, 0o711)
        for name in ("conf", "bin", "bin/backend", "spool", "spool/tmp", "cache", "state", "log",
                     "out", "client", "home"):
            os.makedirs(os.path.join(r, name), mode=0o700, exist_ok=True)
        for name in ("conf", "bin", "bin/backend"):
            os.chmod(os.path.join(r, name), 0o755)
        # The server's programs: the system's helpers and filters, and only the test backend.
        for name in ("daemon", "notifier", "filter"):
            if os.path.isdir(os.path.join(SYSTEM_SERVER_BIN, name)):
                os.symlink(os.path.join(SYSTEM_SERVER_BIN, name), os.path.join(r, "bin", name))
        backend = os.path.join(r, "bin", "backend", "drillpadtest")
        shutil.copyfile(BACKEND, backend)
        os.chmod(backend, 0o700)  # a backend that only root may run is run as root

        self.port = free_loopback_port()
        self.socket_path = os.path.join(r, "cups.sock")
        self._write("conf/cups-files.conf", f"""\
ServerRoot {r}/conf
ServerBin {r}/bin
DataDir /usr/share/cups
RequestRoot {r}/spool
TempDir {r}/spool/tmp
CacheDir {r}/cache
StateDir {r}/state
AccessLog {r}/log/access_log
ErrorLog {r}/log/error_log
PageLog {r}/log/page_log
SystemGroup root
User lp
Group lp
""")
        self._write("conf/cupsd.conf", f"""\
Listen 127.0.0.1:{self.port}
Listen {self.socket_path}
LogLevel debug
AccessLogLevel all
Browsing No
WebInterface No
DefaultAuthType Basic
{self.extra_configuration}
<Location />
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
<Policy password>
  <Limit Create-Job Print-Job Send-Document>
    AuthType Basic
    Require valid-user
    Order deny,allow
  </Limit>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
""")
        with open(f"{r}/log/stdout", "wb") as log:
            self.process = subprocess.Popen(
                [CUPSD, "-f", "-c", f"{r}/conf/cupsd.conf", "-s", f"{r}/conf/cups-files.conf"],
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                start_new_session=True, preexec_fn=_die_with_parent)
        try:
            self._wait_until_running()
        except BaseException:
            self.stop()
            raise

    def _wait_until_running(self):
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                break
            done = self.command(["lpstat", "-r"], check=False)
            if done.returncode == 0 and "is running" in done.stdout:
                return
            time.sleep(0.1)
        raise RuntimeError(f"the private cupsd did not start on port {self.port}:\n"
                           f"{self.log_tail()}")

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=10)
        self.process = None
        if self.root:
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = ""

    # --- talking to it

    def client_environment(self, **extra: str) -> dict:
        """drillpad's environment: the private spooler is the server, nothing else is configured."""
        env = harness.base_environment(
            CUPS_SERVER=f"127.0.0.1:{self.port}",
            CUPS_SERVERROOT=os.path.join(self.root, "client"),
            HOME=os.path.join(self.root, "home"))
        env.update(extra)
        return {name: value for name, value in env.items() if value is not None}

    def command(self, args, check=True, **env_extra) -> subprocess.CompletedProcess:
        env = self.client_environment(**env_extra)
        env["PATH"] = env["PATH"] + ":/usr/sbin:/sbin"
        done = subprocess.run(args, env=env, capture_output=True, text=True,
                              timeout=COMMAND_TIMEOUT, stdin=subprocess.DEVNULL, check=False)
        if check and done.returncode != 0:
            raise AssertionError(f"{' '.join(args)} failed: {done.stderr}\n{self.log_tail()}")
        return done

    def add_queue(self, name: str, state: str = "", *options: str) -> str:
        """A raw queue on the test backend; with `state`, its printer reports that state. Returns
        the file its jobs are copied to."""
        out = self.output_path(name)
        uri = f"drillpadtest:{out}" + (f"?{state}" if state else "")
        self.command(["lpadmin", "-p", name, "-v", uri, "-E", *options])
        return out

    def output_path(self, queue: str) -> str:
        return os.path.join(self.root, "out", queue + ".prn")

    def printed(self, queue: str) -> bytes:
        """The document of the queue's job, once the backend has copied it whole."""
        path = self.output_path(queue)
        deadline = time.monotonic() + JOB_TIMEOUT
        while not os.path.exists(path):
            if time.monotonic() > deadline:
                raise AssertionError(f"no job reached the printer of {queue}:\n{self.log_tail()}")
            time.sleep(0.05)
        with open(path, "rb") as f:
            return f.read()

    def job_record(self, queue: str) -> dict:
        """Title, user and document format of the queue's printed job, as the backend saw them."""
        self.printed(queue)
        with open(self.output_path(queue) + ".job", encoding="utf-8") as f:
            return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)

    def jobs(self, queue: str, which: str = "not-completed") -> list:
        """The queue's job names as lpstat lists them (`which`: not-completed, completed, all)."""
        done = self.command(["lpstat", "-W", which, "-o", queue])
        return [line.split()[0] for line in done.stdout.splitlines() if line.strip()]

    def printer_status(self, queue: str) -> str:
        return self.command(["lpstat", "-l", "-p", queue]).stdout

    def wait_until_stopped(self, queue: str):
        deadline = time.monotonic() + JOB_TIMEOUT
        while "disabled" not in self.printer_status(queue):
            if time.monotonic() > deadline:
                raise AssertionError(f"{queue} did not stop:\n{self.log_tail()}")
            time.sleep(0.05)

    def wait_until_idle(self, queue: str):
        """Until the queue has no job that is not completed."""
        deadline = time.monotonic() + JOB_TIMEOUT
        while self.jobs(queue):
            if time.monotonic() > deadline:
                raise AssertionError(f"{queue} still has jobs:\n{self.log_tail()}")
            time.sleep(0.05)

    def access_log(self) -> str:
        with open(os.path.join(self.root, "log", "access_log"), encoding="utf-8",
                  errors="replace") as f:
            return f.read()

    def log_tail(self, lines: int = 40) -> str:
        text = ""
        for name in ("stdout", "error_log"):
            path = os.path.join(self.root, "log", name)
            if os.path.exists(path):
                with open(path, encoding="utf-8", errors="replace") as f:
                    text += f"--- {name}\n" + "".join(f.readlines()[-lines:])
        return text

    def _write(self, relative: str, text: str):
        with open(os.path.join(self.root, relative), "w", encoding="utf-8") as f:
            f.write(text)
