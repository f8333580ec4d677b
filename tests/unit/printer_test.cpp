/*
 * Checks which bytes the printer channel puts on the device, how it tracks the column, when it
 * opens and closes the device, and how a device fault ends a run. Statements select the printer,
 * write through the current channel and so reach the FakePlatform, which records the bytes and
 * counts opens, finishes and abandons. The channel is shared through `printer_channel()`, so the
 * cases that write make their own FakePlatform first and count on starting at column 0 with the
 * device closed. Choosing the destination from its setting is tested separately, without any
 * device.
 */
#include "runtime/printer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/output.h"
#include "runtime/startup.h"
#include "support/fake_platform.h"

namespace drillpad::runtime {
namespace {

using testing::FakePlatform;

// Error reports show these two numbers in hex as 0C1D:00A2. report() spells out the same address
// as text, so the two must change together.
constexpr CodeLocation PRINTING_STEP{0x0C1D, 0x00A2};
const std::string CRLF = "\r\n";

std::string times(std::size_t count, char c = 'x') {
  return std::string(count, c);
}

// One statement of bytes written with put_char, as the formatter writes a cell.
void put_bytes(std::string_view bytes) {
  // put_char takes no channel argument, so the printer has to be the current channel before the
  // first byte.
  select_printer();
  for (const char c : bytes) {
    put_char(static_cast<std::uint8_t>(c));
  }
  end_statement();
}

// write_line adds the line end itself, so an empty text gives just CR LF.
void print_line(std::string_view text) {
  select_printer();
  write_line(text);
}

// A line holds 80 columns. Bytes from put_char fill it up and wrap, while a text from write_line
// is first measured as a whole against the rest of the line. The column carries over from one
// statement to the next, which is why each case checks it as well as the bytes.
TEST(PrinterChannel, StatementsPutTheseBytesOnTheDeviceAndLeaveThisColumn) {
  struct Case {
    const char* name;
    std::function<void()> statements;
    std::string bytes;
    int column;
  };
  // Three cells make 78 columns, two short of the width, so a row does not wrap and its break adds
  // exactly three line ends.
  const std::string cell = times(26, 'c');
  const Case cases[] = {
      {"78 bytes and an empty line: one line end",
       [] {
         put_bytes(times(78));
         print_line("");
       },
       times(78) + CRLF, 0},
      {"80 bytes wrap, so the empty line after them is an empty printer line",
       [] {
         // The 80th byte already brings a line end and sets the column to 0, so the empty line
         // that follows adds a second CR LF.
         put_bytes(times(80));
         print_line("");
       },
       times(80) + CRLF + CRLF, 0},
      {"81 bytes in one statement", [] { put_bytes(times(81)); }, times(80) + CRLF + "x", 1},
      {"the form feed line at column 0", [] { print_line("\f"); }, "\f\r\n", 0},
      {"an empty line at column 0", [] { print_line(""); }, CRLF, 0},
      {"an empty line at column 53, kept from the statement before",
       [] {
         put_bytes(times(53));
         print_line("");
       },
       times(53) + CRLF, 0},
      {"an empty line at column 79",
       [] {
         // Column 79 is the last one at which the line is still open, so here the empty line only
         // ends it: one CR LF, not two.
         put_bytes(times(79));
         print_line("");
       },
       times(79) + CRLF, 0},
      {"a row of three cells and its break",
       [&cell] {
         put_bytes(cell + cell + cell);
         print_line("");
         print_line("");
         print_line("");
       },
       cell + cell + cell + CRLF + CRLF + CRLF, 0},
      {"a carriage return of its own brings its line feed; a line feed of its own is written",
       [] { put_bytes("a\r\nb"); }, "a\r\n\nb", 1},
      {"a backspace steps back, but not before column 0", [] { put_bytes("\bab\b"); }, "\bab\b", 1},
      {"a tab and a form feed leave the column", [] { put_bytes("ab\t\f"); }, "ab\t\f", 2},
      {"a text that does not fit on the rest of the line starts a new one",
       [] {
         // 60 + 30 = 90 is more than 80, so a CR LF goes out before the text and the 30 characters
         // stay together.
         put_bytes(times(60));
         print_line(times(30, 'y'));
       },
       times(60) + CRLF + times(30, 'y') + CRLF, 0},
      {"a text longer than the line wraps at the width", [] { print_line(times(81, 'y')); },
       times(80, 'y') + CRLF + "y" + CRLF, 0},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    c.statements();
    EXPECT_EQ(fake.printed, c.bytes) << c.name;
    EXPECT_EQ(printer_channel().column(), c.column) << c.name;
    // The device stays open between the statements of a case, so even four of them count one open.
    EXPECT_EQ(fake.printer_opens, 1) << c.name;
  }
}

TEST(PrinterChannel, OpensTheSetDestinationAtTheFirstByteAndNotBefore) {
  FakePlatform fake;
  fake.env["DRILLPAD_PRINTER"] = "/dev/usb/lp0";
  // A statement that writes nothing must leave the device alone, so a run that prints nothing
  // never opens a printer.
  select_printer();
  end_statement();
  EXPECT_EQ(fake.printer_opens, 0);
  EXPECT_FALSE(printer_channel().is_open());

  put_bytes("ab");
  print_line("");
  EXPECT_EQ(fake.printer_opens, 1);
  // This must be an ASSERT: the next lines dereference the optional, which is undefined when it is
  // empty.
  ASSERT_TRUE(fake.opened_target.has_value());
  EXPECT_EQ(fake.opened_target->kind, PrinterTarget::Kind::device);
  EXPECT_EQ(fake.opened_target->name, "/dev/usb/lp0");
}

TEST(PrinterChannel, ClosingWritesNothingAndHappensOnce) {
  FakePlatform fake;
  EXPECT_EQ(printer_channel().close(), DeviceStatus::ok);  // never opened: nothing to finish
  EXPECT_EQ(fake.printer_finishes, 0);

  print_line("");
  EXPECT_EQ(printer_channel().close(), DeviceStatus::ok);
  // Another close, or an abandon after it, finds nothing left to do: the finish count stays at 1
  // and the abandon count at 0.
  EXPECT_EQ(printer_channel().close(), DeviceStatus::ok);
  printer_channel().abandon();
  EXPECT_EQ(fake.printed, CRLF);
  EXPECT_EQ(fake.printer_finishes, 1);
  EXPECT_EQ(fake.printer_abandons, 0);
}

TEST(PrinterTarget, TheSettingNamesTheDestination) {
  using Kind = PrinterTarget::Kind;
  struct Case {
    std::optional<std::string> setting;
    Kind kind;
    const char* name;
  };
  // An unset and an empty setting both mean the spooler with no name. The "file:" prefix is cut
  // off the name and matched by case, so "FILE:sheet.txt" stays whole as a spooler name; a device
  // path keeps its leading slash.
  const Case cases[] = {
      {std::nullopt, Kind::spooler, ""},
      {"", Kind::spooler, ""},
      {"/dev/usb/lp0", Kind::device, "/dev/usb/lp0"},
      {"/dev/ttyS0", Kind::device, "/dev/ttyS0"},
      {"file:sheet.txt", Kind::file, "sheet.txt"},
      {"file:/tmp/a b.prn", Kind::file, "/tmp/a b.prn"},
      {"office-laser", Kind::spooler, "office-laser"},
      {"dev/lp0", Kind::spooler, "dev/lp0"},  // only an absolute path is a device
      {"FILE:sheet.txt", Kind::spooler, "FILE:sheet.txt"},
  };
  for (const Case& c : cases) {
    const PrinterTarget target = printer_target_from_setting(c.setting);
    EXPECT_EQ(target.kind, c.kind) << c.setting.value_or("(unset)");
    EXPECT_EQ(target.name, c.name) << c.setting.value_or("(unset)");
  }
}

struct StatusCase {
  DeviceStatus status;
  const char* message;
};
// Both fault tests loop over this table, so a status left out of it is not tested there.
constexpr StatusCase DEVICE_FAULTS[] = {
    {DeviceStatus::unavailable, "Device unavailable"},
    {DeviceStatus::permission_denied, "Permission denied"},
    {DeviceStatus::out_of_paper, "Out of paper"},
    {DeviceStatus::offline, "Device timeout"},
    {DeviceStatus::fault, "Device fault"},
    {DeviceStatus::io_error, "Device I/O error"},
};

std::string report(const char* message) {
  return std::string("\r\n") + message + " in module DRILLPAD at address 0C1D:00A2\r\n";
}

TEST(PrinterChannel, AFailedOpenIsReportedBeforeAnyByteIsWritten) {
  for (const StatusCase& c : DEVICE_FAULTS) {
    FakePlatform fake;
    fake.open_status = c.status;
    const int status = fake.run([] {
      // The step has to be entered before the write, because the report takes its address from the
      // current step.
      enter_step(PRINTING_STEP);
      put_bytes("a");
      end_program();
    });
    EXPECT_EQ(status, 1) << c.message;
    EXPECT_EQ(fake.standard_output, report(c.message));
    EXPECT_EQ(fake.printed, "");
    // Neither count can be negative, so a sum of 0 means both are 0: a device that failed to open
    // must not be closed in either way.
    EXPECT_EQ(fake.printer_finishes + fake.printer_abandons, 0) << c.message;
  }
}

TEST(PrinterChannel, AFaultLeavesTheBytesBeforeItAndClosesTheDeviceOnce) {
  // 81 bytes put the stream "80 x, CR, LF, x" on the device; each fault is met at one byte.
  const std::string stream = times(80) + CRLF + "x";
  // Offset 0 is the first x, 80 the CR and 81 the LF that the wrap adds, and 82 the x on the new
  // line. Faults are thus also met in bytes the channel adds by itself.
  for (const std::size_t at : {std::size_t{0}, std::size_t{80}, std::size_t{81}, std::size_t{82}}) {
    for (const StatusCase& c : DEVICE_FAULTS) {
      FakePlatform fake;
      fake.fail_at_byte = at;
      fake.fail_status = c.status;
      const int status = fake.run([] {
        enter_step(PRINTING_STEP);
        put_bytes(times(81));
        end_program();
      });
      EXPECT_EQ(status, 1) << c.message << " at " << at;
      EXPECT_EQ(fake.standard_output, report(c.message)) << at;
      // The byte that meets the fault is not printed: at 81 the device holds 80 x and the CR.
      EXPECT_EQ(fake.printed, stream.substr(0, at)) << c.message << " at " << at;
      // After a fault the device is abandoned, not finished, and the end of the run must not close
      // it again.
      EXPECT_EQ(fake.printer_abandons, 1) << c.message << " at " << at;
      EXPECT_EQ(fake.printer_finishes, 0) << c.message << " at " << at;
    }
  }
}

}  // namespace
}  // namespace drillpad::runtime
