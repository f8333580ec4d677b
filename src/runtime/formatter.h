// UsingFormatter: lays out one formatted statement from a template and a sequence of items.
//
// A statement is `begin_line` with the template, one `put_number` or `put_text` per item, then
// `end_line`. Everything is written on the current output channel with `put_char`, one call per
// character, the moment the character is produced; a statement never writes a line end.
//
// Template directives:
//   "#" run      a numeric field; its width P is the length of the run, 1 to 24. The run ends at
//                the first character that is not "#", which is not part of the field.
//   "!"          a text field of width 1.
//   "_" c        writes c unchanged, whatever it is ("__" writes "_"); a "_" that is the last
//                character of the template writes itself.
//   other        literal text, written unchanged.
//
// Directives this formatter does not offer, each error 5 "Illegal function call" when the scan
// reaches it, after the literal text in front of it has been written (an escaped character is
// always literal, so "_&" or "_+" writes "&" or "+"):
//   - "&" and the backslash (other kinds of text field), anywhere;
//   - "$$" and "**", anywhere;
//   - "." directly in front of a "#";
//   - "+" directly in front of a numeric field ("#", ".#", "$$" or "**");
//   - a "#" run directly followed by ".", ",", "+", "-" or "^^^^": the error is raised when the
//     scan reaches the run, before anything of an item is written.
// In any other place ".", ",", "+", "-", "$", "*" and "^" are literal text, as in " = " or "x-y".
//
// The scan: when an item arrives and no field is pending, a pass begins at the template's first
// character. The scan writes literal text up to the next field, which the item takes; after the
// item it writes the literal text behind the field up to the next field (which stays pending) or
// to the end of the template. More items than fields: the next item begins a new pass, and the
// template is written again from its first character, on the same line. Fewer items: the output
// stops in front of the first field that got no item.
//
// Errors, all through `fatal_error` (what was written stays written):
//   5 "Illegal function call": an empty template (at the first item, nothing written); a pass that
//     meets no field (after its literal text has been written once); a field wider than 24 or an
//     unsupported directive (when the scan reaches it).
//   13 "Type mismatch": a number for a text field or a text for a numeric field, after the literal
//     text in front of the field; nothing of the item is written.
//   6 "Overflow": a number that is not finite, raised where error 13 would be. The run-time
//     arithmetic never produces one (an overflow or an invalid operation stops the program where
//     it happens); the formatter refuses one rather than print something meaningless.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace drillpad::runtime {

inline constexpr int MAX_NUMERIC_FIELD_WIDTH = 24;
inline constexpr std::size_t SIGNIFICANT_DIGITS = 16;

class UsingFormatter {
 public:
  // Copies the template; no field pending. Writes nothing.
  void begin_line(std::string_view format_template);
  // Takes the next field, which must be numeric; writes `numeric_field_text`; scans on.
  void put_number(float value);
  // Takes the next field, which must be a text field; writes the text's first character, or one
  // space if it is empty; scans on.
  void put_text(std::string_view text);
  // Writes nothing; ends the statement (the current channel becomes the console again). The
  // formatter's state is left as it is until the next `begin_line`.
  void end_line();

 private:
  enum class Field { none, numeric, text };

  void take_field(Field wanted);
  void scan();
  std::size_t position() const { return template_.size() - remaining_; }
  bool opens_numeric_field(std::size_t at) const;
  bool is_unsupported_directive(std::size_t at) const;
  bool changes_field_behind(std::size_t at) const;

  std::string template_;
  std::size_t remaining_ = 0;  // template characters not yet scanned
  Field pending_ = Field::none;
  std::size_t pending_width_ = 0;
  bool pass_marker_ = false;  // an item has taken a field in this pass
};

// The one formatter of the program.
UsingFormatter& using_formatter();

// A number as a decimal of at most 16 significant digits: the exact value of the single (which
// widening to double leaves unchanged) rounded half up at the 16th digit, trailing zeros dropped.
// value = 0.digits × 10^point. Zero of either sign is "0" with point 1 and is not negative.
// A value that is not finite is error 6 "Overflow".
struct DecimalDigits {
  bool negative = false;
  std::string digits = "0";  // 1 to 16 digits; neither the first nor the last is 0 unless "0"
  int point = 1;             // digits in front of the decimal point (may be 0 or below)
};
DecimalDigits decimal_digits(float value);

// The text of `value` in a numeric field of width `width` (widths below 1 count as 1):
//   - the 16-digit decimal rounded to an integer, halves away from zero (2.5 is 3, -2.5 is -3);
//     D are its digits without leading zeros, and a negative value that rounds to 0 keeps its "-";
//   - fits (D and the sign at most `width`): right-aligned, "0" for an empty D ("-0", or just "-"
//     when the sign fills a field of width 1);
//   - 1 to 4 characters too wide: "%", the sign, D;
//   - 5 or more too wide: "%", a space or "-", `width` - 1 digits (the 16-digit decimal, fraction
//     included, rounded half up to that many significant digits, "0" behind if fewer remain),
//     "E+" and a two-digit exponent, so that the digits read as an integer times ten to the
//     exponent are the shown value. A field of width 1 shows one digit here (one character more
//     than the field's other forms would allow), since no digits would say nothing.
// A value that is not finite is error 6 "Overflow". Writes nothing.
std::string numeric_field_text(float value, int width);

}  // namespace drillpad::runtime
