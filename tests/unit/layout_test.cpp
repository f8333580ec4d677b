/*
 * Compares the bytes that the sheet's layout functions and a whole drill run put on a fake printer
 * with the text expected there. A FakePlatform made at the start of each case gathers printer
 * bytes in `printed`, which keeps growing until it is cleared. The layout tests call the printing
 * functions directly. The run tests set clock, arguments or a fault first and then go through
 * `fake.run`, whose result is the exit status: 0 for a finished sheet, 1 after a printer fault, 2
 * for a refused argument.
 */
#include "drill/layout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "drill/flow.h"
#include "runtime/output.h"
#include "support/fake_platform.h"

namespace drillpad::drill {
namespace {

using testing::FakePlatform;

// Binary mode keeps CR LF pairs as they are stored on platforms that translate line ends. A file
// that cannot be opened gives an empty string, so the comparison fails without an exception.
std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(DRILLPAD_FIXTURE_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SheetLayout, CellsOfEachOperatorAreTwentySixCharactersWithoutLineEnd) {
  struct Case {
    Problem problem;
    const char* worksheet;
    const char* answer;
  };
  for (const Case& c : {
           Case{{7, "+", 5}, "  7 +  5 = _______        ", "  7 +  5 =  12            "},
           Case{{7, "-", 3}, "  7 -  3 = _______        ", "  7 -  3 =   4            "},
           Case{{24, "/", 4}, " 24 /  4 = _______        ", " 24 /  4 =   6            "},
           Case{{12, "*", 12}, " 12 * 12 = _______        ", " 12 * 12 = 144            "},
           Case{{5, "-", 5}, "  5 -  5 = _______        ", "  5 -  5 =   0            "},
       }) {
    FakePlatform fake;
    print_worksheet_cell(c.problem);
    EXPECT_EQ(fake.printed, c.worksheet);
    fake.printed.clear();
    print_answer_cell(c.problem);
    EXPECT_EQ(fake.printed, c.answer);
    // Printing a cell must not leave the printer selected, or later console text would go to the
    // sheet.
    EXPECT_EQ(&runtime::current_channel(), &runtime::console_channel());
  }
}

TEST(SheetLayout, AnEmptyOperatorShowsABlankAndThePreviousResult) {
  FakePlatform fake;
  print_answer_cell({7, "", 5});
  EXPECT_EQ(fake.printed, "  7    5 =   0            ");  // nothing set the result yet
  fake.printed.clear();
  print_answer_cell({7, "*", 5});
  print_answer_cell({2, "", 9});
  // The first answer cell fills 26 characters, so the second starts at offset 26. Its 35 is 7 * 5,
  // left over from the cell before.
  EXPECT_EQ(fake.printed.substr(26), "  2    9 =  35            ");
}

TEST(SheetLayout, OnlyEveryThirdProblemEndsTheRowWithTwoEmptyLines) {
  FakePlatform fake;
  for (int n = 1; n <= 60; ++n) {
    fake.printed.clear();
    print_row_break(static_cast<float>(n));
    // The first CR LF ends the row itself and the other two make the empty lines; n = 3 gives all
    // three, n = 4 nothing.
    EXPECT_EQ(fake.printed, n % 3 == 0 ? "\r\n\r\n\r\n" : "") << n;
  }
}

TEST(SheetLayout, ThePageEjectIsAFormFeedOnALineOfItsOwn) {
  FakePlatform fake;
  eject_page();
  EXPECT_EQ(fake.printed, "\x0c\r\n");
}

TEST(RunDrill, TheNoonSubtractionRunSendsTheExpectedSheetAndEndsPrinted) {
  FakePlatform fake;
  // The start time determines the random seed, so a fixed clock is needed for the sheet to match
  // the stored one.
  fake.clock = {12, 0, 0, 0};
  fake.set_arguments({"2"});
  EXPECT_EQ(fake.run(run_drill), 0);
  EXPECT_EQ(fake.standard_output, "");
  EXPECT_EQ(fake.printed, read_fixture("kind2-1200.prn"));
  EXPECT_EQ(fake.printer_opens, 1);
  EXPECT_EQ(fake.printer_finishes, 1);
  EXPECT_EQ(fake.printer_abandons, 0);
}

TEST(RunDrill, APrinterFaultMidSheetKeepsWhatWasPrintedAndReportsTheStep) {
  FakePlatform fake;
  fake.set_arguments({"1"});
  fake.fail_at_byte = 80;  // the row's first line end: a row break step
  fake.fail_status = runtime::DeviceStatus::out_of_paper;
  EXPECT_EQ(fake.run(run_drill), 1);
  EXPECT_EQ(fake.printed.size(), 80U);
  EXPECT_EQ(fake.standard_output, "\r\nOut of paper in module DRILLPAD at address 0C1D:00C6\r\n");
  EXPECT_EQ(fake.printer_abandons, 1);
}

TEST(RunDrill, InvalidKindsWriteTheUsageTextAndNeverOpenThePrinter) {
  // "" and "FIVE" convert to 0 and are refused like "0". Refusing 4.7 here matters because
  // draw_problem would give that kind an empty operator.
  for (const char* typed : {"", "0", "6", "-1", "5.5", "FIVE", "4.7", "4.9999"}) {
    FakePlatform fake;
    fake.set_arguments({typed});
    EXPECT_EQ(fake.run(run_drill), 2) << typed;
    EXPECT_TRUE(fake.standard_output.starts_with("Usage:  DRILLPAD t\r\n")) << typed;
    EXPECT_EQ(fake.printer_opens, 0) << typed;
  }
}

}  // namespace
}  // namespace drillpad::drill
