// Decimal conversions through strtod_l/strtol_l with the "C" locale: element files
// always write a decimal point, whatever locale the GUI toolkit may have set.
#include "platform/numbers.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <limits>
#include <string>

namespace tarvex {
namespace {

locale_t c_locale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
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

std::int32_t trunc_to_int32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

}  // namespace tarvex
