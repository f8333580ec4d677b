// An in-memory platform for the micro-benchmarks: a fixed clock and command line, and standard
// output and the printer appended to strings. Ending the process throws `ProcessEnd`, so that a
// benchmark can run the whole program again and again in one process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "runtime/platform.h"

namespace drillpad::bench {

struct ProcessEnd {
  int status;
};

class MemoryPlatform final : public runtime::Platform {
 public:
  // Installs itself as the platform and puts the program in its start state.
  MemoryPlatform();
  ~MemoryPlatform() override;
  MemoryPlatform(const MemoryPlatform&) = delete;
  MemoryPlatform& operator=(const MemoryPlatform&) = delete;

  runtime::ClockReading clock{16, 5, 0, 0};
  std::string tail = "5\r";

  std::string standard_output;
  std::string printed;

  // Runs the whole program from its start state; returns the exit status.
  int run_program();
  // Runs `body`, which must end the process, and returns the exit status (-1 if it returned).
  template <typename Body>
  static int exit_status_of(Body&& body) {
    try {
      body();
    } catch (const ProcessEnd& end) {
      return end.status;
    }
    return -1;
  }

  runtime::ClockReading read_clock() override { return clock; }
  std::string command_tail() override { return tail; }
  std::optional<std::string> environment(const char* /*name*/) override { return std::nullopt; }
  void write_standard_output(const std::uint8_t* bytes, std::size_t count) override;
  bool is_console(runtime::StandardHandle /*handle*/) override { return false; }
  int console_columns() override { return 80; }
  void wait_for_key() override {}
  runtime::PrinterOpenResult open_printer(const runtime::PrinterTarget& target) override;
  void install_interrupt_handler(void (* /*cleanup*/)()) override {}
  [[noreturn]] void exit_process(int status) override { throw ProcessEnd{status}; }
};

}  // namespace drillpad::bench
