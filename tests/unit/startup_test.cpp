/*
 * Checks how the program starts, fails and ends, as seen from outside: exit status, standard
 * output, keys read and printer activity. Small main modules are run on a fake platform; they
 * record a step with `enter_step` and then fail, return or end normally. A fatal error reports the
 * recorded step, so the step has to be entered before the failure. Run-time errors and start-up
 * failures give status 1, low-level failures 255.
 */
#include "runtime/startup.h"

#include <gtest/gtest.h>

#include <string>

#include "drill/flow.h"
#include "runtime/messages.h"
#include "runtime/output.h"
#include "runtime/printer.h"
#include "support/fake_platform.h"

namespace drillpad::runtime {
namespace {

using testing::FakePlatform;

// Reported as segment and offset in four-digit hex, 0C1D:0048; the leading zeros show that both
// parts are padded.
constexpr CodeLocation FAILING_STEP{0x0C1D, 0x0048};

void fail_with_overflow() {
  enter_step(FAILING_STEP);
  fatal_error(6);
}

// Fails while the printer is the selected output, which lets the test see that the report still
// goes to standard output.
void print_then_fail_with_paper_out() {
  enter_step(FAILING_STEP);
  select_printer();
  put_char('A');
  fatal_error(ERROR_OUT_OF_PAPER);
}

void return_without_ending() {}

TEST(FatalError, ReportsMessageModuleAndLocationWithoutPromptWhenRedirected) {
  FakePlatform fake;
  EXPECT_EQ(fake.run(fail_with_overflow), 1);
  EXPECT_EQ(fake.standard_output, "\r\nOverflow in module DRILLPAD at address 0C1D:0048\r\n");
  EXPECT_EQ(fake.keys_read, 0);
}

// The prompt needs both handles: with input redirected nobody could press a key, and with output
// redirected nobody would see the request.
TEST(FatalError, PromptsForAKeyOnlyWhenBothHandlesAreTerminals) {
  struct Case {
    bool in;
    bool out;
    bool prompt;
  };
  for (const Case c :
       {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
    FakePlatform fake;
    fake.stdin_console = c.in;
    fake.stdout_console = c.out;
    EXPECT_EQ(fake.run(fail_with_overflow), 1);
    const std::string report = "\r\nOverflow in module DRILLPAD at address 0C1D:0048\r\n";
    if (c.prompt) {
      // The report already ends its line, so the prompt's own leading line end leaves a blank line
      // between them.
      EXPECT_EQ(fake.standard_output, report + "\r\nHit any key to return to system\r\n");
      EXPECT_EQ(fake.keys_read, 1);
    } else {
      EXPECT_EQ(fake.standard_output, report);
      EXPECT_EQ(fake.keys_read, 0);
    }
  }
}

TEST(FatalError, AbandonsAnOpenPrinterOnceAndWritesNothingMoreToIt) {
  FakePlatform fake;
  EXPECT_EQ(fake.run(print_then_fail_with_paper_out), 1);
  EXPECT_EQ(fake.printed, "A");
  // Abandoning and finishing are alternative ends for a printer job: after a fatal error the count
  // must be one abandon and no finish.
  EXPECT_EQ(fake.printer_abandons, 1);
  EXPECT_EQ(fake.printer_finishes, 0);
  EXPECT_EQ(fake.standard_output, "\r\nOut of paper in module DRILLPAD at address 0C1D:0048\r\n");
}

TEST(MessageTable, HoldsTheRunTimeMessagesAndFallsBackToUnprintableError) {
  struct Case {
    std::uint16_t error;
    const char* text;
  };
  // The last four codes have no message of their own and take the fallback; 0 and 255 are the ends
  // of the byte range.
  for (const Case c :
       {Case{5, "Illegal function call"}, Case{6, "Overflow"}, Case{7, "Out of memory"},
        Case{11, "Division by zero"}, Case{13, "Type mismatch"}, Case{14, "Out of string space"},
        Case{24, "Device timeout"}, Case{25, "Device fault"}, Case{27, "Out of paper"},
        Case{57, "Device I/O error"}, Case{68, "Device unavailable"}, Case{70, "Permission denied"},
        Case{1, "Unprintable error"}, Case{200, "Unprintable error"},
        Case{255, "Unprintable error"}, Case{0, "Unprintable error"}}) {
    EXPECT_EQ(runtime_error_message(c.error), c.text) << c.error;
  }
  EXPECT_EQ(lookup_message(MSG_HIT_ANY_KEY), "Hit any key to return to system");
  // The plain lookup gives an empty text for an unknown number; the "Unprintable error" fallback
  // belongs to `runtime_error_message`.
  EXPECT_TRUE(lookup_message(0x7777).empty());
}

TEST(StartupFailure, WritesTheMessageBetweenLineEndsWithNoLocationOrPrompt) {
  FakePlatform fake;
  // Both handles are terminals here, the setting in which a fatal error would prompt, so zero keys
  // read shows that this path never asks.
  fake.stdin_console = fake.stdout_console = true;
  const int status =
      FakePlatform::exit_status_of([] { startup_failure(MSG_STARTUP_OUT_OF_MEMORY); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(fake.standard_output, "\r\nOut of memory\r\n");
  EXPECT_EQ(fake.keys_read, 0);
}

TEST(LowLevelFailure, WritesTheRunTimeErrorTextAndEndsWithStatus255) {
  struct Case {
    LowLevelFailure failure;
    const char* text;
  };
  for (const Case c :
       {Case{LowLevelFailure::stack_overflow, "\r\nrun-time error R6000\r\n- stack overflow\r\n"},
        Case{LowLevelFailure::floating_point_not_loaded,
             "\r\nrun-time error R6002\r\n- floating point not loaded\r\n"},
        Case{LowLevelFailure::integer_divide_by_zero,
             "\r\nrun-time error R6003\r\n- integer divide by 0\r\n"}}) {
    FakePlatform fake;
    EXPECT_EQ(FakePlatform::exit_status_of([&] { low_level_failure(c.failure); }), 255);
    EXPECT_EQ(fake.standard_output, c.text);
  }
}

TEST(StartProgram, WritesTheNo87ValueFirstWhenItIsNotBlank) {
  struct Case {
    const char* value;
    const char* written;
  };
  // Leading blanks are dropped and trailing ones kept: "  no coprocessor " is written as "no
  // coprocessor " plus a line end. A value of blanks alone writes nothing, not even the line end.
  for (const Case c : {Case{"", ""}, Case{"   ", ""}, Case{"x", "x\r\n"},
                       Case{"  no coprocessor ", "no coprocessor \r\n"}}) {
    FakePlatform fake;
    fake.env["NO87"] = c.value;
    EXPECT_EQ(fake.run(drill::run_drill), 2);
    EXPECT_TRUE(fake.standard_output.starts_with(c.written)) << c.value;
    // An empty `written` matches any output above, so this check carries the blank cases: the 20
    // characters of the usage line must follow at once, at offset 0 when nothing was written.
    EXPECT_EQ(fake.standard_output.substr(std::string(c.written).size(), 20),
              "Usage:  DRILLPAD t\r\n");
  }
}

TEST(StartProgram, AMainModuleThatReturnsEndsInOrder) {
  FakePlatform fake;
  EXPECT_EQ(fake.run(return_without_ending), 0);
  EXPECT_EQ(fake.standard_output, "");
  EXPECT_EQ(fake.printer_opens, 0);
}

TEST(EndProgram, APrinterThatFailsToFinishIsReportedNotCountedAsPrinted) {
  FakePlatform fake;
  // The characters are accepted and only the finish fails, so `end_program` has to turn that
  // status into a fatal error: status 1 instead of 0, reported at the last step entered.
  fake.finish_status = DeviceStatus::io_error;
  const int status = fake.run([] {
    enter_step(FAILING_STEP);
    select_printer();
    write_line("");
    end_program();
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(fake.printed, "\r\n");
  EXPECT_EQ(fake.standard_output,
            "\r\nDevice I/O error in module DRILLPAD at address 0C1D:0048\r\n");
}

}  // namespace
}  // namespace drillpad::runtime
