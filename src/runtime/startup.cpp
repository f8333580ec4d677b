#include "runtime/startup.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "runtime/formatter.h"
#include "runtime/messages.h"
#include "runtime/output.h"
#include "runtime/platform.h"
#include "runtime/printer.h"
#include "runtime/random.h"
#include "runtime/text.h"

namespace drillpad::runtime {
namespace {

constexpr std::string_view MODULE_NAME = "DRILLPAD";
constexpr std::string_view LINE_END = "\r\n";

std::uint16_t g_error_code = 0;
CodeLocation g_current_step;
bool g_stdin_is_console = false;
bool g_stdout_is_console = false;
bool g_ending = false;  // a way out has begun; a failure inside it must not start another

void write_out(std::string_view text) {
  platform().write_standard_output(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string hex4(std::uint16_t value) {
  constexpr std::string_view DIGITS = "0123456789ABCDEF";
  std::string text(4, '0');
  for (int i = 3; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = DIGITS[value & 0xFU];
    value = static_cast<std::uint16_t>(value >> 4U);
  }
  return text;
}

// Everything a way out gives back, each once: the printer (after a failure nothing more is
// written to it) and the console.
void close_channels_after_failure() {
  printer_channel().abandon();
  console_channel().end();
}

void interrupt_cleanup() {
  end_statement();
  close_channels_after_failure();
}

[[noreturn]] void leave(ExitStatus status) {
  platform().exit_process(static_cast<int>(status));
  std::abort();  // a platform whose exit returned: never go back into the program
}

}  // namespace

void reset_runtime_state() {
  printer_channel().reset();
  end_statement();
  using_formatter() = UsingFormatter{};
  random_source().set_seed(RANDOM_START_SEED);
  g_error_code = 0;
  g_current_step = {};
  g_stdin_is_console = false;
  g_stdout_is_console = false;
  g_ending = false;
}

void enter_step(CodeLocation location) {
  g_current_step = location;
}
CodeLocation current_step() {
  return g_current_step;
}
std::uint16_t error_code() {
  return g_error_code;
}

void start_program(void (*main_module)()) {
  g_error_code = 0;
  g_ending = false;
  g_current_step = {};
  platform().start_up();

  // A user who sets NO87 to a text sees it first, as the floating-point set-up always did.
  if (const auto no87 = platform().environment("NO87")) {
    const std::size_t first = no87->find_first_not_of(' ');
    if (first != std::string::npos) {
      write_out(std::string_view(*no87).substr(first));
      write_out(LINE_END);
    }
  }

  console_channel().start_up();
  g_stdin_is_console = platform().is_console(StandardHandle::input);
  g_stdout_is_console = platform().is_console(StandardHandle::output);
  platform().install_interrupt_handler(interrupt_cleanup);

  try {
    main_module();
  } catch (const std::bad_alloc&) {
    // Texts are the only storage made at run time.
    fatal_error(ERROR_OUT_OF_STRING_SPACE);
  }
  end_program();
}

void end_program(ExitStatus status) {
  g_error_code = 0;
  end_statement();
  const DeviceStatus closed = printer_channel().close();
  if (const auto error = printer_error_for(closed)) {
    // The destination did not take the whole sheet: that is a failure, not a printed sheet.
    fatal_error(*error);
  }
  g_ending = true;
  console_channel().end();
  leave(status);
}

void fatal_error(std::uint16_t error) {
  if (g_ending) {
    // A failure while the channels are being given back: nothing more can be reported.
    leave(ExitStatus::runtime_error);
  }
  g_ending = true;
  g_error_code = error;
  end_statement();

  write_out(LINE_END);
  write_out(runtime_error_message(error));
  write_out(lookup_message(MSG_IN));
  write_out(lookup_message(MSG_MODULE));
  write_out(MODULE_NAME);
  write_out(lookup_message(MSG_AT_ADDRESS));
  write_out(hex4(g_current_step.segment));
  write_out(":");
  write_out(hex4(g_current_step.offset));
  write_out(LINE_END);

  printer_channel().abandon();

  if (g_error_code != 0 && g_stdin_is_console && g_stdout_is_console) {
    write_out(LINE_END);
    write_out(lookup_message(MSG_HIT_ANY_KEY));
    platform().wait_for_key();
    write_out(LINE_END);
  }

  console_channel().end();
  leave(ExitStatus::runtime_error);
}

void startup_failure(std::uint16_t message_number) {
  g_ending = true;
  g_error_code = message_number;
  write_out(LINE_END);
  write_out(lookup_message(message_number));
  write_out(LINE_END);
  close_channels_after_failure();
  leave(ExitStatus::runtime_error);
}

void low_level_failure(LowLevelFailure failure) {
  static constexpr std::array<std::uint16_t, 3> MESSAGES = {MSG_R6000, MSG_R6002, MSG_R6003};
  g_ending = true;
  write_out(LINE_END);
  write_out(lookup_message(MSG_RUN_TIME_ERROR));
  write_out(lookup_message(MESSAGES.at(static_cast<std::size_t>(failure))));
  close_channels_after_failure();
  leave(ExitStatus::low_level);
}

}  // namespace drillpad::runtime
