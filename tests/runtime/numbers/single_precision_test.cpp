#include "runtime/numbers/single_precision.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "tests/support/run_error_assert.h"

namespace tolvy {
namespace {

constexpr FailurePlace kPlace{0x0003, 0x0020};
constexpr float kLargest = std::numeric_limits<float>::max();
constexpr float kSmallest = std::numeric_limits<float>::denorm_min();

void expectSame(float actual, float expected) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(actual), std::bit_cast<std::uint32_t>(expected))
      << std::hexfloat << actual << " against " << expected;
}

TEST(RoundToSingle, RoundsToNearestTiesToEven) {
  struct Case {
    double value;
    float single;
  } cases[] = {
      {37, 37.0f},
      {0.1, 0.1f},
      {-1234.5, -1234.5f},
      {1 + 0x1p-24, 1.0f},          // a tie, to the even 1
      {1 + 0x3p-24, 1 + 0x1p-22f},  // a tie, to the even neighbour above
      {16777217, 16777216.0f},
      {16777219, 16777220.0f},
      {0x1.fffffefffffffp127, kLargest},  // just below the half-way point to 2^128
      {-0x1.fffffefffffffp127, -kLargest},
      {1E-50, 0.0f},
      {-1E-50, -0.0f},
      {0x1p-149, kSmallest},
      {0x1p-150, 0.0f},  // a tie below the subnormals, to the even 0
      {0x1.0000000000001p-150, kSmallest},
      {0x3p-150, 0x2p-149f},
      {0x1.fffffep-127, 0x1p-126f},  // the last subnormals round up into the normals
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    expectSame(roundToSingle(c.value, kPlace), c.single);
  }
}

TEST(RoundToSingle, OverflowsWhereTheSingleWouldBeInfinite) {
  for (double value :
       {0x1.ffffffp127, -0x1.ffffffp127, 1E39, -1E39, std::numeric_limits<double>::max()}) {
    SCOPED_TRACE(value);
    EXPECT_RUN_ERROR(roundToSingle(value, kPlace), ErrorNumber::overflow);
  }
}

TEST(DivideSingle, TestsTheDivisorFirst) {
  struct Case {
    float dividend;
    float divisor;
    ErrorNumber number;
  } cases[] = {
      {0.0f, 0.0f, ErrorNumber::overflow},
      {-0.0f, 0.0f, ErrorNumber::overflow},
      {0.0f, -0.0f, ErrorNumber::overflow},
      {5.0f, 0.0f, ErrorNumber::divisionByZero},
      {-5.0f, -0.0f, ErrorNumber::divisionByZero},
      {kSmallest, 0.0f, ErrorNumber::divisionByZero},
      {1E30f, 1E-10f, ErrorNumber::overflow},
      {kLargest, 0.5f, ErrorNumber::overflow},
      {-kLargest, 0x1.fffffep-1f, ErrorNumber::overflow},  // exactly -2^128
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dividend << " / " << c.divisor);
    EXPECT_RUN_ERROR(divideSingle(c.dividend, c.divisor, kPlace), c.number);
  }
}

TEST(DivideSingle, RoundsTheExactQuotientOnce) {
  struct Case {
    float dividend;
    float divisor;
    float quotient;
  } cases[] = {
      {37, 150, 0x1.f92c5fp-3f},
      {150, 37, 0x1.0375ap+2f},
      {0, 5, 0.0f},
      {0, -5, -0.0f},
      {1E-30f, 1E30f, 0.0f},
      {kLargest, 1, kLargest},
      {kLargest, -1, -kLargest},
      {0x1.fffffcp127f, 0x1.fffffep-1f, kLargest},  // just below the kLargest single
      {kSmallest, 2, 0.0f},                         // a tie, to the even 0
      {0x3p-149f, 2, 0x2p-149f},                    // a tie, to the even 2
      {kSmallest, 1.5f, kSmallest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dividend << " / " << c.divisor);
    expectSame(divideSingle(c.dividend, c.divisor, kPlace), c.quotient);
  }
}

// The hardware's single division rounds the exact quotient once: divideSingle must agree
// everywhere, in the subnormal range and next to the overflow threshold above all.
TEST(DivideSingle, AgreesWithSingleDivisionOnDrawnOperands) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::uint32_t> fraction(0, 0x7FFFFF);
  std::uniform_int_distribution<std::uint32_t> field(0, 254);
  int overflows = 0;
  for (int i = 0; i < 1'000'000; ++i) {
    const std::uint32_t dividendField = field(random);
    // Divisor exponents near the dividend's +127 and -127 reach both ends of the range.
    const int shift = static_cast<int>(i % 3) * 127 - 127 + static_cast<int>(random() % 9) - 4;
    const int divisorField = static_cast<int>(dividendField) - shift;
    if (divisorField < 0 || divisorField > 254) continue;
    const float dividend = std::bit_cast<float>(dividendField << 23 | fraction(random));
    const float divisor =
        std::bit_cast<float>(static_cast<std::uint32_t>(divisorField) << 23 | fraction(random) |
                             (static_cast<std::uint32_t>(random()) & 0x80000000));
    if (divisor == 0) continue;
    const float expected = dividend / divisor;
    if (std::isinf(expected)) {
      ++overflows;
      EXPECT_RUN_ERROR(divideSingle(dividend, divisor, kPlace), ErrorNumber::overflow);
    } else {
      expectSame(divideSingle(dividend, divisor, kPlace), expected);
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(overflows, 1000);
}

}  // namespace
}  // namespace tolvy
