// Text that comes from outside (element files, places files, downloads) and ends up in
// names, output lines and file names. Names are shown by the toolkit (which wants valid
// UTF-8), written into the preference file and the logs line by line, and inserted into
// commands and file names: a control character in one would break a line in two, and a
// byte that is no UTF-8 makes the toolkit complain. These helpers give each use the one
// form that is safe for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvex {

// What a control character in a name is shown as.
inline constexpr char kControlSubstitute = '?';
// What a byte that is no part of a UTF-8 character is shown as (U+FFFD).
inline constexpr std::string_view kInvalidSubstitute = "\xEF\xBF\xBD";

// `text` as a name: every control character (U+0000..U+001F, U+007F and U+0080..U+009F,
// the latter as UTF-8) becomes kControlSubstitute, every byte that is no part of a
// valid UTF-8 character becomes kInvalidSubstitute, and the result is cut to at most
// `max_bytes` bytes without splitting a character.
std::string clean_name(std::string_view text, std::size_t max_bytes = SIZE_MAX);

// The longest start of `text` of at most `max_bytes` bytes that does not end inside a
// UTF-8 character (bytes that are no UTF-8 count as characters of their own).
std::string_view cut_utf8(std::string_view text, std::size_t max_bytes);

// True when `text` holds a byte below 0x20 or 0x7F.
bool has_control_byte(std::string_view text);

// `text` for an output line: bytes below 0x20 and 0x7F written as "\xNN", everything
// else as it is, so one value can never end a line or move the cursor.
std::string escape_controls(std::string_view text);

// `text` for a terminal: as escape_controls, and also every byte from 0x80 up as
// "\xNN", so that nothing a remote reply holds reaches the terminal as it is.
std::string escape_non_ascii(std::string_view text);

// A name as a part of a file name: ASCII letters, digits, '-', '_' and '.' are kept,
// every other byte becomes '_', and a leading '.' becomes '_' (it would hide the file,
// and ".." would name the parent directory). Never holds a '/'.
std::string file_name_part(std::string_view name);

}  // namespace tarvex
