#include "runtime/printer_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace drillpad::runtime {
namespace {

// Scaffold: a plain file descriptor, one write per byte. Device checks and fault mapping follow.
class FdDevice final : public PrinterDevice {
 public:
  explicit FdDevice(int fd) : fd_(fd) {}
  ~FdDevice() override { close_fd(); }
  FdDevice(const FdDevice&) = delete;
  FdDevice& operator=(const FdDevice&) = delete;

  DeviceStatus write_byte(std::uint8_t byte) override {
    for (;;) {
      const ssize_t written = ::write(fd_, &byte, 1);
      if (written == 1) {
        return DeviceStatus::ok;
      }
      if (written < 0 && errno == EINTR) {
        handle_pending_interrupt();
        continue;
      }
      return errno == ENOSPC ? DeviceStatus::out_of_paper : DeviceStatus::io_error;
    }
  }
  DeviceStatus finish() override { return close_fd() ? DeviceStatus::ok : DeviceStatus::io_error; }
  void abandon() override { close_fd(); }

 private:
  bool close_fd() {
    if (fd_ < 0) {
      return true;
    }
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  int fd_;
};

DeviceStatus status_for_open_errno(int error) {
  return (error == EACCES || error == EPERM || error == EROFS || error == EBUSY)
             ? DeviceStatus::permission_denied
             : DeviceStatus::unavailable;
}

}  // namespace

PrinterOpenResult open_device_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return {status_for_open_errno(errno), nullptr};
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) {
    ::close(fd);
    return {DeviceStatus::unavailable, nullptr};
  }
  return {DeviceStatus::ok, std::make_unique<FdDevice>(fd)};
}

PrinterOpenResult open_output_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    return {status_for_open_errno(errno), nullptr};
  }
  return {DeviceStatus::ok, std::make_unique<FdDevice>(fd)};
}

}  // namespace drillpad::runtime
