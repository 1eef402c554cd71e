// printf-style formatting into a std::string: the program's texts are printf formats
// (messages, file lines, protocol commands), and this keeps them exact without a fixed
// buffer that could cut them. A C-variadic function rather than a template, so that the
// compilers check each format against its arguments as they do for printf itself.
#pragma once

#include <cstdarg>
#include <string>

namespace tarvex {

[[gnu::format(printf, 1, 2)]] std::string strprintf(const char* fmt, ...);

// The same with the arguments already collected.
[[gnu::format(printf, 1, 0)]] std::string vstrprintf(const char* fmt, std::va_list args);

}  // namespace tarvex
