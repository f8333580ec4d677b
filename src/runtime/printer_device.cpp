#include "runtime/printer_device.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>

namespace drillpad::runtime {
namespace {

using std::chrono::milliseconds;

// Device numbers of the printer ports whose driver knows the LP ioctls. Other drivers may give
// the same request numbers another meaning, so nobody else is sent them.
constexpr unsigned PARALLEL_PRINTER_MAJOR = 6;  // /dev/lpN
constexpr unsigned USB_MISC_MAJOR = 180;        // /dev/usb/lpN are its minors 0 to 15
constexpr unsigned USB_PRINTER_MINORS = 16;

// The longest single wait for room, so that the deadline and an interrupt are looked at often.
constexpr milliseconds WAIT_SLICE{100};
// The pause between tries on a driver whose poll says "ready" while its write says "again"
// (the parallel port driver has no poll of its own).
constexpr milliseconds RETRY_PAUSE{10};

enum class Destination { device, file };

milliseconds monotonic_now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return milliseconds{static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000};
}

void pause_for(milliseconds length) {
  const auto ms = length.count();
  timespec pause{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000};
  ::nanosleep(&pause, nullptr);  // an interrupted pause is simply shorter
}

bool is_printer_port(dev_t device) {
  const unsigned major_number = major(device);
  return major_number == PARALLEL_PRINTER_MAJOR ||
         (major_number == USB_MISC_MAJOR && minor(device) < USB_PRINTER_MINORS);
}

// The fault the status lines of a printer port show, checked in the order the parallel port
// driver checks them; nullopt when they show none.
std::optional<DeviceStatus> fault_from_port_status(int status) {
  if ((status & LP_POUTPA) != 0) {
    return DeviceStatus::out_of_paper;
  }
  if ((status & LP_PSELECD) == 0) {
    return DeviceStatus::offline;
  }
  if ((status & LP_PERRORP) == 0) {  // the error line is active low
    return DeviceStatus::fault;
  }
  return std::nullopt;
}

DeviceStatus status_for_open_error(int error, Destination destination) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY:
    case ETXTBSY:
      return DeviceStatus::permission_denied;
    case ENOSPC:
    case EDQUOT:
    case EIO:
      return destination == Destination::file ? DeviceStatus::io_error : DeviceStatus::unavailable;
    default:
      return DeviceStatus::unavailable;
  }
}

int open_retrying(const std::string& path, int flags, mode_t mode) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags, mode);
    if (fd >= 0 || errno != EINTR) {
      return fd;
    }
    handle_pending_interrupt();
  }
}

// One opened destination: a file descriptor written one byte at a time.
class FdPrinter final : public PrinterDevice {
 public:
  FdPrinter(int fd, Destination destination, bool printer_port, std::optional<termios> saved)
      : fd_(fd), destination_(destination), printer_port_(printer_port), saved_terminal_(saved) {}
  ~FdPrinter() override { release(); }
  FdPrinter(const FdPrinter&) = delete;
  FdPrinter& operator=(const FdPrinter&) = delete;

  DeviceStatus write_byte(std::uint8_t byte) override {
    milliseconds deadline{};   // set at the first refusal: a byte taken at once reads no clock
    bool driver_polls = true;  // until its poll is seen to say "ready" for a write that is refused
    bool said_ready = false;
    for (;;) {
      const ssize_t written = ::write(fd_, &byte, 1);
      if (written == 1) {
        return DeviceStatus::ok;
      }
      const int error = written < 0 ? errno : EAGAIN;  // nothing taken: try again, as for EAGAIN
      if (error == EINTR) {
        handle_pending_interrupt();
        continue;
      }
      if (error != EAGAIN && error != EWOULDBLOCK) {
        return status_for_write_error(error);
      }
      const milliseconds now = monotonic_now();
      if (deadline == milliseconds::zero()) {
        deadline = now + PRINTER_STALL_DEADLINE;
      }
      const milliseconds remaining = deadline - now;
      if (remaining <= milliseconds::zero()) {
        return status_after_stall();
      }
      if (said_ready) {
        driver_polls = false;  // its poll cannot tell: pause between tries instead
      }
      if (driver_polls) {
        said_ready = wait_for_room(std::min(remaining, WAIT_SLICE));
      } else {
        pause_for(std::min(remaining, RETRY_PAUSE));
      }
      handle_pending_interrupt();
    }
  }

  DeviceStatus finish() override {
    if (fd_ < 0) {
      return DeviceStatus::ok;
    }
    const int fd = release_settings();
    // A file system that reports a lost write only at the close (NFS, quotas) loses the sheet.
    if (::close(fd) != 0 && errno != EINTR) {
      return DeviceStatus::io_error;
    }
    return DeviceStatus::ok;
  }

  // The bytes written so far stay where they went: on the printer, or in the file.
  void abandon() override { release(); }

 private:
  // True when the device says it has room.
  bool wait_for_room(milliseconds length) const {
    pollfd entry{fd_, POLLOUT, 0};
    return ::poll(&entry, 1, static_cast<int>(length.count())) > 0;
  }

  DeviceStatus status_for_write_error(int error) const {
    if (destination_ == Destination::file) {
      return DeviceStatus::io_error;  // a full disk too: the sheet is incomplete, not out of paper
    }
    switch (error) {
      case ENOSPC:
        return DeviceStatus::out_of_paper;
      case EIO:
        return port_fault().value_or(DeviceStatus::io_error);
      case ENODEV:
      case ENXIO:
        return DeviceStatus::unavailable;
      default:
        return DeviceStatus::io_error;
    }
  }

  // A printer that took nothing in time: off-line, unless its port tells what keeps it.
  DeviceStatus status_after_stall() const { return port_fault().value_or(DeviceStatus::offline); }

  std::optional<DeviceStatus> port_fault() const {
    int status = 0;
    if (!printer_port_ || ::ioctl(fd_, LPGETSTATUS, &status) != 0) {
      return std::nullopt;
    }
    return fault_from_port_status(status);
  }

  // Gives back what opening changed and returns the descriptor, now the caller's to close.
  int release_settings() {
    const int fd = fd_;
    fd_ = -1;
    if (saved_terminal_) {
      // At once, not after draining: the bytes already written were processed as they went.
      ::tcsetattr(fd, TCSANOW, &*saved_terminal_);
      saved_terminal_.reset();
    }
    if (printer_port_) {
      ::ioctl(fd, LPABORT, 0);  // the driver's default: wait for a fault to clear
    }
    return fd;
  }

  void release() {
    if (fd_ >= 0) {
      ::close(release_settings());
    }
  }

  int fd_;
  Destination destination_;
  bool printer_port_;
  std::optional<termios> saved_terminal_;
};

}  // namespace

PrinterOpenResult open_device_file(const std::string& path) {
  // Without O_NONBLOCK a serial line would wait here for its carrier and a write for a busy
  // printer without end; the write waits instead, up to the deadline.
  const int fd = open_retrying(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0);
  if (fd < 0) {
    return {status_for_open_error(errno, Destination::device), nullptr};
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) {
    ::close(fd);  // a regular file, a directory or a pipe is not a printer
    return {DeviceStatus::unavailable, nullptr};
  }

  std::optional<termios> saved;
  termios settings{};
  if (::tcgetattr(fd, &settings) == 0) {
    saved = settings;
    // Only the output processing goes: the line's speed, framing and flow control are the
    // printer's and stay as they were set up.
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
      ::close(fd);
      return {DeviceStatus::unavailable, nullptr};
    }
  }

  const bool printer_port = is_printer_port(info.st_rdev);
  if (printer_port) {
    ::ioctl(fd, LPABORT, 1);  // report paper out and off-line instead of waiting for them
  }
  return {DeviceStatus::ok,
          std::make_unique<FdPrinter>(fd, Destination::device, printer_port, saved)};
}

PrinterOpenResult open_output_file(const std::string& path) {
  constexpr mode_t NEW_FILE_MODE = 0666;  // less the user's umask
  const int fd =
      open_retrying(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, NEW_FILE_MODE);
  if (fd < 0) {
    return {status_for_open_error(errno, Destination::file), nullptr};
  }
  return {DeviceStatus::ok,
          std::make_unique<FdPrinter>(fd, Destination::file, false, std::nullopt)};
}

}  // namespace drillpad::runtime
