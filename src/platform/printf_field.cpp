/*
 * Formats one number with a user-written field without passing the user's text to snprintf.
 * parse_field reads the text into a Field, keeping only known flags and clamped numbers. build
 * writes a fresh conversion from that Field plus a conversion letter the caller chose, and append
 * formats into a fixed buffer. A field that does not parse makes the append functions add nothing.
 */
#include "platform/printf_field.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace tarvex {
namespace {

struct Field {
  // Up to 7 distinct flags plus a terminator; width and precision stay -1 when absent.
  char flags[8] = {};
  int width = -1;
  int precision = -1;
};

bool parse_field(std::string_view spec, Field& f) {
  std::size_t i = 0, nflags = 0;
  // strchr also matches the terminator, hence the '\0' test; repeated flags are stored once, so
  // "--5" keeps flags "-".
  while (i < spec.size() && std::strchr("-+ #0", spec[i]) && spec[i] != '\0') {
    if (nflags + 1 < sizeof f.flags && !std::strchr(f.flags, spec[i])) f.flags[nflags++] = spec[i];
    ++i;
  }
  auto digits = [&](int& v) {
    bool any = false;
    v = 0;
    while (i < spec.size() && spec[i] >= '0' && spec[i] <= '9') {
      // Clamped at every digit, so v never exceeds 2009 and cannot overflow: "99999" gives 200.
      v = std::min(v * 10 + (spec[i] - '0'), kMaxFieldWidth);
      ++i;
      any = true;
    }
    return any;
  };
  int w = 0;
  if (digits(w)) f.width = w;
  if (i < spec.size() && spec[i] == '.') {
    ++i;
    int p = 0;
    digits(p);
    f.precision = p;  // "%.f" is precision 0, as printf takes it
  }
  // Any other character left over, such as "*" or "5d", makes the field invalid.
  return i == spec.size();
}

// "%<flags><width>.<precision>" followed by `tail`.
void build(char* out, std::size_t size, const Field& f, const char* tail) {
  // The longest result is "%", 7 flags, "200", ".200" and the tail: under 20 bytes, well inside
  // the 48 that callers pass.
  int n = std::snprintf(out, size, "%%%s", f.flags);
  if (f.width >= 0) n += std::snprintf(out + n, size - static_cast<std::size_t>(n), "%d", f.width);
  if (f.precision >= 0) n += std::snprintf(out + n, size - static_cast<std::size_t>(n), ".%d", f.precision);
  std::snprintf(out + n, size - static_cast<std::size_t>(n), "%s", tail);
}

template <typename T>
void append(std::string& out, const char* conversion, T value) {
  // A double of 1e308 in "%f" takes 309 digits; with the width and precision held to
  // kMaxFieldWidth everything fits.
  char buf[2 * kMaxFieldWidth + 320];
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-nonliteral"
  // snprintf returns the full length even when it cuts, so the append is limited to what the
  // buffer holds; a negative or zero result appends nothing.
  const int n = std::snprintf(buf, sizeof buf, conversion, value);
#pragma clang diagnostic pop
  if (n > 0) out.append(buf, std::min(static_cast<std::size_t>(n), sizeof buf - 1));
}

}  // namespace

bool valid_field_spec(std::string_view spec) {
  Field f;
  return parse_field(spec, f);
}

void append_int_field(std::string& out, std::string_view spec, std::int64_t value) {
  Field f;
  if (!parse_field(spec, f)) return;
  // '#' has no meaning for an integer conversion.
  if (char* hash = std::strchr(f.flags, '#')) std::memmove(hash, hash + 1, std::strlen(hash));
  char conversion[48];
  build(conversion, sizeof conversion, f, PRId64);
  append(out, conversion, value);
}

void append_double_field(std::string& out, std::string_view spec, char conv, double value) {
  Field f;
  // Only the six letters are accepted; the explicit '\0' test is needed because strchr finds the
  // terminator.
  if (!parse_field(spec, f) || !std::strchr("fFeEgG", conv) || conv == '\0') return;
  // For example spec "08.3" and conv 'f' build "%08.3f", and 3.14159 comes out as "0003.142".
  const char tail[2] = {conv, '\0'};
  char conversion[48];
  build(conversion, sizeof conversion, f, tail);
  append(out, conversion, value);
}

}  // namespace tarvex
