// Every number the program reads from text goes through here, in the "C" locale, so a
// decimal point is a point whatever locale the toolkit or the user has set.
//
// Two kinds of reading. The element readers take fixed columns the way the standard
// conversions do: leading blanks are skipped and the conversion stops at the first
// character that does not fit, so a malformed field gives what could be read (often
// 0); that is text_to_double / text_to_long. Everything else (preferences, the command
// line, the controller's replies, typed values) takes a value only when the whole text
// is one number: parse_double / parse_long, which say when it is not.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex {

double text_to_double(std::string_view text);
long text_to_long(std::string_view text);

// The whole of `text` as one decimal number: an optional sign, digits with an optional
// point and exponent, or "inf"/"nan" (so that a caller can say the value is not finite
// rather than not a number). No blanks around it, no hexadecimal. A magnitude beyond
// a double's range reads as infinity.
std::optional<double> parse_double(std::string_view text);

// The whole of `text` as one integer in `base` (10, or 16 with an optional "0x"), with
// an optional sign and no blanks around it. Values beyond long's range are held at its
// limits, so a range check refuses them.
std::optional<long> parse_long(std::string_view text, int base = 10);

// Truncation toward zero into an integer type, held within [lo, hi]; NaN gives 0 (or
// the nearer bound when 0 lies outside). A plain cast of a value out of the type's
// range is undefined behaviour, and every float the program converts may have come
// from outside.
template <std::integral T>
constexpr T trunc_to(double v, T lo = std::numeric_limits<T>::min(),
                     T hi = std::numeric_limits<T>::max()) {
  if (v != v) return lo > 0 ? lo : hi < 0 ? hi : T{0};
  if (v <= static_cast<double>(lo)) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<T>(v);
}

inline std::int32_t trunc_to_int32(double v) { return trunc_to<std::int32_t>(v); }

// The values a setting or a reply may take, bounds included.
struct NumberRange {
  double min = 0;
  double max = 0;
  constexpr bool contains(double v) const { return v >= min && v <= max; }
};

// "0.1..100": the bounds as a user would write them.
std::string range_text(NumberRange r);

// Why a value read from text does not fit `range`: "is not a number" when nothing was
// read (`v` empty or NaN), "is not finite", "is out of range (a..b)"; empty when it
// fits. `slack` widens the range on both sides without changing the text: a bound
// stored in radians comes back as degrees a few float steps beyond itself.
std::string number_fault(std::optional<double> v, NumberRange range, double slack = 0);

}  // namespace tarvex
