/*
 * Checks the text numberText gives a single-precision value, first against tables written by hand
 * and then against an exact decimal expansion. The oracle is itself tested on known expansions, so
 * that a mismatch in the later tests points at numberText. The sampled test draws bit patterns
 * from drawnSingles, turns them back into floats and compares both texts. A disabled test does the
 * same for the positive finite singles, split among threads.
 */
#include "runtime/numbers/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/number_text_oracle.h"

namespace tolvy {
namespace {

using testing::exactExpansion;
using testing::Expansion;
using testing::oracleNumberText;

struct Case {
  float value;
  const char* text;
};

// On failure the value is shown in hexadecimal floating form, which gives its exact bits; a short
// decimal could not tell neighbouring singles apart.
void expectTexts(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(numberText(c.value), c.text) << std::hexfloat << c.value;
  }
}

// The first column belongs to the sign: a blank or a minus, with minus zero shown as plain zero.
// No zero stands before the point, and trailing zeros of the fraction are dropped.
TEST(NumberText, ShowsTheFiguresOfTheProgram) {
  expectTexts({
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {1.0f, " 1"},
      {37.0f, " 37"},
      {150.0f, " 150"},
      {37.0f / 150.0f, " .2466667"},
      {150.0f / 37.0f, " 4.054054"},
      {1.0f / 3.0f, " .3333333"},
      {2.0f / 3.0f, " .6666667"},
      {100.0f / 7.0f, " 14.28571"},
      {1000000.0f, " 1000000"},
      {2.0f / 150.0f, " 1.333333E-02"},
      {1.0f / 30.0f, " 3.333334E-02"},
      {0.5f, " .5"},
      {-0.5f, "-.5"},
      {-1234.5f, "-1234.5"},
      {-12345678.0f, "-1.234568E+07"},
  });
}

// The plain form holds while the rounded figures fit seven digits before the point or seven places
// after it. So 0.1234567 stays plain, while 0.01234567 would need eight places and takes the
// exponent; likewise .0000001 fits and 1.5E-07 does not.
TEST(NumberText, ChangesFormAtSevenDigitsEitherSideOfThePoint) {
  expectTexts({
      {9999999.0f, " 9999999"},
      {10000000.0f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {16777215.0f, " 1.677722E+07"},
      {100000000.0f, " 1E+08"},
      {0.1234567f, " .1234567"},
      {0.01234567f, " 1.234567E-02"},
      {0.0000001f, " .0000001"},
      {0.00000015f, " 1.5E-07"},
      {0.00000001f, " 1E-08"},
      {std::numeric_limits<float>::max(), " 3.402823E+38"},
      {std::numeric_limits<float>::lowest(), "-3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      {std::numeric_limits<float>::min(), " 1.175494E-38"},
      {1E+38f, " 1E+38"},
  });
}

// Half up applies to the magnitude, so -1234568.5 goes to -1234569. Rounding must happen once,
// from the exact value: 691632149999099314176 cut to nine digits with rounding is 6.91632150E+20,
// and a second rounding to seven would give 6.916322 instead of 6.916321. The form is chosen after
// the carry, as 0.000001 shows.
TEST(NumberText, RoundsTheExactValueHalfUp) {
  expectTexts({
      {1234567.5f, " 1234568"},
      {1234568.5f, " 1234569"},
      {-1234568.5f, "-1234569"},
      {12345665.0f, " 1.234567E+07"},  // a tie, where ties to even would keep 6
      {0.01f, " .01"},                 // held as 0.0099999998, carried through the nines
      {0.000001f, " .000001"},         // held as 9.9999997E-07
      {0.3f, " .3"},                   // held as 0.30000001
      {16777216.0f, " 1.677722E+07"},
      // Held as 0.1234567463: just below the tie.
      {0.12345675f, " .1234567"},
      // Held as 1.000000477: the eighth digit alone decides, nothing is rounded twice.
      {1.0000005f, " 1"},
      // Just below a tie, closer than any short rounding of the value can tell:
      // 691632149999099314176 and 2.3870454999628E-20.
      {0x1.2bf298p+69f, " 6.916321E+20"},
      {-0x1.c2e67p-66f, "-2.387045E-20"},
  });
}

// What these values read as is left open; the one promise tested is that the text stays within
// kNumberTextMaxLength.
TEST(NumberText, KeepsToItsLengthForValuesItIsNeverGiven) {
  for (float value :
       {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_LE(numberText(value).size(), kNumberTextMaxLength) << value;
  }
}

// ---- The oracle itself, on values whose expansion is known. ----

TEST(NumberTextOracle, ExpandsExactly) {
  // The digits stand after a decimal point that is moved by `point` places: "12345000" with point
  // 4 is 0.12345 times 10^4, or 1234.5. Digits past `wanted` are cut, not rounded, and a shorter
  // expansion is filled up with zeros.
  struct ExpansionCase {
    std::uint32_t bits;
    int wanted;
    std::string_view digits;
    int point;
  } cases[] = {
      {std::bit_cast<std::uint32_t>(0.01f), 20, "99999997764825820922", -2},
      {std::bit_cast<std::uint32_t>(1234.5f), 8, "12345000", 4},
      {std::bit_cast<std::uint32_t>(0.75f), 3, "750", 0},
      // 2^-149: 5^149 has 105 digits.
      {1, 110,
       "1401298464324817070923729583289916131280261941876515771"
       "7570682838897910826858606014866381883621215820312500000",
       -44},
      {0x7F7FFFFF, 40, "3402823466385288598117041834845169254400", 39},
  };
  for (const ExpansionCase& c : cases) {
    const Expansion expansion = exactExpansion(c.bits, c.wanted);
    // The view takes its length from expansion.count, so a wrong count fails here as well.
    EXPECT_EQ(std::string_view(expansion.digits, static_cast<std::size_t>(expansion.count)),
              c.digits);
    EXPECT_EQ(expansion.point, c.point);
  }
}

// ---- The property: every drawn single against the oracle. ----

std::uint32_t bitsOf(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

// from_chars leaves value untouched when the text is out of range, so "5e38" returns 0.
// drawnSingles relies on this to skip such centres.
float nearestSingle(const std::string& text) {
  float value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// For positive singles, consecutive bit patterns are consecutive values, so this adds the singles
// around the centre. The comparisons come before the arithmetic to keep the unsigned values from
// wrapping: centre 3000 with reach 3000 gives 0 to 6000, and the largest single as centre ends at
// itself. The centre must have its sign bit clear.
void addNeighbours(std::vector<std::uint32_t>& samples, std::uint32_t centre, std::uint32_t reach) {
  const std::uint32_t largest = 0x7F7FFFFF;
  const std::uint32_t low = centre > reach ? centre - reach : 0;
  const std::uint32_t high = centre < largest - reach ? centre + reach : largest;
  for (std::uint32_t bits = low; bits <= high; ++bits) samples.push_back(bits);
}

std::vector<std::uint32_t> drawnSingles() {
  constexpr int kRandomCount = 2'000'000;
  constexpr int kPerExponent = 4096;
  std::vector<std::uint32_t> samples;
  // The fixed seed gives the same samples on each run, so a mismatch can be reproduced.
  std::mt19937 random(20240601);
  const auto draw = [&random] { return static_cast<std::uint32_t>(random()); };
  // Any bit pattern, signs included, then every exponent alike.
  while (samples.size() < kRandomCount) {
    const std::uint32_t bits = draw();
    // An exponent field of all ones means infinity or NaN, which the oracle comparison leaves out.
    // A rejected draw does not count towards kRandomCount.
    if ((bits & 0x7F800000) != 0x7F800000) samples.push_back(bits);
  }
  // Field 255 is left out for the same reason; field 0 gives the subnormals. The sign bit stays
  // clear here.
  for (std::uint32_t field = 0; field < 255; ++field) {
    for (int i = 0; i < kPerExponent; ++i) samples.push_back(field << 23 | (draw() & 0x7FFFFF));
  }
  // The edges of the forms, the ties and the carries through nines, in every decade.
  for (int decade = -46; decade <= 38; ++decade) {
    // With seven digits kept, 1.2345675 and 1.2345665 are ties after an odd and an even digit, and
    // 9.9999995 carries through all its nines. The nearest single may lie on either side of the
    // tie, hence the neighbours.
    for (const char* figures : {"1", "1.5", "9.9999995", "1.2345675", "1.2345665", "5"}) {
      const float centre = nearestSingle(std::string(figures) + "e" + std::to_string(decade));
      if (centre != 0 && std::isfinite(centre)) addNeighbours(samples, bitsOf(centre), 300);
    }
  }
  for (float centre : {9999999.5f, 0.1234567f, 0.01234567f, 1E-7f, 1.5E-7f, 1234568.5f, 12345675.0f,
                       std::numeric_limits<float>::min()}) {
    addNeighbours(samples, bitsOf(centre), 3000);
  }
  addNeighbours(samples, 0x7F7FFFFF, 3000);  // the largest single
  addNeighbours(samples, 3000, 3000);        // the smallest subnormals
  return samples;
}

TEST(NumberTextProperty, MatchesTheExactOracleOnDrawnSingles) {
  int mismatches = 0;
  for (const std::uint32_t bits : drawnSingles()) {
    const float value = std::bit_cast<float>(bits);
    const std::string text = numberText(value);
    // The increment runs for each mismatch, but only the first 20 are printed; the full number
    // shows in the final check.
    if (text != oracleNumberText(value) && ++mismatches <= 20) {
      ADD_FAILURE() << std::hexfloat << value << " gives \"" << text << "\", exact \""
                    << oracleNumberText(value) << "\"";
    }
    ASSERT_LE(text.size(), kNumberTextMaxLength);
  }
  EXPECT_EQ(mismatches, 0);
}

// Every positive single, on all cores: half a minute on sixteen in an optimised build.
// Run with --gtest_also_run_disabled_tests.
TEST(NumberTextProperty, DISABLED_MatchesTheExactOracleOnEverySingle) {
  // hardware_concurrency may return 0 when the number is unknown; without the lower bound no
  // thread would start and the test would pass empty.
  const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::uint32_t> mismatches(workers, 0);
  std::vector<std::uint32_t> firstMismatch(workers, 0);
  std::vector<std::thread> threads;
  for (unsigned worker = 0; worker < workers; ++worker) {
    // worker is captured by value because the loop goes on changing it while the threads run. Each
    // thread writes its own elements of the two vectors, so no lock is needed.
    threads.emplace_back([&, worker] {
      // Worker w takes 1 + w and then each workers-th pattern: with four workers, the first takes
      // 1, 5, 9. Together they cover the range once, up to the pattern of infinity.
      for (std::uint32_t bits = 1 + worker; bits < 0x7F800000; bits += workers) {
        const float value = std::bit_cast<float>(bits);
        if (numberText(value) != oracleNumberText(value) && mismatches[worker]++ == 0) {
          firstMismatch[worker] = bits;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (unsigned worker = 0; worker < workers; ++worker) {
    EXPECT_EQ(mismatches[worker], 0u) << "first at bits " << std::hex << firstMismatch[worker];
  }
}

}  // namespace
}  // namespace tolvy
