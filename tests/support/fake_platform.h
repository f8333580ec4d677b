// A platform for tests: a fixed clock, a given command line and environment, standard output and
// the printer captured in memory, and a process end that unwinds back to the test.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/platform.h"

namespace drillpad::testing {

// Thrown by FakePlatform::exit_process; carries the exit status back to the test.
struct ProcessExit {
  int status;
};

class FakePlatform final : public runtime::Platform {
 public:
  FakePlatform();
  ~FakePlatform() override;
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  // --- what the test sets up
  runtime::ClockReading clock{12, 0, 0, 0};
  std::string tail = "\r";
  std::map<std::string, std::string> env;
  bool stdin_console = false;
  bool stdout_console = false;
  int columns = 80;
  // The printer: a fault to report at the write of byte number `fail_at_byte` (0-based).
  runtime::DeviceStatus open_status = runtime::DeviceStatus::ok;
  std::optional<std::size_t> fail_at_byte;
  runtime::DeviceStatus fail_status = runtime::DeviceStatus::io_error;
  runtime::DeviceStatus finish_status = runtime::DeviceStatus::ok;

  // --- what the test reads back
  std::string standard_output;
  std::string printed;  // every byte the printer device accepted
  int printer_opens = 0;
  int printer_finishes = 0;
  int printer_abandons = 0;
  int keys_read = 0;
  std::optional<runtime::PrinterTarget> opened_target;

  // Sets the command line from the arguments after the program name, as the Linux platform does.
  void set_arguments(const std::vector<std::string>& arguments);

  // Runs the program's start-up with `main_module` from a clean state; returns the exit status.
  int run(void (*main_module)());
  // Runs `body` and returns the status it ended the process with; fails the test if it returns.
  static int exit_status_of(const std::function<void()>& body);

  runtime::ClockReading read_clock() override { return clock; }
  std::string command_tail() override { return tail; }
  std::optional<std::string> environment(const char* name) override;
  void write_standard_output(const std::uint8_t* bytes, std::size_t count) override;
  bool is_console(runtime::StandardHandle handle) override;
  int console_columns() override { return columns; }
  void wait_for_key() override { ++keys_read; }
  runtime::PrinterOpenResult open_printer(const runtime::PrinterTarget& target) override;
  void install_interrupt_handler(void (* /*cleanup*/)()) override {}
  [[noreturn]] void exit_process(int status) override { throw ProcessExit{status}; }
};

}  // namespace drillpad::testing
