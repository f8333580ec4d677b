/*
 * Checks which float values is_valid_drill_kind accepts, from a table pairing each value with the
 * expected answer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "drill/flow.h"

namespace drillpad::drill {
namespace {

TEST(DrillKind, IsValidFromOneToFiveExceptAboveFourAndAHalfBelowFive) {
  struct Case {
    float kind;
    bool valid;
  };
  // std::nextafter gives the adjacent float, so the limits are tested without a gap: 4.5F passes
  // and the next float up fails, while 5.0F passes with both neighbours rejected.
  for (const Case c : {
           Case{1.0F, true},
           Case{2.5F, true},
           Case{4.0F, true},
           Case{4.5F, true},
           Case{5.0F, true},
           Case{std::nextafter(1.0F, 0.0F), false},
           Case{std::nextafter(4.5F, 5.0F), false},  // selects no operator
           Case{4.7F, false},
           Case{std::nextafter(5.0F, 0.0F), false},
           Case{std::nextafter(5.0F, 6.0F), false},
           Case{0.0F, false},
           Case{-0.0F, false},
           Case{-1.0F, false},
           Case{6.0F, false},
       }) {
    EXPECT_EQ(is_valid_drill_kind(c.kind), c.valid) << c.kind;
  }
}

}  // namespace
}  // namespace drillpad::drill
