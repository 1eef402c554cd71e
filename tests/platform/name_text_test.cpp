/*
 * Tests the text helpers for names such as "NOAA 19". clean_name turns control bytes into '?' and
 * invalid UTF-8 into U+FFFD, then cuts to a byte limit; cut_utf8 shortens text without splitting a
 * character; the escape helpers write bytes as \xNN for output lines; file_name_part reduces a
 * name to a single file-name part.
 */
#include "platform/name_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvex {
namespace {

TEST(NameText, CleanNameReplacesControlsAndInvalidBytes) {
  struct Row {
    const char* why;
    std::string in;
    std::size_t max;
    std::string want;
  };
  // Each invalid byte gets its own three-byte substitute, so the overlong C0 AF yields two and the
  // surrogate three. The cut counts output bytes: "ab\xFF" becomes ab plus three substitute bytes,
  // five in all, so a limit of 4 drops the whole substitute.
  const Row rows[] = {
      {"plain ASCII stays", "NOAA 19", 39, "NOAA 19"},
      {"a line feed would split a preference line", "x\nExt_progs y #", 39, "x?Ext_progs y #"},
      {"carriage return, tab, escape and DEL", "a\rb\tc\x1b[2Jd\x7f", 39, "a?b?c?[2Jd?"},
      {"NUL inside the text", std::string("a\0b", 3), 39, "a?b"},
      {"C1 control U+0085 (next line) as UTF-8", "a\xC2\x85" "b", 39, "a?b"},
      {"valid UTF-8 stays", "Z\xC3\xBCrich \xE2\x82\xAC", 39, "Z\xC3\xBCrich \xE2\x82\xAC"},
      {"a Latin-1 byte is no UTF-8", "Z\xFCrich", 39, "Z\xEF\xBF\xBDrich"},
      {"an overlong form is no UTF-8", "a\xC0\xAF", 39, "a\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a surrogate is no UTF-8", "\xED\xA0\x80", 39, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a cut character at the end", "ab\xC3", 39, "ab\xEF\xBF\xBD"},
      {"the cut never splits a character", "abcd\xC3\xBC", 5, "abcd"},
      {"the cut counts the substitute's three bytes", "ab\xFF", 4, "ab"},
      {"cut of plain text", "ABCDEFGHIJ", 4, "ABCD"},
  };
  for (const Row& r : rows) EXPECT_EQ(clean_name(r.in, r.max), r.want) << r.why;
}

// "ab" plus the three-byte euro sign is five bytes, so a limit of 4 stops before the sign and a
// limit of 5 keeps it.
TEST(NameText, CutUtf8StopsBeforeAPartialCharacter) {
  EXPECT_EQ(cut_utf8("abc", 10), "abc");
  EXPECT_EQ(cut_utf8("ab\xE2\x82\xAC", 4), "ab");
  EXPECT_EQ(cut_utf8("ab\xE2\x82\xAC", 5), "ab\xE2\x82\xAC");
  EXPECT_EQ(cut_utf8("ab\xFF\xFF", 3), "ab\xFF");  // a stray byte counts as one
  EXPECT_EQ(cut_utf8("\xF0\x9F\x9B\xB0", 3), "");
}

// escape_controls leaves bytes above 0x7F alone, while escape_non_ascii escapes them too.
// has_control_byte looks at single bytes, so the UTF-8 form of U+0085 is not counted.
TEST(NameText, EscapesForOutputLines) {
  EXPECT_EQ(escape_controls("NOAA 19"), "NOAA 19");
  EXPECT_EQ(escape_controls("x\nProg_track id\r\t\x1b"), "x\\x0aProg_track id\\x0d\\x09\\x1b");
  EXPECT_EQ(escape_controls("Z\xC3\xBCrich"), "Z\xC3\xBCrich");
  EXPECT_FALSE(has_control_byte(escape_controls(std::string("a\0b\x7f", 4))));
  EXPECT_EQ(escape_non_ascii("<h1>\xC3\xBC\x9b[31m</h1>\n"), "<h1>\\xc3\\xbc\\x9b[31m</h1>\\x0a");
  EXPECT_TRUE(has_control_byte("a\nb"));
  EXPECT_FALSE(has_control_byte("a b\xC2\x85"));
}

// Only letters, digits, '-' and a '.' that is not first stay. Every other byte becomes one '_',
// each byte of a multibyte character included, so the byte length is kept.
TEST(NameText, FileNamePartHoldsNoDirectoryOrControl) {
  struct Row {
    std::string in, want;
  };
  const Row rows[] = {
      {"NOAA 19", "NOAA_19"},
      {"../../etc/passwd", "_._.._etc_passwd"},
      {"/abs", "_abs"},
      {".hidden", "_hidden"},
      {"x\nProg_track id>P #", "x_Prog_track_id_P__"},
      {"Z\xC3\xBCrich", "Z__rich"},
      {"ISS (ZARYA)-1.2", "ISS__ZARYA_-1.2"},
  };
  for (const Row& r : rows) EXPECT_EQ(file_name_part(r.in), r.want) << r.in;
}

}  // namespace
}  // namespace tarvex
