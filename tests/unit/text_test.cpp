/*
 * Checks the byte-string helpers: reading the command tail, taking substrings, comparing, making
 * one-byte texts and assigning with a length limit. Texts are counted bytes, so NUL and values
 * above 0x7F are ordinary content except in the command tail, where NUL ends the argument. Bad
 * arguments end the program with error 5 and an oversized text with error 14, which
 * `ends_with_error` observes on a fake platform of its own.
 */
#include "runtime/text.h"

#include <gtest/gtest.h>

#include <compare>
#include <string>

#include "support/fake_platform.h"
#include "unit/run_time_error.h"

namespace drillpad::runtime {
namespace {

using testing::ends_with_error;
using testing::FakePlatform;

TEST(ArgumentText, SkipsLeadingBlanksUpperCasesLettersAndStopsAtCarriageReturnOrNul) {
  struct Case {
    std::string tail;  // as the platform hands it over
    std::string text;
  };
  // The case with an embedded NUL passes its length, 6, because building a string from the bare
  // literal would stop at the NUL and lose the bytes that must be ignored.
  const Case cases[] = {
      {"3\r", "3"},
      {"   3\r", "3"},
      {"3  \r", "3  "},
      {"\t2\r", "\t2"},  // a tab is not skipped
      {"3x\r", "3X"},
      {"\r", ""},
      {"    \r", ""},
      {"five\r", "FIVE"},
      {"&hffff\r", "&HFFFF"},
      {"1 2\r", "1 2"},
      {"azAZ@[`{\r", "AZAZ@[`{"},
      {"\x80\xe4\xff\r", "\x80\xe4\xff"},  // bytes above 0x7F are copied as they are
      {std::string("ab\0cd\r", 6), "AB"},
      {"12\r34\r", "12"},
      {"7", "7"},  // a tail without its carriage return ends at its end
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.tail = c.tail;
    EXPECT_EQ(argument_text(), c.text) << "tail \"" << c.tail << "\"";
  }
}

// Guards against keeping the first result: a changed tail must show in the next call.
TEST(ArgumentText, ReadsTheTailAtEachCall) {
  FakePlatform fake;
  fake.tail = "1\r";
  EXPECT_EQ(argument_text(), "1");
  fake.tail = "2\r";
  EXPECT_EQ(argument_text(), "2");
}

TEST(Substring, TakesAtMostLengthBytesFromStart) {
  struct Case {
    std::int16_t start;
    std::int16_t length;
    const char* text;
  };
  // Positions count from 1, so start 4 is "/" and start 5 is just past the end, giving an empty
  // text and no error. The 32767 pair adds up to 65534, beyond 16 signed bits, and must still give
  // an empty text.
  for (const Case c : {Case{1, 1, "+"}, Case{4, 1, "/"}, Case{5, 1, ""}, Case{3, 10, "*/"},
                       Case{2, 0, ""}, Case{1, 4, "+-*/"}, Case{32767, 32767, ""}}) {
    FakePlatform fake;
    EXPECT_EQ(substring("+-*/", c.start, c.length), c.text) << c.start << ", " << c.length;
  }
  // A start below 1 or a negative length is an error, unlike a zero length, which is valid above.
  for (const auto& [start, length] : {std::pair<int, int>{0, 1}, {1, -1}, {-1, -1}, {-32768, 1}}) {
    EXPECT_TRUE(ends_with_error(5,
                                [start, length] {
                                  substring("+-*/", static_cast<std::int16_t>(start),
                                            static_cast<std::int16_t>(length));
                                }))
        << start << ", " << length;
  }
}

TEST(TextEquals, ComparesBytesUnsignedAndLengths) {
  EXPECT_TRUE(text_equals("", ""));
  EXPECT_TRUE(text_equals("+", "+"));
  EXPECT_FALSE(text_equals("+", "+ "));
  EXPECT_FALSE(text_equals("a", "A"));
  // Comparison must go by length, not stop at NUL: these are two bytes against one.
  EXPECT_FALSE(text_equals(std::string("a\0", 2), "a"));
  // As a signed char 0x80 would be -128 and sort before "a" (97); unsigned it is 128 and sorts
  // after.
  EXPECT_EQ(compare_texts("\x80", "a"), std::strong_ordering::greater);
  EXPECT_EQ(compare_texts("ab", "abc"), std::strong_ordering::less);
  EXPECT_EQ(compare_texts("b", "abc"), std::strong_ordering::greater);
  EXPECT_EQ(compare_texts("", "\x01"), std::strong_ordering::less);
}

TEST(CharText, MakesOneByteTextsAndRejectsOtherCodes) {
  FakePlatform fake;
  EXPECT_EQ(char_text(12), "\f");
  // Code 0 gives a text of length one holding NUL, not an empty text.
  EXPECT_EQ(char_text(0), std::string(1, '\0'));
  EXPECT_EQ(char_text(255), "\xff");
  for (const std::int16_t code : {std::int16_t{256}, std::int16_t{-1}, std::int16_t{-32768}}) {
    EXPECT_TRUE(ends_with_error(5, [code] { char_text(code); })) << code;
  }
}

TEST(AssignText, TheVariableKeepsItsOwnCopy) {
  FakePlatform fake;
  Text variable = "old";
  std::string source = "+";
  assign_text(variable, source);
  // Changing the source afterwards would show through if the variable merely referred to its
  // bytes.
  source[0] = '-';
  EXPECT_EQ(variable, "+");
  // The limit itself is still allowed; the next test goes one byte over.
  assign_text(variable, std::string(MAX_TEXT_LENGTH, 'x'));
  EXPECT_EQ(variable.size(), MAX_TEXT_LENGTH);
}

TEST(AssignText, ATextBeyondTheLimitIsOutOfStringSpace) {
  Text variable = "kept";
  EXPECT_TRUE(ends_with_error(
      14, [&variable] { assign_text(variable, std::string(MAX_TEXT_LENGTH + 1, 'x')); }));
  // The old value has to survive, so the length must be rejected before the variable is touched.
  // The lambda captures it by reference to make that visible here.
  EXPECT_EQ(variable, "kept");
}

}  // namespace
}  // namespace drillpad::runtime
