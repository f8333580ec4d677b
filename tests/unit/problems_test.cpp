/*
 * Checks the problems that draw_problem makes from the shared random source, and the table that
 * stores them. The source keeps its state between calls, so each drawing test seeds it first,
 * either as a noon run does or with a seed searched for a wanted pair of draws. The tests then
 * look at the operator, the range and shape of the operands, and how many numbers a problem uses
 * up. The table test draws nothing and writes its own problems.
 */
#include "drill/problems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/random.h"
#include "support/fake_platform.h"

namespace drillpad::drill {
namespace {

// Seeds the program's source as a run started at 12:00:00.00 does.
void seed_as_at_noon() {
  // Setting the start seed first rules out any effect of draws made earlier in the same process.
  // The value after it is the time in seconds, negated: 12 * 3600 = 43200.
  runtime::random_source().set_seed(runtime::RANDOM_START_SEED);
  runtime::random_source().reseed(-43200.0);
}

bool is_whole(float x) {
  return std::floor(x) == x;
}

TEST(DrawProblem, TheNoonSubtractionRunStartsWithTheKnownProblems) {
  testing::FakePlatform fake;
  seed_as_at_noon();
  struct Expected {
    float left;
    float right;
  };
  // The three problems come from consecutive draws, so one extra or missing draw would shift those
  // after it.
  for (const Expected e : {Expected{1, 1}, Expected{11, 8}, Expected{10, 7}}) {
    const Problem p = draw_problem(2.0F);
    EXPECT_EQ(p.operator_text, "-");
    EXPECT_EQ(p.left, e.left);
    EXPECT_EQ(p.right, e.right);
  }
}

TEST(DrawProblem, EveryKindKeepsItsOperandsInRangeAndItsAnswersWhole) {
  struct Kind {
    float kind;
    std::string operators;  // the operators the kind may show
  };
  // A kind ending in one half goes to the even neighbour: 1.5 and 2.5 act as 2, 3.5 and 4.5 as 4.
  for (const Kind& k :
       {Kind{1.0F, "+"}, Kind{2.0F, "-"}, Kind{3.0F, "*"}, Kind{4.0F, "/"}, Kind{5.0F, "+-*/"},
        Kind{1.5F, "-"}, Kind{2.5F, "-"}, Kind{3.5F, "/"}, Kind{4.5F, "/"}}) {
    SCOPED_TRACE(k.kind);
    testing::FakePlatform fake;
    seed_as_at_noon();
    std::string seen_operators;
    // Drawing twenty sheets' worth gives the mixed kind ample chance to show all four operators,
    // which the count after the loop requires.
    for (int n = 1; n <= PROBLEM_COUNT * 20; ++n) {
      const Problem p = draw_problem(k.kind);
      // The size check has to come first, since searching for an empty operator would succeed in
      // any string.
      ASSERT_EQ(p.operator_text.size(), 1U);
      ASSERT_NE(k.operators.find(p.operator_text), std::string::npos);
      if (seen_operators.find(p.operator_text) == std::string::npos) {
        seen_operators += p.operator_text;
      }
      ASSERT_TRUE(is_whole(p.left) && is_whole(p.right));
      ASSERT_GE(p.right, 1.0F);
      ASSERT_LE(p.right, 12.0F);
      if (p.operator_text == "/") {
        // The dividend is the product of two numbers from 1 to 12, hence at most 144, and the
        // division always comes out whole.
        ASSERT_LE(p.left, 144.0F);
        ASSERT_EQ(std::fmod(p.left, p.right), 0.0F) << p.left << " / " << p.right;
        ASSERT_GE(p.left / p.right, 1.0F);
        ASSERT_LE(p.left / p.right, 12.0F);
      } else {
        ASSERT_GE(p.left, 1.0F);
        ASSERT_LE(p.left, 12.0F);
      }
      if (p.operator_text == "-") {
        ASSERT_GE(p.left, p.right);
      }
    }
    // Each operator is recorded once and is known to belong to the kind, so equal sizes mean that
    // all of them appeared.
    EXPECT_EQ(seen_operators.size(), k.operators.size());
  }
}

TEST(DrawProblem, DrawsTwoNumbersPerProblemOrThreeForTheMixedKind) {
  for (const auto& [kind, draws] :
       {std::pair{1.0F, 2U}, std::pair{4.0F, 2U}, std::pair{5.0F, 3U}}) {
    testing::FakePlatform fake;
    seed_as_at_noon();
    // This is a copy, so advancing it leaves the shared source alone. Ending on the same seed
    // shows that draw_problem used exactly the expected number of draws.
    runtime::RandomSource reference = runtime::random_source();
    for (int n = 0; n < PROBLEM_COUNT; ++n) {
      draw_problem(kind);
    }
    for (unsigned i = 0; i < PROBLEM_COUNT * draws; ++i) {
      reference.advance();
    }
    EXPECT_EQ(runtime::random_source().seed(), reference.seed()) << kind;
  }
}

TEST(DrawProblem, ShapesDrawnPairsByTheirOperator) {
  // Find seeds whose first two draws are (3, 7) and (6, 4): floor(12 r) + 1 from the seed.
  auto seed_drawing = [](std::uint32_t first, std::uint32_t second) {
    // Steps of 97 try only a part of the seeds, and the first match is returned. The search draws
    // from its own probe, so the shared source does not move.
    for (std::uint32_t seed = 0; seed < runtime::RANDOM_MODULUS; seed += 97) {
      runtime::RandomSource probe;
      probe.set_seed(seed);
      // A draw of 0.5 gives floor(6) + 1 = 7.
      const auto a = static_cast<std::uint32_t>(std::floor(probe.next_random(1.0F) * 12.0F)) + 1;
      const auto b = static_cast<std::uint32_t>(std::floor(probe.next_random(1.0F) * 12.0F)) + 1;
      if (a == first && b == second) {
        return seed;
      }
    }
    // ADD_FAILURE records the failure and goes on; an ASSERT would not compile here, as it returns
    // no value from a lambda that must return a seed.
    ADD_FAILURE() << "no seed draws " << first << ", " << second;
    return 0U;
  };
  testing::FakePlatform fake;
  runtime::random_source().set_seed(seed_drawing(3, 7));
  // Drawn as 3 and 7, the pair is swapped so that the answer, 4, is not negative.
  const Problem difference = draw_problem(2.0F);
  EXPECT_EQ(difference.left, 7.0F);
  EXPECT_EQ(difference.right, 3.0F);

  // The problem before has used up two draws, so the source must be seeded again to start from a
  // known pair.
  runtime::random_source().set_seed(seed_drawing(6, 4));
  // The left operand becomes 6 * 4 = 24 and the second draw stays as divisor, so the answer is the
  // first draw, 6.
  const Problem quotient = draw_problem(4.0F);
  EXPECT_EQ(quotient.left, 24.0F);
  EXPECT_EQ(quotient.right, 4.0F);

  runtime::random_source().set_seed(seed_drawing(6, 4));
  const Problem sum = draw_problem(1.0F);
  EXPECT_EQ(sum.left, 6.0F);
  EXPECT_EQ(sum.right, 4.0F);
}

TEST(DrawProblem, AKindAbove4Point5AndBelow5GetsTheEmptyOperatorAndUnshapedOperands) {
  testing::FakePlatform fake;
  seed_as_at_noon();
  const Problem p = draw_problem(4.7F);
  EXPECT_EQ(p.operator_text, "");
  EXPECT_EQ(p.left, 1.0F);  // the noon run's first draws are 1 and 1
  EXPECT_EQ(p.right, 1.0F);
}

TEST(ProblemTable, StoredProblemsComeBackInOrder) {
  testing::FakePlatform fake;
  // The whole table is filled before anything is read back, so a write that spilled into another
  // entry would show.
  for (std::int16_t n = 1; n <= PROBLEM_COUNT; ++n) {
    store_problem(n, Problem{static_cast<float>(n), n % 2 == 0 ? "+" : "/",
                             13.0F - static_cast<float>(n % 12)});
  }
  for (std::int16_t n = 1; n <= PROBLEM_COUNT; ++n) {
    const Problem p = problem_at(n);
    EXPECT_EQ(p.left, static_cast<float>(n));
    EXPECT_EQ(p.operator_text, n % 2 == 0 ? "+" : "/");
    EXPECT_EQ(p.right, 13.0F - static_cast<float>(n % 12));
  }
  // Problems are numbered from 1, but entry 0 can be read and has an empty operator.
  EXPECT_EQ(problem_at(0).operator_text, "");  // entry 0 is never written
}

}  // namespace
}  // namespace drillpad::drill
