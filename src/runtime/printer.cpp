/*
 * Sends a byte stream to the printer, tracking the column so that long lines wrap. Bytes pass from
 * put_byte through write_to_device to the platform's device; a bad status there or at opening goes
 * to fatal_error, while close returns its status to the caller. The held device pointer doubles as
 * the open flag, so a byte put after close or abandon opens the destination again.
 */
#include "runtime/printer.h"

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/platform.h"
#include "runtime/startup.h"

namespace drillpad::runtime {
namespace {

constexpr std::uint8_t CR = 0x0D;
constexpr std::uint8_t LF = 0x0A;
constexpr std::uint8_t BACKSPACE = 0x08;
constexpr std::string_view FILE_PREFIX = "file:";

}  // namespace

std::optional<std::uint16_t> printer_error_for(DeviceStatus status) {
  switch (status) {
    case DeviceStatus::ok:
      return std::nullopt;
    case DeviceStatus::unavailable:
      return ERROR_DEVICE_UNAVAILABLE;
    case DeviceStatus::permission_denied:
      return ERROR_PERMISSION_DENIED;
    case DeviceStatus::out_of_paper:
      return ERROR_OUT_OF_PAPER;
    case DeviceStatus::offline:
      return ERROR_DEVICE_TIMEOUT;
    case DeviceStatus::fault:
      return ERROR_DEVICE_FAULT;
    case DeviceStatus::io_error:
      return ERROR_DEVICE_IO;
  }
  return ERROR_DEVICE_IO;
}

PrinterTarget printer_target_from_setting(const std::optional<std::string>& setting) {
  // Tested first because front() below needs a non-empty string.
  if (!setting || setting->empty()) {
    return {PrinterTarget::Kind::spooler, ""};
  }
  if (setting->front() == '/') {
    return {PrinterTarget::Kind::device, *setting};
  }
  // "file:/tmp/sheet" gives the path "/tmp/sheet"; "file:" alone gives an empty path.
  if (setting->starts_with(FILE_PREFIX)) {
    return {PrinterTarget::Kind::file, setting->substr(FILE_PREFIX.size())};
  }
  return {PrinterTarget::Kind::spooler, *setting};
}

PrinterChannel& printer_channel() {
  static PrinterChannel channel;
  return channel;
}

void PrinterChannel::open() {
  const PrinterTarget target =
      printer_target_from_setting(platform().environment("DRILLPAD_PRINTER"));
  PrinterOpenResult opened = platform().open_printer(target);
  if (opened.status != DeviceStatus::ok || opened.device == nullptr) {
    const auto error = printer_error_for(opened.status);
    // The fallback covers a status of ok that came without a device, which has no error number.
    fatal_error(error.value_or(ERROR_DEVICE_UNAVAILABLE));
  }
  device_ = std::move(opened.device);
}

void PrinterChannel::write_to_device(std::uint8_t byte) {
  const DeviceStatus status = device_->write_byte(byte);
  if (const auto error = printer_error_for(status)) {
    fatal_error(*error);  // the bytes before this one have been handed over; this one is not resent
  }
}

void PrinterChannel::put_byte(std::uint8_t byte) {
  if (device_ == nullptr) {
    open();
  }
  // Each byte from 0x20 up counts as one column, even inside a multi-byte character; tab and line
  // feed leave the column alone.
  if (byte >= 0x20) {
    ++column_;
  } else if (byte == CR) {
    column_ = 0;
  } else if (byte == BACKSPACE && column_ > 0) {
    --column_;
  }

  // The line feed of a line end was already sent right after its carriage return.
  const bool merged_line_feed = byte == LF && in_line_end_ && last_byte_was_cr_;
  if (!merged_line_feed) {
    write_to_device(byte);
  }
  if (byte == CR) {
    last_byte_was_cr_ = true;
    // Bypasses put_byte, so the flag stays set and the line feed line_end puts next is dropped;
    // one put outside line_end is still sent.
    write_to_device(LF);
  } else {
    last_byte_was_cr_ = false;
  }

  // The 80th character moves the column from 79 to 80 and brings CR LF at once, so a line_end
  // right after it leaves a blank line.
  if (byte >= 0x20 && column_ >= PRINTER_WIDTH) {
    line_end();  // automatic wrap: the line holds at most PRINTER_WIDTH characters
  }
}

void PrinterChannel::line_end() {
  const bool outer = !in_line_end_;
  in_line_end_ = true;
  put_byte(CR);
  put_byte(LF);
  if (outer) {
    in_line_end_ = false;
  }
}

DeviceStatus PrinterChannel::close() {
  if (device_ == nullptr) {
    return DeviceStatus::ok;
  }
  // Marked closed before it is closed, so that a failure here cannot close it twice.
  std::unique_ptr<PrinterDevice> device = std::move(device_);
  return device->finish();
}

void PrinterChannel::abandon() {
  if (device_ == nullptr) {
    return;
  }
  std::unique_ptr<PrinterDevice> device = std::move(device_);
  device->abandon();
}

}  // namespace drillpad::runtime
