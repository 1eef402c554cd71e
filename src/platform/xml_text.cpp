#include "platform/xml_text.h"

#include <cstddef>
#include <utility>

namespace tarvex {
namespace {

// Appends code point `cp` in UTF-8; false for a value no character has.
bool append_utf8(std::string& out, unsigned long cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return true;
}

// A character reference at the start of `s`: its length, with the character appended
// to `out`; 0 when `s` starts with none.
std::size_t char_reference(std::string_view s, std::string& out) {
  if (s.size() < 4 || s[0] != '&' || s[1] != '#') return 0;
  const bool hex = s[2] == 'x' || s[2] == 'X';
  std::size_t i = hex ? 3 : 2;
  const std::size_t digits_from = i;
  unsigned long cp = 0;
  // Eight digits reach beyond every code point; more are no character.
  for (; i < s.size() && i - digits_from < 8; ++i) {
    const char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(d);
  }
  if (i == digits_from || i >= s.size() || s[i] != ';') return 0;
  return append_utf8(out, cp) ? i + 1 : 0;
}

}  // namespace

std::string decode_xml_entities(std::string_view s) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    bool done = false;
    if (s[i] == '&') {
      for (const auto& [ent, ch] : kEntities) {
        if (s.substr(i, ent.size()) == ent) {
          out.push_back(ch);
          i += ent.size();
          done = true;
          break;
        }
      }
      if (!done) {
        const std::size_t n = char_reference(s.substr(i), out);
        i += n;
        done = n > 0;
      }
    }
    if (!done) out.push_back(s[i++]);
  }
  return out;
}

}  // namespace tarvex
