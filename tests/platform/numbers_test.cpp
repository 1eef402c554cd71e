/*
 * Tests strict number parsing, saturating float-to-integer truncation and range checks with their
 * messages. parse_double and parse_long accept only text that is one number from end to end and
 * otherwise return nullopt. trunc_to holds a value inside a type's limits or given bounds rather
 * than casting out of range. number_fault says why a value fails a NumberRange, and range_text
 * formats that range.
 */
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace tarvex {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Signs, a bare leading or trailing point and exponents are accepted, and overflow gives infinity.
// Surrounding spaces, a comma, hexadecimal forms and a NUL inside the text are refused; the
// length-3 string keeps the NUL, so the leading "1" alone does not pass.
TEST(ParseDouble, WholeTextOrNothing) {
  struct Row {
    std::string text;
    std::optional<double> value;
  } rows[] = {
      {"2.5", 2.5},       {"-3", -3.0},        {"+4", 4.0},         {"1e3", 1000.0},
      {".5", 0.5},        {"5.", 5.0},         {"1e999", kInf},     {"-1e999", -kInf},
      {"inf", kInf},      {"-Infinity", -kInf},
      // Not one number, or not in the form the files use.
      {"", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt}, {"1x", std::nullopt},
      {"2,5", std::nullopt}, {"0x10", std::nullopt}, {"-0x1p3", std::nullopt}, {"e5", std::nullopt},
      {"--1", std::nullopt}, {std::string("1\0" "2", 3), std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(parse_double(r.text), r.value);
  }
  // NaN is checked apart from the rows because a NaN never equals itself, so EXPECT_EQ on the
  // optional would fail even for a correct result.
  const auto nan = parse_double("nan");
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(*nan));
}

// Out-of-range text is held at LONG_MAX or LONG_MIN, not refused. Base 16 accepts an 0x prefix and
// either letter case, while base 10 refuses "0x10".
TEST(ParseLong, WholeTextHeldAtTheLimits) {
  struct Row {
    std::string text;
    int base;
    std::optional<long> value;
  } rows[] = {
      {"19200", 10, 19200},        {"-7", 10, -7},           {"+7", 10, 7},
      {"99999999999999999999", 10, LONG_MAX}, {"-99999999999999999999", 10, LONG_MIN},
      {"808080", 16, 0x808080},    {"0x1A", 16, 26},         {"fF", 16, 255},
      {"", 10, std::nullopt},      {"1.0", 10, std::nullopt}, {"1e3", 10, std::nullopt},
      {" 5", 10, std::nullopt},    {"5 ", 10, std::nullopt},  {"12px", 10, std::nullopt},
      {"0x10", 10, std::nullopt},  {"zz", 16, std::nullopt},  {"-", 10, std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(parse_long(r.text, r.base), r.value);
  }
}

// Truncation is toward zero. Any value outside the target range, the infinities included, is held
// at the nearer limit instead of being cast, and NaN gives 0.
TEST(TruncTo, SaturatesAndNeverCastsOutOfRange) {
  struct Row {
    double v;
    std::int32_t i32;
    std::int64_t i64;
  } rows[] = {
      {2.9, 2, 2},
      {-2.9, -2, -2},
      {2147483647.5, INT32_MAX, 2147483647},
      {2147483648.0, INT32_MAX, 2147483648LL},
      {-2147483648.9, INT32_MIN, -2147483648LL},
      {1e30, INT32_MAX, INT64_MAX},
      {-1e30, INT32_MIN, INT64_MIN},
      {9223372036854775807.0, INT32_MAX, INT64_MAX},  // 2^63: one past the largest int64
      {kInf, INT32_MAX, INT64_MAX},
      {-kInf, INT32_MIN, INT64_MIN},
      {kNan, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.v);
    EXPECT_EQ(trunc_to_int32(r.v), r.i32);
    EXPECT_EQ(trunc_to<std::int64_t>(r.v), r.i64);
  }
  // Narrower bounds; NaN lands on 0 or on the bound nearer to it.
  EXPECT_EQ(trunc_to<int>(1e10, -10, 10), 10);
  EXPECT_EQ(trunc_to<int>(-7.5, -10, 10), -7);
  EXPECT_EQ(trunc_to<int>(kNan, 5, 10), 5);
  EXPECT_EQ(trunc_to<int>(kNan, -10, -5), -5);
  // Without bounds, the type's own limits apply: for uint8, -3 saturates to 0 and 300 to 255.
  EXPECT_EQ(trunc_to<std::uint8_t>(-3.0), 0);
  EXPECT_EQ(trunc_to<std::uint8_t>(300.0), 255);
}

// An empty string means the value passes. A missing value or NaN and an infinity are reported
// before the range is checked; the range message embeds range_text.
TEST(NumberFault, NamesWhatIsWrong) {
  const NumberRange r{0.1, 100};
  EXPECT_EQ(number_fault(2.5, r), "");
  EXPECT_EQ(number_fault(0.1, r), "");  // bounds included
  EXPECT_EQ(number_fault(100, r), "");
  EXPECT_EQ(number_fault(std::nullopt, r), "is not a number");
  EXPECT_EQ(number_fault(kNan, r), "is not a number");
  EXPECT_EQ(number_fault(kInf, r), "is not finite");
  EXPECT_EQ(number_fault(1e30, r), "is out of range (0.1..100)");
  EXPECT_EQ(number_fault(0.05, r), "is out of range (0.1..100)");
  // The third argument gives slack: 100.0001 is 0.0001 past the bound, within 0.001, so it passes.
  EXPECT_EQ(number_fault(100.0001, r, 0.001), "");
  EXPECT_EQ(range_text({-23, 23}), "-23..23");
  EXPECT_EQ(range_text({0, 65535}), "0..65535");
  // Large bounds print as whole digits, not in exponent form.
  EXPECT_EQ(range_text({0, 2e11}), "0..200000000000");
}

}  // namespace
}  // namespace tarvex
