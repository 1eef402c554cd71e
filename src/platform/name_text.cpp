/*
 * Turns bytes from outside into one form per use: clean_name and cut_utf8 walk the text one
 * character at a time through utf8_length, which accepts only well-formed UTF-8 and counts a
 * rejected byte as a step of one. escape_controls and escape_non_ascii work byte by byte and write
 * "\xNN" through append_hex. file_name_part maps each byte into a small ASCII set. Nothing is
 * shared between calls.
 */
#include "platform/name_text.h"

#include <cstdio>

namespace tarvex {
namespace {

// The length of the valid UTF-8 character at the start of `s`, 0 when there is none.
std::size_t utf8_length(std::string_view s) {
  // Callers pass non-empty text; s[0] is read unchecked.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  // C0, C1, F5..FF and continuation bytes used as a lead all give 0: "\xE0\x80\x80" is refused
  // because after E0 the second byte must be A0..BF.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;       // no overlong forms
    else if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    else if (c == 0xF4) hi = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text also gives 0.
  if (s.size() < len || b(1) < lo || b(1) > hi) return 0;
  for (std::size_t i = 2; i < len; ++i)
    if (b(i) < 0x80 || b(i) > 0xBF) return 0;
  return len;
}

// `ch` is one whole character as measured by utf8_length.
bool is_control(std::string_view ch) {
  const auto c = static_cast<unsigned char>(ch[0]);
  if (ch.size() == 1) return c < 0x20 || c == 0x7F;
  // U+0080..U+009F are written C2 80..C2 9F.
  return ch.size() == 2 && c == 0xC2 && static_cast<unsigned char>(ch[1]) <= 0x9F;
}

void append_hex(std::string& out, unsigned char c) {
  // Room for "\x", two hex digits and the terminator.
  char buf[5];
  std::snprintf(buf, sizeof buf, "\\x%02x", c);
  out += buf;
}

}  // namespace

std::string clean_name(std::string_view text, std::size_t max_bytes) {
  std::string out;
  // Capped so that long input does not reserve large buffers up front.
  out.reserve(text.size() < 64 ? text.size() : 64);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = utf8_length(text.substr(i));
    std::string_view piece;
    if (len == 0) piece = kInvalidSubstitute;
    else if (is_control(text.substr(i, len))) piece = std::string_view(&kControlSubstitute, 1);
    else piece = text.substr(i, len);
    // The limit applies to output bytes, and a rejected byte grows from 1 to 3: "ab\xFF" with
    // max_bytes 4 gives "ab", while "a\xFF" gives "a" plus the 3-byte substitute.
    if (out.size() + piece.size() > max_bytes) break;
    out += piece;
    i += len == 0 ? 1 : len;
  }
  return out;
}

std::string_view cut_utf8(std::string_view text, std::size_t max_bytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t len = utf8_length(text.substr(end));
    const std::size_t step = len == 0 ? 1 : len;
    // The count here is input bytes: "\xC3\xA9" with max_bytes 1 gives an empty view into `text`.
    if (end + step > max_bytes) break;
    end += step;
  }
  return text.substr(0, end);
}

bool has_control_byte(std::string_view text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) append_hex(out, c);
    else out += ch;
  }
  return out;
}

std::string escape_non_ascii(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // "é" becomes "\xc3\xa9", with lowercase digits as %02x writes them.
    if (c < 0x20 || c >= 0x7F) append_hex(out, c);
    else out += ch;
  }
  return out;
}

std::string file_name_part(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    const bool ascii_alnum = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    // Each byte of a multi-byte character becomes its own '_': "../a b" gives ".._a_b", and the
    // step below then makes it "_._a_b".
    if (!ascii_alnum && c != '-' && c != '_' && c != '.') c = '_';
  }
  if (!out.empty() && out[0] == '.') out[0] = '_';
  return out;
}

}  // namespace tarvex
