// Drives the formatter with arbitrary templates and item sequences.
//
// Input: one byte n, then a template of n bytes (fewer if the input ends), then items until the
// input ends, each a tag byte:
//   tag % 4 == 0 or 1  a number, the next four bytes its bits (missing bytes are zero);
//   tag % 4 == 2       a text, the next byte its length (mod 8), then its bytes;
//   tag % 4 == 3       the statement ends and a new one begins with the same template.
// Checks: nothing crashes; the only errors are 5 and 13, and 6 for a number that is not finite;
// every field text has one of the shapes the formatter promises.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/formatter.h"
#include "runtime/numbers.h"
#include "runtime/output.h"
#include "runtime/platform.h"
#include "runtime/startup.h"
#include "runtime/text.h"

namespace {

using namespace drillpad::runtime;

struct Exit {};

class NullDevice final : public PrinterDevice {
 public:
  DeviceStatus write_byte(std::uint8_t /*byte*/) override { return DeviceStatus::ok; }
  DeviceStatus finish() override { return DeviceStatus::ok; }
  void abandon() override {}
};

class FuzzPlatform final : public Platform {
 public:
  ClockReading read_clock() override { return {}; }
  std::string command_tail() override { return "\r"; }
  std::optional<std::string> environment(const char* /*name*/) override { return std::nullopt; }
  void write_standard_output(const std::uint8_t* /*bytes*/, std::size_t /*count*/) override {}
  bool is_console(StandardHandle /*handle*/) override { return false; }
  int console_columns() override { return 80; }
  void wait_for_key() override {}
  PrinterOpenResult open_printer(const PrinterTarget& /*target*/) override {
    return {DeviceStatus::ok, std::make_unique<NullDevice>()};
  }
  void install_interrupt_handler(void (* /*cleanup*/)()) override {}
  [[noreturn]] void exit_process(int /*status*/) override { throw Exit{}; }
};

void require(bool condition) {
  if (!condition) {
    __builtin_trap();
  }
}

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The shapes of a field text of width p: right-aligned in p characters, "%" with the sign and
// 1 to 4 characters too many, or "%", a space or "-", max(p - 1, 1) digits, "E+", two digits.
void check_field_text(float value, int p) {
  const std::string text = numeric_field_text(value, p);
  const auto width = static_cast<std::size_t>(p);
  const bool negative = value < 0.0F;
  if (text.front() != '%') {
    require(text.size() == width);
    const std::string_view body = std::string_view(text).substr(text.find_first_not_of(' '));
    if (negative) {
      require(body.front() == '-');
      require(body.size() == 1 ? width == 1 : all_digits(body.substr(1)));
    } else {
      require(all_digits(body));
    }
    return;
  }
  const std::string_view rest = std::string_view(text).substr(1);
  const std::size_t shown = width == 1 ? 1 : width - 1;
  if (rest.size() == shown + 5 && rest.substr(shown + 1, 2) == "E+") {
    require(rest.front() == (negative ? '-' : ' '));
    require(all_digits(rest.substr(1, shown)) && rest[1] != '0');
    require(all_digits(rest.substr(shown + 3)));
    return;
  }
  const std::string_view digits = negative ? rest.substr(1) : rest;
  require(!negative || rest.front() == '-');
  require(all_digits(digits) && digits.front() != '0');
  const std::size_t n = rest.size();
  require(n > width && n <= width + 4);
}

void check_digits(float value) {
  const DecimalDigits d = decimal_digits(value);
  require(!d.digits.empty() && d.digits.size() <= SIGNIFICANT_DIGITS && all_digits(d.digits));
  require(d.digits == "0" || (d.digits.front() != '0' && d.digits.back() != '0'));
  require(d.negative == (value < 0.0F));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzPlatform fuzz_platform;
  set_platform(&fuzz_platform);
  reset_runtime_state();

  std::size_t at = 0;
  auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };

  const std::size_t length = next();
  const std::size_t taken = std::min(length, size - at);
  const std::string format_template(reinterpret_cast<const char*>(data + at), taken);
  at += taken;

  bool last_item_not_finite = false;
  try {
    select_printer();
    using_formatter().begin_line(format_template);
    while (at < size) {
      const std::uint8_t tag = next();
      switch (tag % 4) {
        case 0:
        case 1: {
          std::uint32_t bits = 0;
          for (int i = 0; i < 4; ++i) {
            bits = (bits << 8U) | next();
          }
          float value = 0.0F;
          std::memcpy(&value, &bits, sizeof value);
          last_item_not_finite = !std::isfinite(value);
          if (!last_item_not_finite) {
            check_digits(value);
            for (int p = 1; p <= MAX_NUMERIC_FIELD_WIDTH; ++p) {
              check_field_text(value, p);
            }
          }
          using_formatter().put_number(value);
          break;
        }
        case 2: {
          const std::size_t text_length = next() % 8U;
          const std::size_t text_taken = std::min(text_length, size - at);
          last_item_not_finite = false;
          using_formatter().put_text(
              std::string_view(reinterpret_cast<const char*>(data + at), text_taken));
          at += text_taken;
          break;
        }
        default:
          using_formatter().end_line();
          select_printer();
          using_formatter().begin_line(format_template);
          break;
      }
    }
    using_formatter().end_line();
  } catch (const Exit&) {
    const std::uint16_t error = error_code();
    require(error == ERROR_ILLEGAL_FUNCTION_CALL || error == ERROR_TYPE_MISMATCH ||
            (error == ERROR_OVERFLOW && last_item_not_finite));
  }

  reset_runtime_state();
  return 0;
}
