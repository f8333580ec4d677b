// Arbitrary bytes as the command-line tail (through argument_text) and directly as a text, into
// text_to_number. Checks that nothing crashes or trips a sanitizer, that argument_text keeps its
// shape, that every result is a finite double, and that every failure ends the program with
// error 6 "Overflow" or 13 "Type mismatch".
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "runtime/numbers.h"
#include "runtime/platform.h"
#include "runtime/startup.h"
#include "runtime/text.h"

namespace {

using drillpad::runtime::ClockReading;
using drillpad::runtime::DeviceStatus;
using drillpad::runtime::PrinterOpenResult;
using drillpad::runtime::PrinterTarget;
using drillpad::runtime::StandardHandle;

struct ProcessEnded {
  int status;
};

// A platform with the fuzz input as its command line; ending the process unwinds back here.
class FuzzPlatform final : public drillpad::runtime::Platform {
 public:
  std::string tail;

  ClockReading read_clock() override { return {}; }
  std::string command_tail() override { return tail; }
  std::optional<std::string> environment(const char* /*name*/) override { return std::nullopt; }
  void write_standard_output(const std::uint8_t* /*bytes*/, std::size_t /*count*/) override {}
  bool is_console(StandardHandle /*handle*/) override { return false; }
  int console_columns() override { return 80; }
  void wait_for_key() override {}
  PrinterOpenResult open_printer(const PrinterTarget& /*target*/) override {
    return {DeviceStatus::unavailable, nullptr};
  }
  void install_interrupt_handler(void (* /*cleanup*/)()) override {}
  [[noreturn]] void exit_process(int status) override { throw ProcessEnded{status}; }
};

FuzzPlatform& fuzz_platform() {
  static FuzzPlatform platform;
  return platform;
}

void check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void convert(const std::string& text) {
  drillpad::runtime::reset_runtime_state();
  try {
    const double value = drillpad::runtime::text_to_number(text);
    check(std::isfinite(value));
  } catch (const ProcessEnded& ended) {
    const std::uint16_t error = drillpad::runtime::error_code();
    check(ended.status == 1);
    check(error == drillpad::runtime::ERROR_OVERFLOW ||
          error == drillpad::runtime::ERROR_TYPE_MISMATCH);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool installed = [] {
    drillpad::runtime::set_platform(&fuzz_platform());
    return true;
  }();
  (void)installed;

  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // As the Linux platform hands the tail over: at most 126 bytes and a carriage return.
  fuzz_platform().tail = bytes.substr(0, 126) + "\r";
  drillpad::runtime::reset_runtime_state();
  const drillpad::runtime::Text argument = drillpad::runtime::argument_text();
  check(argument.size() <= 126);
  check(argument.empty() || argument.front() != ' ');
  for (const char c : argument) {
    check(c != '\r' && c != '\0' && !(c >= 'a' && c <= 'z'));
  }
  convert(argument);

  // And the bytes as they are, longer than any tail, NUL and carriage returns included.
  convert(bytes);
  return 0;
}
