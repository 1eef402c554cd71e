// The standard decimal-text conversions of the element readers, independent of the
// process locale: leading blanks are skipped and the conversion stops at the first
// character that does not fit, so a malformed field gives what could be read (often 0).
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvex {

double text_to_double(std::string_view text);
long text_to_long(std::string_view text);

// A double truncated toward zero into an int32, saturating at the type's limits; NaN
// gives 0. Element files may hold any number: a plain cast of one out of range would
// be undefined.
std::int32_t trunc_to_int32(double v);

}  // namespace tarvex
