// RandomSource: the program's single 24-bit linear-congruential generator, seeded from the clock.
#pragma once

#include <cstdint>

namespace drillpad::runtime {

inline constexpr std::uint32_t RANDOM_MULTIPLIER = 0xFD43FD;
inline constexpr std::uint32_t RANDOM_INCREMENT = 0xC39EC3;
inline constexpr std::uint32_t RANDOM_MODULUS = 1U << 24;
inline constexpr std::uint32_t RANDOM_START_SEED = 0x050000;

class RandomSource {
 public:
  // Bits 8 to 23 of the seed become (bits 48-63) XOR (bits 32-47) of x's bit pattern; bits 0 to 7
  // stay. Draws nothing.
  void reseed(double x);
  // By x's bit pattern: upper 16 bits zero repeats the current value; a set sign bit reseeds from
  // the pattern and advances; otherwise advances. Returns seed / 2^24, exact, 0 <= r < 1.
  float next_random(float x);

  std::uint32_t seed() const { return seed_; }
  void set_seed(std::uint32_t seed) { seed_ = seed & (RANDOM_MODULUS - 1); }

  // seed <- (seed * RANDOM_MULTIPLIER + RANDOM_INCREMENT) mod 2^24
  void advance();

 private:
  std::uint32_t seed_ = RANDOM_START_SEED;
};

// The program's source.
RandomSource& random_source();

// The local time of day in seconds since midnight, with hundredths, rounded to the nearest single;
// from one reading of the clock.
float time_of_day();

}  // namespace drillpad::runtime
