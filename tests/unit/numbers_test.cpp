// Reading digit-only field texts as numbers, and the half-to-even rounding of computed sizes.
#include "app/modifiers/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using ferrowyn::InvalidNumber;
using ferrowyn::NumberOutOfRange;

// An empty text is refused, so a true result means there is at least one digit to read. Signs,
// separators, exponents and a trailing newline fail too, as do digits of other scripts, given here
// as their UTF-8 bytes.
TEST(Numbers, DigitTestAcceptsOnlyNonEmptyAsciiDigits) {
  struct Case {
    std::string text;
    bool digits;
  };
  const Case cases[] = {
      {"0", true},
      {"0123456789", true},
      {"007", true},
      {"", false},
      {"a", false},
      {"-", false},
      {" ", false},
      {".", false},
      {"12a", false},
      {"-5", false},
      {"+5", false},
      {"1 2", false},
      {"5\n", false},
      {"1_000", false},
      {"1e3", false},
      {"\xd9\xa3", false},      // ARABIC-INDIC DIGIT THREE
      {"\xef\xbc\x95", false},  // FULLWIDTH DIGIT FIVE
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ferrowyn::is_digits(c.text), c.digits) << "'" << c.text << "'";
  }
}

// The range is judged by value and not by length: a text of more than 19 digits still reads as 42
// when the rest are leading zeros.
TEST(Numbers, ReadsDecimalIntegersWithLeadingZeros) {
  struct Case {
    std::string text;
    std::int64_t value;
  };
  const Case cases[] = {
      {"0", 0},
      {"00", 0},
      {"007", 7},
      {"1920", 1920},
      {"0000000000000000000000000042", 42},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ferrowyn::read_int(c.text), c.value) << c.text;
    EXPECT_EQ(ferrowyn::read_int_if_any(c.text), c.value) << c.text;
  }
}

// The two readers differ in how they report a text that is no number: read_int throws,
// read_int_if_any returns an empty optional.
TEST(Numbers, TextWithoutNumberIsInvalidNumber) {
  for (const std::string text : {"", " ", "12a", "-1", "+1", " 5", "1.5"}) {
    EXPECT_THROW(ferrowyn::read_int(text), InvalidNumber) << "'" << text << "'";
    EXPECT_EQ(ferrowyn::read_int_if_any(text), std::nullopt) << "'" << text << "'";
  }
  // EXPECT_THROW checks the type alone, so the message needs a catch block; FAIL covers the case
  // where nothing is thrown.
  try {
    ferrowyn::read_int("");
    FAIL() << "no error";
  } catch (const InvalidNumber& e) {
    EXPECT_EQ(std::string(e.what()), "invalid number: ''");
  }
}

// The first text is 2^63, one above the largest value. The second is 2^64, which would wrap to 0
// in 64-bit arithmetic, so looking for a negative result would not catch it.
TEST(Numbers, NumberTooLongForInt64IsAnErrorNotWrapAround) {
  for (const std::string text :
       {"9223372036854775808", "18446744073709551616", "99999999999999999999999999"}) {
    EXPECT_THROW(ferrowyn::read_int(text), NumberOutOfRange) << text;
    // Even the lenient reader refuses: a too-long number is not an empty field.
    EXPECT_THROW(ferrowyn::read_int_if_any(text), NumberOutOfRange) << text;
  }
  try {
    ferrowyn::read_int("99999999999999999999");
    FAIL() << "no error";
  } catch (const NumberOutOfRange& e) {
    EXPECT_EQ(std::string(e.what()), "number too large: '99999999999999999999'");
  }
}

// A tie goes to the even neighbour, 562.5 to 562 and 607.5 to 608. The double is taken as it is:
// (7 / 100.0) * 150 lies just above 10.5 and gives 11, where an exact 10.5 would give 10.
TEST(Numbers, RoundsHalfToEvenOnTheExactDouble) {
  struct Case {
    const char* what;
    double value;
    std::int64_t rounded;
  };
  const double ratio = 1920.0 / 1080.0;
  const Case cases[] = {
      {"1000 / (1920/1080)", 1000 / ratio, 562},  // 562.5
      {"1080 / (1920/1080)", 1080 / ratio, 608},  // 607.5
      {"500 / (1920/1080)", 500 / ratio, 281},    // 281.25
      {"50 / (1920/1080)", 50 / ratio, 28},
      {"5 / (1920/1080)", 5 / ratio, 3},
      {"67 * 1.5", 67 * 1.5, 100},  // 100.5
      {"5 * 1.5", 5 * 1.5, 8},      // 7.5
      {"3 * 1.5", 3 * 1.5, 4},      // 4.5
      {"0.5 * 101", (50 / 100.0) * 101, 50},
      {"0.5 * 103", (50 / 100.0) * 103, 52},
      {"0.07 * 150", (7 / 100.0) * 150, 11},  // a little above 10.5
      {"0.01 * 50", (1 / 100.0) * 50, 0},
      {"0.5", 0.5, 0},
      {"1.5", 1.5, 2},
      {"2.5", 2.5, 2},
      {"0", 0.0, 0},
      {"2^62", 4611686018427387904.0, 4611686018427387904},
  };
  for (const Case& c : cases) EXPECT_EQ(ferrowyn::round_half_even(c.value), c.rounded) << c.what;
}

// 2^63 is the nearest double to the largest int64, so comparing with "greater than max" in doubles
// would let it through. NaN fails every ordered comparison, so the range check has to refuse it as
// well.
TEST(Numbers, RoundingOutsideInt64IsAnError) {
  for (const double value :
       {9223372036854775808.0, 1e300, -1e300, std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_THROW(ferrowyn::round_half_even(value), NumberOutOfRange) << value;
  }
}

}  // namespace
