// Output statements and the console channel.
//
// All output goes through statements on one channel at a time: a statement writes on the console
// unless it begins with `select_printer`, and it ends with `write_line` (with a line end) or
// `end_statement` (without). Bytes reach the channel one at a time, the moment they are produced;
// no channel buffers a line.
#pragma once

#include <cstdint>
#include <string_view>

namespace drillpad::runtime {

// What every channel offers to the statement operations.
class Channel {
 public:
  virtual ~Channel() = default;
  Channel() = default;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  virtual void put_byte(std::uint8_t byte) = 0;
  virtual void line_end() = 0;
  virtual int width() const = 0;
  // 0-based column of the next character.
  virtual int column() const = 0;
};

// The terminal or, when standard output is not a terminal, whatever it is redirected to. Both
// modes write the bytes in order with CR LF line ends; the width is the terminal's column count
// in screen mode and 80 otherwise. A failing write is ignored.
class ConsoleChannel final : public Channel {
 public:
  enum class Mode { screen, redirected };

  void put_byte(std::uint8_t byte) override;
  void line_end() override;
  int width() const override { return width_; }
  int column() const override { return column_; }

  // Decides the mode and width once, before the main flow.
  void start_up();
  // Called at every orderly end; nothing is left to give back on a terminal.
  void end();
  Mode mode() const { return mode_; }

 private:
  Mode mode_ = Mode::redirected;
  int width_ = 80;
  int column_ = 0;
};

ConsoleChannel& console_channel();

// Begins a printer statement: the current channel becomes the printer until the statement ends.
// Writes nothing and does not open the printer.
void select_printer();
// Writes one byte on the current channel.
void put_char(std::uint8_t c);
// Fit rule, the text's bytes, the line end; then ends the statement.
void write_line(std::string_view text);
// Ends the statement without writing; the current channel becomes the console again.
void end_statement();

Channel& current_channel();

}  // namespace drillpad::runtime
