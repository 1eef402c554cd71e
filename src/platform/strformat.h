// printf-style formatting into a std::string: the program's texts are printf formats
// (messages, file lines, protocol commands), and this keeps them exact without a fixed
// buffer that could cut them.
#pragma once

#include <cstdio>
#include <string>

namespace tarvex {

template <typename... Args>
std::string strprintf(const char* fmt, Args... args) {
  const int n = std::snprintf(nullptr, 0, fmt, args...);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), fmt, args...);
  out.pop_back();
  return out;
}

}  // namespace tarvex
