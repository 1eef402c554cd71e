// printf-style formatting for the layer's texts, from typed lists or C argument lists.
#include "qwid/text_format.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

// Each conversion becomes a fresh printf format, with flags, width and precision kept and length
// letters dropped, and is filled from the next list value of the kind its letter needs, so "%ld"
// with 7 becomes "%lld"; cap 0 means unlimited, otherwise cap - 1 characters are kept.
std::string qwid_format(const char* frmt, QArgs& args, std::size_t cap) {
  std::string out;
  if (!frmt) return out;
  char piece[512];
  const char* p = frmt;
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    // One conversion: flags, width, precision, length, letter.
    std::string fmt_piece = "%";
    const char* q = p + 1;
    while (*q && std::strchr("-+ #0'", *q)) fmt_piece += *q++;
    // Example: "%*.*f" takes width and precision from the list, so 6, 2 and 3.14159 format as "
    // 3.14".
    auto take_number = [&]() {
      if (*q == '*') {
        fmt_piece += std::to_string(static_cast<int>(args.next_int("int (field width)")));
        ++q;
      } else {
        while (std::isdigit(static_cast<unsigned char>(*q))) fmt_piece += *q++;
      }
    };
    take_number();
    if (*q == '.') {
      fmt_piece += *q++;
      take_number();
    }
    while (*q && std::strchr("hlLqjzt", *q)) ++q;  // the value's own type decides
    const char conv = *q;
    // A lone '%' at the end of frmt is dropped and ends the output.
    if (!conv) break;
    ++q;
    int n = 0;
    switch (conv) {
      case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
        fmt_piece += "ll";
        fmt_piece += conv;
        n = std::snprintf(piece, sizeof piece, fmt_piece.c_str(), args.next_int());
        break;
      case 'c':
        fmt_piece += 'c';
        n = std::snprintf(piece, sizeof piece, fmt_piece.c_str(), static_cast<int>(args.next_int()));
        break;
      case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
        fmt_piece += conv;
        n = std::snprintf(piece, sizeof piece, fmt_piece.c_str(), args.next_double());
        break;
      case 's': {
        fmt_piece += 's';
        const char* s = args.next_str();
        // A long string must not be cut by the piece buffer: format it directly.
        int need = std::snprintf(nullptr, 0, fmt_piece.c_str(), s ? s : "(null)");
        // An empty string gives need 0 and adds nothing.
        if (need > 0) {
          std::vector<char> big(static_cast<std::size_t>(need) + 1);
          std::snprintf(big.data(), big.size(), fmt_piece.c_str(), s ? s : "(null)");
          out.append(big.data(), static_cast<std::size_t>(need));
        }
        n = 0;
        break;
      }
      case 'p':
        fmt_piece += 'p';
        n = std::snprintf(piece, sizeof piece, fmt_piece.c_str(), args.next_ptr());
        break;
      default:  // unknown or "%n": copied as text, consumes nothing
        out.append(p, static_cast<std::size_t>(q - p));
        n = 0;
        break;
    }
    // The append is clamped because snprintf reports the untruncated length while piece keeps at
    // most 511 characters.
    if (n > 0) out.append(piece, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof piece - 1));
    p = q;
    // The cap is checked only between conversions and the trim below enforces it, e.g. cap 5 with
    // "abcdefg" leaves "abcd".
    if (cap && out.size() >= cap) break;
  }
  if (cap && out.size() > cap - 1) out.resize(cap - 1);
  return out;
}

// vsnprintf truncates to cap - 1 characters, so cap 4 with "hello" gives "hel"; a null format or
// cap 0 gives an empty string.
std::string qwid_vformat(const char* frmt, va_list ap, std::size_t cap) {
  if (!frmt || cap == 0) return {};
  std::vector<char> buf(cap);
  std::vsnprintf(buf.data(), cap, frmt, ap);
  return std::string(buf.data());
}
