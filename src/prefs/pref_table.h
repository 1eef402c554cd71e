// The preference table: one row per key of "tarvex.ini", binding the key to its field
// in Settings with its kind, default and, for text, its capacity. Building the
// defaults, reading a file and writing a file all walk this one table, in its order,
// which is also the order of the written file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/numbers.h"
#include "platform/ui_sink.h"
#include "prefs/settings.h"

namespace tarvex {


// Longest line the reader takes at once, without its newline; the rest of a longer
// line is read as a line of its own.
inline constexpr std::size_t kPrefLineMax = 199;
// The separator written between key and value.
inline constexpr char kPrefSeparator = ':';
// Width the key is padded to in the written file.
inline constexpr int kPrefKeyWidth = 20;

enum class PrefKind {
  Flag,     // "y" / "n"
  Option,   // a flag written and read as one of two words
  Integer,
  Colour,   // rrggbb in hexadecimal
  Float,
  String,
  Multi,    // a key that may appear many times; each line is kept as an entry
};

// How a numeric key's value in the file relates to the field's: the file holds degrees
// and 1-based port numbers, the program radians and 0-based indexes.
enum class PrefUnit {
  Same,
  Radians,    // degrees in the file
  Threshold,  // an elevation threshold: degrees in the file, kPrefElevMargin added
  OneBased,   // the program counts from 0
};

// Elevation thresholds get a hundredth of a degree so that a pass reaching exactly the
// configured angle still counts after the float conversions.
inline constexpr double kPrefElevMargin = 0.01;

using FlagRef = bool& (*)(Settings&);
using IntRef = std::int32_t& (*)(Settings&);
using FloatRef = float& (*)(Settings&);
using ColourRef = RgbColor& (*)(Settings&);
using StringRef = std::string& (*)(Settings&);
using MultiRef = std::vector<PrefEntry>& (*)(Settings&);

struct PrefRow {
  std::string_view name;
  PrefKind kind = PrefKind::Flag;
  // Defaults, by kind.
  bool def_flag = false;
  std::int32_t def_int = 0;
  float def_float = 0;
  std::uint32_t def_colour = 0;   // 0xrrggbb
  std::string_view def_string;
  int decimals = -1;              // floats: digits after the point; -1 the "%f" form
  std::string_view false_word, true_word;  // options
  std::size_t capacity = 0;       // strings, counting the terminator
  // The values the reader accepts, in file units (degrees, 1-based port): integer and
  // float rows always, colours as 0..ffffff, text rows that hold a port number when
  // `ranged` is set (empty text is then accepted too). A value outside is refused with
  // a message and the field keeps what it held.
  bool ranged = false;
  NumberRange range;
  // Integer and float rows: the field's unit beside the file's.
  PrefUnit unit = PrefUnit::Same;
  // The field, by kind (exactly one is set).
  FlagRef flag = nullptr;
  IntRef integer = nullptr;
  FloatRef real = nullptr;
  ColourRef colour = nullptr;
  StringRef text = nullptr;
  MultiRef multi = nullptr;
  // A float row that also takes the word "auto" (read and written as that word): the
  // flag it sets; a number clears it.
  FlagRef auto_flag = nullptr;
};

// The table in file order.
std::span<const PrefRow> pref_table();

// The row of key `name`, or null.
const PrefRow* find_pref_row(std::string_view name);

// The range of the numeric key `name` (which must exist), for the other places that
// set the same field: the command line, the controller's reference position.
NumberRange pref_range(std::string_view name);

// A value of numeric row `row` in file units, converted to the field's units: degrees
// to radians (a threshold with kPrefElevMargin added first), 1-based to 0-based.
double pref_to_field(const PrefRow& row, double file_value);

// A field value of numeric row `row` back in file units. A threshold keeps its margin
// when `keep_margin` is set (the file is written so, and reads back to the same
// value); without it, it is the degrees as they were set.
double pref_to_file(const PrefRow& row, double field_value, bool keep_margin);

// True when text row `row` may hold `text` as it stands (a port row: empty, or a
// number in its range), as the reader decides.
bool pref_text_accepted(const PrefRow& row, std::string_view text);

// Writes every default of the table into `s` (multi-entry lists are emptied).
void build_pref_defaults(Settings& s);

// Applies the file at `path` to `s`. Returns 1 when the file cannot be opened, 2 when it
// is no preference file (below), else 0. Over-long lines and values, and numbers that
// are no numbers, not finite or outside their key's range, are reported through
// `sink.diag` with the line number ("Err in preferences: line 12: Rep_time 1e30 is out
// of range (0.1..100); default 1.0 kept"); such a line changes nothing. Only the first
// kPrefMessagesShown messages are shown, then their count.
//
// A file whose first kPrefHeadBytes hold a NUL byte, or text but no line that starts
// with a key, is no preference file: one message, and nothing of it is applied.
int read_pref_file(const std::string& path, Settings& s, UiSink& sink);
inline constexpr std::size_t kPrefHeadBytes = 4096;
inline constexpr int kPrefMessagesShown = 10;

// True when `head` (the start of a file) may be a preference file as above.
bool pref_text_looks_right(std::string_view head);

// Applies preference text to `s` as read_pref_file does with a file's contents, without
// the check of its start.
void read_pref_text(std::string_view text, Settings& s, UiSink& sink);

// The file text for `s`, every key in table order, `sep` between key and value. A
// value holding a line break (a carriage return or a line feed) would become two lines,
// the second read as a setting of its own: such a value is left out (the key then
// keeps its default when the file is read) and named in `refused` ("Prog_track",
// "Satellite 'x?Ext_progs y'"), when given.
std::string format_pref_file(const Settings& s, char sep = kPrefSeparator,
                             std::vector<std::string>* refused = nullptr);

// True when `value` cannot be written as one line of the preference file.
bool pref_value_breaks_line(std::string_view value);

// Writes the file for `s` to `path`, replacing an existing file only once the new one is
// complete on the disk. Returns 1 when it cannot be written (the old file is then left
// as it was), else 0. Values left out are named in `refused` as by format_pref_file.
int write_pref_file(const std::string& path, const Settings& s, char sep = kPrefSeparator,
                    std::vector<std::string>* refused = nullptr);

}  // namespace tarvex
