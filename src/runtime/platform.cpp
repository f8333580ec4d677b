// The Linux platform.
#include "runtime/platform.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>

#include "runtime/printer_device.h"
#include "runtime/spooler.h"

namespace drillpad::runtime {
namespace {

constexpr std::size_t MAX_TAIL_LENGTH = 126;  // the tail's 127 bytes, its carriage return included
constexpr int DEFAULT_COLUMNS = 80;
constexpr long KEY_PROMPT_PAUSE_NS = 250'000'000;  // a quarter second before the key is read

volatile std::sig_atomic_t g_pending_signal = 0;
void (*g_interrupt_cleanup)() = nullptr;

extern "C" void record_signal(int signal_number) {
  g_pending_signal = signal_number;
}

class LinuxPlatform final : public Platform {
 public:
  void set_arguments(int argc, const char* const* argv) {
    tail_.clear();
    for (int i = 1; i < argc; ++i) {
      if (i > 1) {
        tail_.push_back(' ');
      }
      tail_ += argv[i];
    }
    if (tail_.size() > MAX_TAIL_LENGTH) {
      tail_.resize(MAX_TAIL_LENGTH);
    }
    tail_.push_back('\r');
  }

  void start_up() override {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
      if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
        // open() takes the lowest free number, which is this one.
        const int replacement = ::open("/dev/null", O_RDWR | O_NOCTTY);
        if (replacement != fd && replacement >= 0) {
          ::close(replacement);
        }
      }
    }
  }

  ClockReading read_clock() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);  // honours TZ as the C library does
    return ClockReading{local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
                        static_cast<int>(now.tv_nsec / 10'000'000)};
  }

  std::string command_tail() override { return tail_; }

  std::optional<std::string> environment(const char* name) override {
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): one thread
    if (value == nullptr) {
      return std::nullopt;
    }
    return std::string(value);
  }

  void write_standard_output(const std::uint8_t* bytes, std::size_t count) override {
    // Failures are ignored: a closed pipe or a full disk must not stop the program.
    while (count > 0) {
      const ssize_t written = ::write(STDOUT_FILENO, bytes, count);
      if (written < 0) {
        if (errno == EINTR) {
          handle_pending_interrupt();
          continue;
        }
        break;
      }
      bytes += written;
      count -= static_cast<std::size_t>(written);
    }
    handle_pending_interrupt();
  }

  bool is_console(StandardHandle handle) override {
    return ::isatty(static_cast<int>(handle)) == 1;
  }

  int console_columns() override {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
      return size.ws_col;
    }
    return DEFAULT_COLUMNS;
  }

  void wait_for_key() override {
    termios saved{};
    const bool is_terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (is_terminal) {
      // Echo goes off before the pause, so that keys typed during it do not show.
      termios raw = saved;
      raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    timespec pause{0, KEY_PROMPT_PAUSE_NS};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR && g_pending_signal == 0) {
    }
    if (is_terminal) {
      ::tcflush(STDIN_FILENO, TCIFLUSH);  // keys typed before the prompt do not count
    }
    char key = 0;
    ssize_t got = 0;
    do {
      got = ::read(STDIN_FILENO, &key, 1);
      if (got < 0 && errno == EINTR && g_pending_signal != 0) {
        break;
      }
    } while (got < 0 && errno == EINTR);
    if (is_terminal) {
      ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
    handle_pending_interrupt();
  }

  PrinterOpenResult open_printer(const PrinterTarget& target) override {
    handle_pending_interrupt();
    switch (target.kind) {
      case PrinterTarget::Kind::device:
        return open_device_file(target.name);
      case PrinterTarget::Kind::file:
        return open_output_file(target.name);
      case PrinterTarget::Kind::spooler:
        return open_spooler(target.name);
    }
    return {};
  }

  void install_interrupt_handler(void (*cleanup)()) override {
    g_interrupt_cleanup = cleanup;
    struct sigaction action {};
    action.sa_handler = record_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked write or read returns EINTR
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      ::sigaction(signal_number, &action, nullptr);
    }
    // A closed pipe on standard output is an ignored write failure, not a reason to die.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
  }

  [[noreturn]] void exit_process(int status) override {
    handle_pending_interrupt();
    std::exit(status);  // NOLINT(concurrency-mt-unsafe): one thread
  }

 private:
  std::string tail_ = "\r";
};

LinuxPlatform& linux_platform() {
  static LinuxPlatform instance;
  return instance;
}

Platform* g_platform = nullptr;

}  // namespace

void handle_pending_interrupt() {
  const int signal_number = g_pending_signal;
  if (signal_number == 0) {
    return;
  }
  g_pending_signal = 0;
  if (auto* cleanup = g_interrupt_cleanup) {
    g_interrupt_cleanup = nullptr;  // once, even if the clean-up is interrupted itself
    cleanup();
  }
  // End with the signal's own status, as the shell expects of an interrupted command.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal_number, &fallback, nullptr);
  (void)::raise(signal_number);
  ::_exit(128 + signal_number);
}

Platform& platform() {
  return g_platform != nullptr ? *g_platform : linux_platform();
}

void set_platform(Platform* replacement) {
  g_platform = replacement;
}

void set_program_arguments(int argc, const char* const* argv) {
  linux_platform().set_arguments(argc, argv);
}

}  // namespace drillpad::runtime
