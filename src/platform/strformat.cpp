/*
 * Formats in two passes: a null-buffer vsnprintf measures the length, then a copy of the argument
 * list, needed because the first pass uses up the original, fills a string of exactly that size.
 */
#include "platform/strformat.h"

#include <cstdio>

namespace tarvex {

std::string vstrprintf(const char* fmt, std::va_list args) {
  std::va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, args);
  std::string out;
  // A negative n (format error) and zero both give an empty string.
  if (n > 0) {
    out.resize(static_cast<std::size_t>(n));
    // The terminating zero lands on the string's own terminator.
    std::vsnprintf(out.data(), out.size() + 1, fmt, again);
  }
  va_end(again);
  return out;
}

std::string strprintf(const char* fmt, ...) {
  std::va_list args;
  va_start(args, fmt);
  std::string out = vstrprintf(fmt, args);
  va_end(args);
  return out;
}

}  // namespace tarvex
