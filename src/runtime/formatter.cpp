// Scaffold: enough of the formatter for the two cell templates; the full language follows.
#include "runtime/formatter.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "runtime/output.h"
#include "runtime/startup.h"
#include "runtime/text.h"

namespace drillpad::runtime {

UsingFormatter& using_formatter() {
  static UsingFormatter formatter;
  return formatter;
}

std::string numeric_field_text(float value, int width) {
  std::string digits = std::to_string(static_cast<long>(std::lround(value)));
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  }
  return digits;
}

void UsingFormatter::begin_line(std::string_view format_template) {
  template_ = format_template;
  remaining_ = template_.size();
  pending_ = Field::none;
  pass_marker_ = false;
}

void UsingFormatter::take_field(Field wanted) {
  if (pending_ == Field::none) {
    pass_marker_ = false;
    remaining_ = template_.size();
    scan();
  }
  pass_marker_ = true;
  if (pending_ != wanted) {
    fatal_error(13);
  }
}

void UsingFormatter::scan() {
  pending_ = Field::none;
  while (remaining_ > 0) {
    const char c = template_[template_.size() - remaining_];
    --remaining_;
    if (c == '#') {
      int width = 1;
      while (remaining_ > 0 && template_[template_.size() - remaining_] == '#') {
        ++width;
        --remaining_;
      }
      pending_ = Field::numeric;
      pending_width_ = width;
      return;
    }
    if (c == '!') {
      pending_ = Field::text;
      pending_width_ = 1;
      return;
    }
    if (c == '_' && remaining_ > 0) {
      put_char(static_cast<std::uint8_t>(template_[template_.size() - remaining_]));
      --remaining_;
      continue;
    }
    put_char(static_cast<std::uint8_t>(c));
  }
}

void UsingFormatter::put_number(float value) {
  take_field(Field::numeric);
  for (const char c : numeric_field_text(value, pending_width_)) {
    put_char(static_cast<std::uint8_t>(c));
  }
  scan();
}

void UsingFormatter::put_text(std::string_view text) {
  take_field(Field::text);
  put_char(static_cast<std::uint8_t>(text.empty() ? ' ' : text.front()));
  scan();
}

void UsingFormatter::end_line() {
  end_statement();
}

}  // namespace drillpad::runtime
