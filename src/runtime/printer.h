// PrinterChannel: the printer the drill sheet goes to.
//
// The destination comes from the environment variable DRILLPAD_PRINTER: a path starting with "/"
// is a printer device file, "file:PATH" prints to a file, anything else (unset and empty included)
// is a spooler queue. The channel opens its destination at the first byte written to it, never
// before; every byte is handed over by its own write, in order, with no buffering.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "runtime/output.h"
#include "runtime/platform.h"

namespace drillpad::runtime {

inline constexpr int PRINTER_WIDTH = 80;

// Run-time error numbers of printer faults.
inline constexpr std::uint16_t ERROR_DEVICE_TIMEOUT = 24;
inline constexpr std::uint16_t ERROR_DEVICE_FAULT = 25;
inline constexpr std::uint16_t ERROR_OUT_OF_PAPER = 27;
inline constexpr std::uint16_t ERROR_DEVICE_IO = 57;
inline constexpr std::uint16_t ERROR_DEVICE_UNAVAILABLE = 68;
inline constexpr std::uint16_t ERROR_PERMISSION_DENIED = 70;

// The run-time error a device status stands for; nullopt for `ok`.
std::optional<std::uint16_t> printer_error_for(DeviceStatus status);

// The destination named by a DRILLPAD_PRINTER value (nullopt: the variable is unset).
PrinterTarget printer_target_from_setting(const std::optional<std::string>& setting);

class PrinterChannel final : public Channel {
 public:
  // Writing one byte: opens the destination first if needed, keeps the column, merges the line
  // feed of a line end into the one sent after each carriage return, and wraps at the width.
  // A fault ends the program through `fatal_error`.
  void put_byte(std::uint8_t byte) override;
  // A carriage return (which brings its line feed) and a line feed that the merge drops.
  void line_end() override;
  int width() const override { return PRINTER_WIDTH; }
  int column() const override { return column_; }

  bool is_open() const { return device_ != nullptr; }

  // Orderly close: the channel is marked closed first, then the destination is finished. Returns
  // the status of finishing it; a channel that was never opened returns `ok` and touches nothing.
  DeviceStatus close();
  // Close after a failure or an interrupt: nothing more is written; an unfinished job is cancelled.
  void abandon();
  // Back to the start state: closed, column 0.
  void reset() {
    abandon();
    column_ = 0;
    last_byte_was_cr_ = false;
    in_line_end_ = false;
  }

 private:
  void open();
  void write_to_device(std::uint8_t byte);

  std::unique_ptr<PrinterDevice> device_;
  int column_ = 0;
  bool last_byte_was_cr_ = false;
  bool in_line_end_ = false;
};

PrinterChannel& printer_channel();

}  // namespace drillpad::runtime
