/*
 * Sends the bytes of output statements to the current channel and keeps the console's column in
 * step with them. The shared g_current names that channel: select_printer points it at the
 * printer, and end_statement, which write_line also calls, sets it back to the console.
 * ConsoleChannel::start_up must run before the width reflects the real terminal.
 */
#include "runtime/output.h"

#include <algorithm>
#include <cstdint>

#include "runtime/platform.h"
#include "runtime/printer.h"

namespace drillpad::runtime {
namespace {

constexpr int REDIRECTED_WIDTH = 80;
constexpr int MAX_WIDTH = 255;  // the width is an 8-bit count
constexpr std::uint8_t CR = 0x0D;
constexpr std::uint8_t LF = 0x0A;

// Null until the first call of current_channel, which then picks the console.
Channel* g_current = nullptr;

}  // namespace

ConsoleChannel& console_channel() {
  static ConsoleChannel channel;
  return channel;
}

void ConsoleChannel::start_up() {
  column_ = 0;
  if (platform().is_console(StandardHandle::output)) {
    mode_ = Mode::screen;
    width_ = std::clamp(platform().console_columns(), 1, MAX_WIDTH);
  } else {
    mode_ = Mode::redirected;
    width_ = REDIRECTED_WIDTH;
  }
}

void ConsoleChannel::end() {
  // A terminal is written with ordinary bytes; there is no cursor shape or position to give back.
}

// CR returns to column 0, other bytes below 0x20 leave the column alone, and the count stops at
// 255.
void ConsoleChannel::put_byte(std::uint8_t byte) {
  platform().write_standard_output(&byte, 1);
  if (byte == CR) {
    column_ = 0;
  } else if (byte >= 0x20) {
    column_ = std::min(column_ + 1, MAX_WIDTH);
  }
}

void ConsoleChannel::line_end() {
  static constexpr std::uint8_t LINE_END[] = {CR, LF};
  platform().write_standard_output(LINE_END, sizeof LINE_END);
  column_ = 0;
}

Channel& current_channel() {
  if (g_current == nullptr) {
    g_current = &console_channel();
  }
  return *g_current;
}

void select_printer() {
  g_current = &printer_channel();
}

void put_char(std::uint8_t c) {
  current_channel().put_byte(c);
}

void write_line(std::string_view text) {
  Channel& channel = current_channel();
  const auto n = static_cast<long>(text.size());
  const int column = channel.column();
  // With width 80 and column 70, 10 bytes fit but 11 start a new line. At column 0 a long text
  // gets no extra line end.
  if (n > channel.width() - column && column > 0) {
    channel.line_end();
  }
  for (const char c : text) {
    channel.put_byte(static_cast<std::uint8_t>(c));
  }
  channel.line_end();
  end_statement();
}

void end_statement() {
  g_current = &console_channel();
}

}  // namespace drillpad::runtime
