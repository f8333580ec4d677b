#include "runtime/random.h"

#include <bit>
#include <cstdint>

#include "runtime/platform.h"

namespace drillpad::runtime {
namespace {

constexpr std::uint32_t SEED_MASK = RANDOM_MODULUS - 1;

// seed / 2^24 is exact in a single: the seed has at most 24 significant bits.
float value_of(std::uint32_t seed) {
  return static_cast<float>(seed) / static_cast<float>(RANDOM_MODULUS);
}

}  // namespace

RandomSource& random_source() {
  static RandomSource source;
  return source;
}

void RandomSource::advance() {
  // The product needs 48 bits; only its low 24 are kept.
  const std::uint64_t next = std::uint64_t{seed_} * RANDOM_MULTIPLIER + RANDOM_INCREMENT;
  seed_ = static_cast<std::uint32_t>(next) & SEED_MASK;
}

void RandomSource::reseed(double x) {
  const auto pattern = std::bit_cast<std::uint64_t>(x);
  const auto high = static_cast<std::uint32_t>(pattern >> 48U) & 0xFFFFU;
  const auto middle = static_cast<std::uint32_t>(pattern >> 32U) & 0xFFFFU;
  seed_ = ((high ^ middle) << 8U) | (seed_ & 0xFFU);
}

float RandomSource::next_random(float x) {
  const auto pattern = std::bit_cast<std::uint32_t>(x);
  if ((pattern >> 16U) == 0) {
    return value_of(seed_);  // positive zero (or a tiny subnormal): the current value again
  }
  if ((pattern >> 31U) != 0) {
    // Negative, negative zero included: the pattern's low three bytes plus its top byte.
    seed_ = ((pattern & SEED_MASK) + (pattern >> 24U)) & SEED_MASK;
  }
  advance();
  return value_of(seed_);
}

float time_of_day() {
  const ClockReading now = platform().read_clock();
  const std::int32_t hundredths =
      ((now.hour * 60 + now.minute) * 60 + now.second) * 100 + now.hundredths;
  // hundredths fits 24 bits exactly, so one division in double rounded to single equals the
  // single nearest to the exact quotient (no quotient lies halfway between two singles).
  return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

}  // namespace drillpad::runtime
