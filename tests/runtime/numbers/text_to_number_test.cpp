/*
 * Checks how textToNumber reads text into a double, either as a decimal number or in the "&" radix
 * forms, and which run-time error it raises. The tables go through expectValues for texts that
 * give a value and expectFailures for those that raise an error. Neighbouring entries in the
 * tables often differ by one character or one unit, so that together they fix a limit from both
 * sides.
 */
#include "runtime/numbers/text_to_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "tests/support/run_error_assert.h"

namespace tolvy {
namespace {

constexpr FailurePlace kPlace{0x0002, 0x0010};

struct Case {
  std::string text;
  double value;
};

void expectValues(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    const double value = textToNumber(c.text, kPlace);
    EXPECT_EQ(value, c.value);
    // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign needs a check of its own; the tests on
    // zeros and underflow depend on it.
    EXPECT_EQ(std::signbit(value), std::signbit(c.value));
  }
}

struct FailingCase {
  std::string text;
  ErrorNumber number;
};

void expectFailures(std::initializer_list<FailingCase> cases) {
  for (const FailingCase& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_RUN_ERROR(textToNumber(c.text, kPlace), c.number);
  }
}

// Blanks, tabs and line ends are skipped even inside the number, so "1 2 3" is 123. D and E both
// start an exponent, in either case.
TEST(TextToNumber, ReadsADecimalNumber) {
  expectValues({
      {"37", 37},      {" 37", 37},      {"+37", 37},     {"0037", 37},         {"\t\n 37", 37},
      {"1 2 3", 123},  {"- 5", -5},      {"\r7", 7},      {"1\r\n2", 12},       {".5", 0.5},
      {"5.", 5},       {"-.5", -0.5},    {"1.5E3", 1500}, {"1.5d3", 1500},      {"1.5e3", 1500},
      {"1.5D3", 1500}, {"1 E + 2", 100}, {"25E-2", 0.25}, {"0.00125", 0.00125},
  });
}

// The rest of the text is ignored without an error. An exponent without digits is dropped whole,
// so "2E+-3" is 2. The last text needs its explicit length, since the zero byte would otherwise
// end the literal; that byte is no blank, so the 2 after it is not read.
TEST(TextToNumber, EndsTheNumberAtTheFirstCharacterThatFitsNoRule) {
  expectValues({
      {"3,5", 3},
      {"12abc", 12},
      {"1.2.3", 1.2},
      {"2E", 2},
      {"2E-", 2},
      {"2E+-3", 2},
      {"1-2", 1},
      {"1+2", 1},
      {"1E5.5", 1E5},
      {"--5", 0},
      {std::string("1\0 2", 4), 1},
  });
}

TEST(TextToNumber, GivesPlusZeroForAMantissaOfZeros) {
  expectValues({
      {"", 0},
      {"   ", 0},
      {"abc", 0},
      {"-", 0},
      {"-0", 0},
      {"-0.0", 0},
      {"0E999", 0},
      {"-.E5", 0},
      {"E5", 0},
  });
}

// A mantissa with a nonzero digit keeps its minus even when the result becomes zero, unlike the
// "-0" above. The last exponent is too large for a 64-bit integer and must still act as a very
// small number, not wrap.
TEST(TextToNumber, KeepsTheSignOfAnUnderflow) {
  expectValues({
      {"-1E-400", -0.0},
      {"1E-400", 0.0},
      {"2E-324", 0.0},
      {"4.9406564584124654E-324", std::numeric_limits<double>::denorm_min()},
      {"-1E-310", -1E-310},
      {"1E-99999999999999999999", 0.0},
  });
}

// Leading zeros do not use up the eighteen digits. With 9007199254740993.1 the 1 is the
// seventeenth digit and is kept, which lifts the value over the tie to ...994.
TEST(TextToNumber, KeepsEighteenSignificantDigitsWithoutRounding) {
  expectValues({
      // Cut to 900719925474099300e-2, the tie between 2^53 and 2^53 + 2, which goes to even;
      // the whole text lies above the tie.
      {"9007199254740993.0001", 9007199254740992.0},
      {"0000.000009007199254740993000001E21", 9007199254740992.0},
      {"9007199254740993.1", 9007199254740994.0},
      // Digits dropped before the point still place it.
      {"1234567890123456789012", 1.23456789012345678E21},
  });
}

// The cut to eighteen digits comes before the range test: 1.797693134862315807999E308 lies above
// the limit, but is cut to ...580 and so gives the largest double.
TEST(TextToNumber, OverflowsWhereDoubleRoundingGivesInfinity) {
  // 2^1024 - 2^970 is 1.797693134862315807937...E308.
  expectValues({
      {"1.79769313486231580E308", std::numeric_limits<double>::max()},
      {"-1.79769313486231580E308", -std::numeric_limits<double>::max()},
      {"1.797693134862315807999E308", std::numeric_limits<double>::max()},
      {"1E308", 1E308},
      {"1E39", 1E39},
      {"1E-50", 1E-50},
  });
  expectFailures({
      {"1.79769313486231581E308", ErrorNumber::overflow},
      {"-1.79769313486231581E308", ErrorNumber::overflow},
      {"1E309", ErrorNumber::overflow},
      {"1E99999999999999999999", ErrorNumber::overflow},
      {"1E400#", ErrorNumber::overflow},
  });
}

// "%" asks for a 16-bit whole number and "&" for a 32-bit one, while "#", "!" and "$" set no such
// limit. The mark counts only where the number ends, so "abc%" stops at the a and is 0.
TEST(TextToNumber, TestsTheTypeMarkBeforeOverflow) {
  expectValues({
      {"12%", 12},
      {"12 %", 12},
      {"0%", 0},
      {"-32768%", -32768},
      {"32767%", 32767},
      {"-0032767 %", -32767},
      {"-2147483648&", -2147483648.0},
      {"2147483647&", 2147483647},
      {"12#", 12},
      {"1.5#", 1.5},
      {"1.5E3!", 1500},
      {"12$", 12},
      {"abc%", 0},
  });
  // A point or an exponent fails under "%" even where the value is whole, as in "1E2%", and so
  // does a mark with no digits before it. "1E400%" must report the type, not the overflow.
  expectFailures({
      {"40000%", ErrorNumber::typeMismatch},
      {"1.5%", ErrorNumber::typeMismatch},
      {"%", ErrorNumber::typeMismatch},
      {"-%", ErrorNumber::typeMismatch},
      {"1E2%", ErrorNumber::typeMismatch},
      {"0E999%", ErrorNumber::typeMismatch},
      {"32768%", ErrorNumber::typeMismatch},
      {"-32769%", ErrorNumber::typeMismatch},
      {"2147483648&", ErrorNumber::typeMismatch},
      {"-2147483649&", ErrorNumber::typeMismatch},
      {"1E400%", ErrorNumber::typeMismatch},
      {"\r&H5", ErrorNumber::typeMismatch},  // a decimal number without digits, "&" its mark
  });
}

// "&H" is base 16, "&O" or a bare "&" base 8. Unsigned digits that fit 16 bits are read as a
// signed 16-bit value, so "&HFFFF" is -1; the mark "&" or a written sign prevents this, giving
// 65535 and -65535.
TEST(TextToNumber, ReadsTheRadixForms) {
  expectValues({
      {"&H1F", 31},        {"&h1f", 31},
      {" &H1F", 31},       {"&O17", 15},
      {"&o17", 15},        {"&17", 15},
      {"&18", 1},          {"&HFG", 15},
      {"&H", 0},           {"&", 0},
      {"&x", 0},           {"&H 1F", 0},
      {"&H+1F", 31},       {"&-17", -15},
      {"&HFFFF", -1},      {"&H8000", -32768},
      {"&H7FFF", 32767},   {"&O177777", -1},
      {"&O200000", 65536}, {"&H10000", 65536},
      {"&HFFFFFFFF", -1},  {"&H80000000", -2147483648.0},
      {"&H-5", -5},        {"&H-FFFF", -65535},
      {"&H-0", 0},         {"&HFFFF&", 65535},
      {"&HFFFF%", -1},     {"&H8000%", -32768},
      {"&H1F #", 31},      {"&H1F!", 31},
      {"&H100000001", 1},  // beyond 32 bits the low 32 bits are kept
  });
  // Without digits a mark is an error, though "&H" alone is 0.
  expectFailures({
      {"&H%", ErrorNumber::typeMismatch},
      {"&H&", ErrorNumber::typeMismatch},
      {"&%", ErrorNumber::typeMismatch},
      {"&H10000%", ErrorNumber::typeMismatch},
      {"&H7FFFFFFF%", ErrorNumber::typeMismatch},
  });
}

// before, then `count` times c, then after.
std::string around(std::string_view before, std::size_t count, char c, std::string_view after) {
  std::string text(before);
  text.append(count, c);
  text.append(after);
  return text;
}

// The count starts after leading blanks and after the radix prefix, but blanks inside the number
// do count. In the "&H" case 254 zeros and one F make 255, so the second F is not read. Of the 309
// nines 255 are read: eighteen are kept and the other 237 become the exponent.
TEST(TextToNumber, ReadsOnlyTheFirst255Characters) {
  expectValues({
      {around("", 300, ' ', "5"), 5},       // leading blanks do not count
      {around("", 252, '0', "1.5%"), 1.5},  // the "%" is the 256th character
      {around("1", 254, ' ', "2"), 1},
      {around("1", 253, ' ', "2"), 12},
      {std::string(309, '9'), 999999999999999999E237},  // 255 digits, not an overflow
      {around("&H", 254, '0', "FF"), 15},
      {around("&", 254, '0', "77"), 7},
      {around("&H", 250, '0', "10000%"), 65536},
  });
  // One zero fewer than above makes "%" the 255th character, so it is read and the type test
  // applies.
  expectFailures({
      {around("", 251, '0', "1.5%"), ErrorNumber::typeMismatch},
      {around("&H", 249, '0', "10000%"), ErrorNumber::typeMismatch},
  });
}

TEST(TextToNumber, RaisesAtTheFailingStatement) {
  try {
    textToNumber("1E309", kPlace);
    FAIL() << "no run-time error";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.place(), kPlace);
  }
}

}  // namespace
}  // namespace tolvy
