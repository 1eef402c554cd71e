// Decimal conversions through strtod_l/strtol_l with the "C" locale: element files
// always write a decimal point, whatever locale the GUI toolkit may have set.
#include "platform/numbers.h"

#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

namespace tarvex {
namespace {

locale_t c_locale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// What the strict readers refuse before converting: empty text, blanks in front (the
// standard conversions would skip them) and, for decimals, a hexadecimal prefix.
bool strict_start(std::string_view text, bool allow_hex) {
  if (text.empty() || is_blank(text.front())) return false;
  std::string_view digits = text;
  if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
  if (!allow_hex && digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    return false;
  return true;
}

}  // namespace

double text_to_double(std::string_view text) {
  const std::string s(text);  // the conversion needs a terminator; NUL bytes end it early
  return strtod_l(s.c_str(), nullptr, c_locale());
}

long text_to_long(std::string_view text) {
  const std::string s(text);
  return strtol_l(s.c_str(), nullptr, 10, c_locale());
}

std::optional<double> parse_double(std::string_view text) {
  if (!strict_start(text, false)) return std::nullopt;
  const std::string s(text);
  char* end = nullptr;
  const double v = strtod_l(s.c_str(), &end, c_locale());
  if (end != s.c_str() + s.size()) return std::nullopt;  // trailing text, or a NUL inside
  return v;
}

std::optional<long> parse_long(std::string_view text, int base) {
  if (!strict_start(text, base == 16)) return std::nullopt;
  const std::string s(text);
  char* end = nullptr;
  const long v = strtol_l(s.c_str(), &end, base, c_locale());
  if (end == s.c_str() || end != s.c_str() + s.size()) return std::nullopt;
  return v;  // ERANGE leaves LONG_MIN or LONG_MAX, which is what we promise
}

std::string range_text(NumberRange r) {
  const auto one = [](double v) {
    char buf[40];
    if (std::fabs(v) < 1e15 && v == std::trunc(v))
      std::snprintf(buf, sizeof buf, "%.0f", v);
    else
      std::snprintf(buf, sizeof buf, "%g", v);
    return std::string(buf);
  };
  return one(r.min) + ".." + one(r.max);
}

std::string number_fault(std::optional<double> v, NumberRange range, double slack) {
  if (!v || std::isnan(*v)) return "is not a number";
  if (std::isinf(*v)) return "is not finite";
  if (!(*v >= range.min - slack && *v <= range.max + slack))
    return "is out of range (" + range_text(range) + ")";
  return {};
}

}  // namespace tarvex
