// UsingFormatter: lays out one formatted statement from a template and a sequence of items.
//
// Template directives: a run of "#" is a numeric field of that width (at most 24); "!" is a text
// field of width 1; "_" writes the character behind it unchanged (a trailing "_" writes itself);
// every other character is literal text. Items are written in order with `put_char` the moment
// they are produced. More items than fields reuse the template from its start; output stops in
// front of a field that gets no item. Errors: 5 "Illegal function call" (empty template, no field,
// a field wider than 24, or a directive this formatter does not offer), 13 "Type mismatch" (an
// item of the wrong kind for its field).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace drillpad::runtime {

class UsingFormatter {
 public:
  void begin_line(std::string_view format_template);
  void put_number(float value);
  void put_text(std::string_view text);
  // Writes nothing; ends the statement (the current channel becomes the console again).
  void end_line();

 private:
  enum class Field { none, numeric, text };

  void take_field(Field wanted);
  void scan();

  std::string template_;
  std::size_t remaining_ = 0;  // template characters not yet scanned
  Field pending_ = Field::none;
  int pending_width_ = 0;
  bool pass_marker_ = false;
};

UsingFormatter& using_formatter();

// The text of `value` in a numeric field of width `width` (the field-text rules), without writing.
std::string numeric_field_text(float value, int width);

}  // namespace drillpad::runtime
