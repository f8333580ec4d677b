// The platform seam: the only way the program reaches the operating system.
//
// Everything the run-time services need from Linux passes through `Platform`: the clock, the
// command line and the environment, the standard handles and whether they are terminals, the key
// read after a failure, the printer device, signals and the end of the process. The generator and
// the services above this seam never make a system call; tests install a `Platform` of their own
// with `set_platform`.
//
// What the old start-up did with the operating system reduces here to this: there is no version
// to check and no memory block to resize (the C++ run time owns memory), no interrupt vectors to
// take over (device faults come back as `DeviceStatus` values, arithmetic is checked where it can
// overflow), and break checking becomes the interrupt signals, which `install_interrupt_handler`
// routes to the program's clean-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace drillpad::runtime {

// One reading of the local wall clock; all four fields come from the same instant.
struct ClockReading {
  int hour = 0;        // 0 to 23
  int minute = 0;      // 0 to 59
  int second = 0;      // 0 to 59
  int hundredths = 0;  // 0 to 99
};

enum class StandardHandle { input = 0, output = 1 };

// What the platform can tell about an operation on the printer device. The printer channel maps
// each onto a run-time error number.
enum class DeviceStatus {
  ok,
  unavailable,        // no such device, file, queue or library; not a character device; gone
  permission_denied,  // no permission, read-only, busy or held by another program, forbidden
  out_of_paper,       // the printer reports paper out (or the device is full)
  offline,            // the printer is off-line or not ready, or accepted nothing in time
  fault,              // the printer reports a fault (error line, jam, cover open)
  io_error,           // any other failure of a write or a transfer
};

// Where the sheet goes, as chosen by the user's printer setting.
struct PrinterTarget {
  enum class Kind { device, file, spooler };
  Kind kind = Kind::spooler;
  std::string name;  // device path, file path, or queue name or printer URI (empty: default)
};

// An opened printer destination. Every byte is handed over by its own `write_byte` call.
class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  PrinterDevice() = default;
  PrinterDevice(const PrinterDevice&) = delete;
  PrinterDevice& operator=(const PrinterDevice&) = delete;

  // Hands one byte to the destination; it has been accepted when this returns `ok`.
  virtual DeviceStatus write_byte(std::uint8_t byte) = 0;
  // Orderly close after the last byte: the job or file is complete. Restores any device settings.
  virtual DeviceStatus finish() = 0;
  // Close after a failure or an interrupt: cancels an unfinished spooler job, leaves a file with
  // what was written, and restores any device settings.
  virtual void abandon() = 0;
};

struct PrinterOpenResult {
  DeviceStatus status = DeviceStatus::unavailable;
  std::unique_ptr<PrinterDevice> device;  // set exactly when status is ok
};

class Platform {
 public:
  virtual ~Platform() = default;
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // Readies the process before anything else runs. On Linux: a standard handle that was closed
  // is opened on /dev/null, so that no device the program opens later can take its number.
  virtual void start_up() {}

  virtual ClockReading read_clock() = 0;

  // The command-line tail as the program sees it: the arguments after the program name joined by
  // single blanks, cut to at most 126 bytes, followed by a carriage return.
  virtual std::string command_tail() = 0;
  virtual std::optional<std::string> environment(const char* name) = 0;

  // Writes bytes to standard output. Failures (a closed pipe, a full disk) are ignored.
  virtual void write_standard_output(const std::uint8_t* bytes, std::size_t count) = 0;
  // Whether the handle is a terminal, the counterpart of the console device.
  virtual bool is_console(StandardHandle handle) = 0;
  // The column count of the terminal on standard output; 80 when it is not a terminal or unknown.
  virtual int console_columns() = 0;

  // The wait after a report at the terminal: echo off, a short pause (a sleep), keys typed so far
  // discarded, one key read without echo; the terminal is left as it was found.
  virtual void wait_for_key() = 0;

  virtual PrinterOpenResult open_printer(const PrinterTarget& target) = 0;

  // Routes SIGINT, SIGTERM and SIGHUP. The signal handler only records the signal; the platform
  // notices it at its next call or when a blocked call is interrupted, runs `cleanup` there, in
  // ordinary context, and ends the process with the signal's conventional status.
  virtual void install_interrupt_handler(void (*cleanup)()) = 0;

  // Ends the process with the status. Does not return.
  [[noreturn]] virtual void exit_process(int status) = 0;
};

// The platform in force: the Linux one unless a test installed another.
Platform& platform();
// Installs `replacement` (not owned) as the platform; nullptr restores the Linux one.
void set_platform(Platform* replacement);

// The Linux platform, built from the program's arguments at start-up.
void set_program_arguments(int argc, const char* const* argv);

// For the Linux platform's own files: if an interrupt signal has arrived, runs the clean-up and
// ends the process with the signal; otherwise returns at once. Call it after every system call
// that may block and whenever one returns EINTR.
void handle_pending_interrupt();

}  // namespace drillpad::runtime
