/*
 * Pins a 24-bit random source and the clock reading to exact numbers. The tests set a seed,
 * optionally reseed from a double, then draw values and compare both the seed left behind and the
 * value returned. A draw's sign decides what happens first: positive advances, zero repeats,
 * negative reseeds and then advances. Values are compared with plain equality because a 24-bit
 * seed divided by 2^24 fits a float without rounding.
 */
#include "runtime/random.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "support/fake_platform.h"

namespace drillpad::runtime {
namespace {

// One expected draw: the seed left after it and the value returned. For 0xB49EC3 that is 11837123
// / 16777216, about 0.7055.
struct Advance {
  std::uint32_t seed;
  double value;  // the exact value seed / 2^24
};

struct WorkedExample {
  const char* situation;
  std::uint32_t start_seed;
  double reseed_with;  // 0 and no reseed when `reseed` is false
  bool reseed;
  float argument;  // the argument of the first call
  // Equals `start_seed` when `reseed` is false, so the seed check holds for both kinds of example.
  std::uint32_t seed_after_reseed;
  std::vector<Advance> advances;
};

TEST(RandomSource, WorkedExamplesGiveTheExactSeedsAndValues) {
  const std::vector<WorkedExample> examples = {
      {"starting value, three draws",
       RANDOM_START_SEED,
       0.0,
       false,
       1.0F,
       0x050000,
       {{0xB49EC3, 0.705547511577606201171875},
        {0x888E7A, 0.53342401981353759765625},
        {0x945B55, 0.579518616199493408203125},
        {0x4A20C4, 0.2895624637603759765625},
        {0x4D4C77, 0.301948010921478271484375}}},
      {"started at 12:00:00.00",
       RANDOM_START_SEED,
       -43200.0,
       true,
       1.0F,
       0xD8E500,
       {{0x0CEFC3, 0.050533473491668701171875},
        {0x039B7A, 0.01409113407135009765625},
        {0x973455, 0.590642273426055908203125}}},
      {"started at midnight: negative zero",
       RANDOM_START_SEED,
       -0.0,
       true,
       1.0F,
       0x800000,
       {{0x439EC3, 0.264141261577606201171875},
        {0xDB8E7A, 0.85764276981353759765625},
        {0x9B5B55, 0.606862366199493408203125}}},
      {"a negative argument reseeds from its pattern",
       RANDOM_START_SEED,
       0.0,
       false,
       -1.0F,
       0x050000,
       {{0x395886, 0.22400701045989990234375},
        {0x092D31, 0.035845816135406494140625},
        {0x161B30, 0.08635234832763671875}}},
  };
  for (const WorkedExample& example : examples) {
    SCOPED_TRACE(example.situation);
    RandomSource source;
    source.set_seed(example.start_seed);
    if (example.reseed) {
      source.reseed(example.reseed_with);
    }
    // Checked before any draw, so a wrong reseed is told apart from a wrong advance. For -43200.0
    // the double's upper 32 bits are 0xC0E51800, and 0xC0E5 xor 0x1800 gives 0xD8E5, the top two
    // bytes of 0xD8E500.
    EXPECT_EQ(source.seed(), example.seed_after_reseed);
    float argument = example.argument;
    for (const Advance& advance : example.advances) {
      const float value = source.next_random(argument);
      EXPECT_EQ(source.seed(), advance.seed);
      EXPECT_EQ(static_cast<double>(value), advance.value);
      // Later draws must use a positive argument: a negative one would reseed again and give the
      // first value over and over.
      argument = 1.0F;
    }
  }
}

TEST(RandomSource, ZeroArgumentRepeatsTheCurrentValueWithoutAdvancing) {
  RandomSource source;
  EXPECT_EQ(source.next_random(0.0F), 0.01953125F);  // 0x050000 / 2^24
  EXPECT_EQ(source.next_random(0.0F), 0.01953125F);
  EXPECT_EQ(source.seed(), RANDOM_START_SEED);
  const float drawn = source.next_random(1.0F);
  EXPECT_EQ(source.next_random(0.0F), drawn);
  // A positive subnormal too small to show in the pattern's upper half counts as zero.
  EXPECT_EQ(source.next_random(std::bit_cast<float>(std::uint32_t{0x0000FFFF})), drawn);
}

TEST(RandomSource, ThePositiveArgumentsMagnitudePlaysNoPart) {
  RandomSource a;
  RandomSource b;
  EXPECT_EQ(a.next_random(1.0F), b.next_random(1000.0F));
  EXPECT_EQ(a.seed(), b.seed());
}

// Negative zero compares equal to 0.0F, yet it must reseed and not repeat. Only its sign bit tells
// the two apart, so a `< 0` comparison would miss it.
TEST(RandomSource, NegativeZeroReseedsTo0x80BeforeAdvancing) {
  RandomSource source;
  EXPECT_EQ(static_cast<double>(source.next_random(-0.0F)), 0.396930873394012451171875);
  EXPECT_EQ(source.seed(), 0x659D43U);
}

TEST(RandomSource, ReseedReplacesBits8To23AndKeepsTheLowByte) {
  RandomSource source;
  // The low byte is nonzero on purpose: the starting seed 0x050000 ends in 00 and could not show
  // whether that byte is kept.
  source.set_seed(0x1234AB);
  source.reseed(-43200.0);
  EXPECT_EQ(source.seed(), 0xD8E5ABU);

  // Only the upper 32 bits of the double's pattern matter.
  const auto pattern = std::bit_cast<std::uint64_t>(-43200.0);
  RandomSource other;
  other.set_seed(0x1234AB);
  // The lower half of this pattern is zero, so the OR flips 32 bits and the seed must still match.
  other.reseed(std::bit_cast<double>(pattern | 0xFFFFFFFFU));
  EXPECT_EQ(other.seed(), source.seed());
}

TEST(RandomSource, EverySeedRecursAfterExactlyTwoToThe24AdvancesAndNoSooner) {
  // A single cycle through all 2^24 states: walking from one seed visits each state once.
  std::vector<bool> seen(RANDOM_MODULUS, false);
  RandomSource source;
  source.set_seed(0x123456);
  for (std::uint32_t i = 0; i < RANDOM_MODULUS; ++i) {
    // The seed is the index, so it has to stay below RANDOM_MODULUS. The assertion stops at the
    // first repeat.
    ASSERT_FALSE(seen[source.seed()]) << "seed recurred after " << i << " advances";
    seen[source.seed()] = true;
    source.advance();
  }
  // With 2^24 distinct seeds visited, one more advance has to land on a seen one; landing on the
  // first closes the cycle.
  EXPECT_EQ(source.seed(), 0x123456U);
}

TEST(TimeOfDay, ReadsTheClockOnceAndRoundsToTheNearestSingle) {
  struct Case {
    ClockReading clock;
    double seconds;
  };
  // Singles near 86400 are 1/128 apart, so 86399.99 becomes 86399.9921875 (127/128), while
  // 34215.25 is exact.
  for (const Case c :
       {Case{{0, 0, 0, 0}, 0.0}, Case{{9, 30, 15, 25}, 34215.25}, Case{{12, 0, 0, 0}, 43200.0},
        Case{{23, 59, 59, 99}, 86399.9921875}, Case{{0, 0, 0, 1}, static_cast<double>(0.01F)}}) {
    testing::FakePlatform fake;
    fake.clock = c.clock;
    EXPECT_EQ(static_cast<double>(time_of_day()), c.seconds)
        << c.clock.hour << ":" << c.clock.minute;
  }
}

}  // namespace
}  // namespace drillpad::runtime
