#include "runtime/numbers/text_to_number.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace tolvy {
namespace {

// The 256th character counts as the end of the text.
constexpr std::size_t kReadLimit = 255;
constexpr int kSignificantDigits = 18;
// Far beyond either end of the double range, and small enough to add a point shift to.
constexpr int kExponentCap = 1'000'000;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// What the type mark and the overflow test look at.
struct ReadNumber {
  double value = 0;
  bool tooLarge = false;  // rounds to infinity; value is then not set
  bool hasDigit = false;
  bool whole = true;  // no point and no exponent letter
};

void applyTypeMark(char mark, const ReadNumber& number, FailurePlace at) {
  double low = 0;
  double high = 0;
  if (mark == '%') {
    low = std::numeric_limits<std::int16_t>::min();
    high = std::numeric_limits<std::int16_t>::max();
  } else if (mark == '&') {
    low = std::numeric_limits<std::int32_t>::min();
    high = std::numeric_limits<std::int32_t>::max();
  } else {
    return;  // "#" and "!" change nothing; any other character is not a mark
  }
  if (!number.hasDigit || !number.whole || number.tooLarge || number.value < low ||
      number.value > high) {
    raiseRunTimeError(ErrorNumber::typeMismatch, at);
  }
}

// Blanks inside a decimal number are passed over wherever they stand. The end of the text
// reads as a NUL, which ends the number just as the end does.
class DecimalCursor {
 public:
  explicit DecimalCursor(std::string_view text) : text_(text) {}
  char peek() {
    while (position_ < text_.size() && isBlank(text_[position_])) ++position_;
    return position_ < text_.size() ? text_[position_] : '\0';
  }
  void take() { ++position_; }

 private:
  static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  std::string_view text_;
  std::size_t position_ = 0;
};

// The significant digits of a decimal number, leading zeros left out, and where its point
// stands relative to the end of them: 12.5 is 125 with a shift of -1, 0.005 is 5 with -3.
struct Mantissa {
  std::array<char, kSignificantDigits> digits{};
  int count = 0;
  int pointShift = 0;
};

void addDigit(char digit, bool afterPoint, Mantissa& mantissa) {
  if (mantissa.count == 0 && digit == '0') {
    if (afterPoint) --mantissa.pointShift;  // 0.005: leading zeros only move the point
  } else if (mantissa.count < kSignificantDigits) {
    mantissa.digits[static_cast<std::size_t>(mantissa.count++)] = digit;
    if (afterPoint) --mantissa.pointShift;
  } else if (!afterPoint) {
    ++mantissa.pointShift;  // dropped without rounding, still counted for the point
  }
}

// The digits and the one point before any exponent letter.
Mantissa readMantissa(DecimalCursor& cursor, ReadNumber& number) {
  Mantissa mantissa;
  bool pointSeen = false;
  for (char c = cursor.peek();; c = cursor.peek()) {
    if (isDigit(c)) {
      number.hasDigit = true;
      addDigit(c, pointSeen, mantissa);
    } else if (c == '.' && !pointSeen) {
      pointSeen = true;
      number.whole = false;
    } else {
      return mantissa;
    }
    cursor.take();
  }
}

// The exponent after an E or D, capped where it is already far beyond the double range; 0
// when no letter follows the mantissa.
int readExponent(DecimalCursor& cursor, ReadNumber& number) {
  const char letter = cursor.peek();
  if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') return 0;
  number.whole = false;
  cursor.take();
  const char sign = cursor.peek();
  if (sign == '+' || sign == '-') cursor.take();
  int exponent = 0;
  for (char c = cursor.peek(); isDigit(c); c = cursor.peek()) {
    if (exponent < kExponentCap) exponent = exponent * 10 + (c - '0');
    cursor.take();
  }
  return sign == '-' ? -exponent : exponent;
}

// The mantissa's digits * 10^(exponent + shift), rounded once to double; flags a result
// beyond the range.
void setMagnitude(const Mantissa& mantissa, int exponent, ReadNumber& number) {
  const int power = exponent + mantissa.pointShift;
  char text[kSignificantDigits + 16];
  char* end = std::copy_n(mantissa.digits.data(), mantissa.count, text);
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text, power).ptr;
  const auto [last, error] = std::from_chars(text, end, number.value);
  if (error == std::errc::result_out_of_range) {
    // Below the subnormals the result is a zero; the sign is applied afterwards.
    number.tooLarge = power + mantissa.count > 0;
    number.value = 0;
  }
}

double readDecimal(std::string_view text, FailurePlace at) {
  DecimalCursor cursor(text);
  ReadNumber number;
  const char sign = cursor.peek();
  if (sign == '+' || sign == '-') cursor.take();
  const Mantissa mantissa = readMantissa(cursor, number);
  const int exponent = readExponent(cursor, number);
  // A mantissa of zeros gives +0 whatever the sign and the exponent say.
  if (mantissa.count != 0) {
    setMagnitude(mantissa, exponent, number);
    if (sign == '-') number.value = -number.value;
  }
  applyTypeMark(cursor.peek(), number, at);
  if (number.tooLarge) raiseRunTimeError(ErrorNumber::overflow, at);
  return number.value;
}

unsigned digitWorth(char c) {
  if (isDigit(c)) return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A' + 10);
  if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a' + 10);
  return std::numeric_limits<unsigned>::max();
}

// text: what follows the "&".
double readRadixForm(std::string_view text, FailurePlace at) {
  unsigned radix = 8;
  if (!text.empty() && (text[0] == 'H' || text[0] == 'h')) {
    radix = 16;
    text.remove_prefix(1);
  } else if (!text.empty() && (text[0] == 'O' || text[0] == 'o')) {
    text.remove_prefix(1);
  }
  text = text.substr(0, kReadLimit);

  std::size_t position = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++position;
  // Digits beyond 32 bits keep the low 32 bits.
  std::uint32_t bits = 0;
  ReadNumber number;
  for (; position < text.size() && digitWorth(text[position]) < radix; ++position) {
    bits = bits * radix + digitWorth(text[position]);
    number.hasDigit = true;
  }
  if (negative) bits = 0 - bits;
  const char mark = position < text.size() ? text[position] : '\0';
  // &HFFFF is -1 as a 16-bit number, &HFFFF& stays 65535.
  if (!negative && bits <= 0xFFFF && mark != '&') {
    number.value = static_cast<std::int16_t>(bits);
  } else {
    number.value = static_cast<std::int32_t>(bits);
  }
  applyTypeMark(mark, number, at);
  return number.value;
}

}  // namespace

double textToNumber(std::string_view text, FailurePlace at) {
  const std::size_t start = text.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) return 0;
  text.remove_prefix(start);
  if (text.front() == '&') return readRadixForm(text.substr(1), at);
  return readDecimal(text.substr(0, kReadLimit), at);
}

}  // namespace tolvy
