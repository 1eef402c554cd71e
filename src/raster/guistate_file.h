// The GUI state file: the saved states of a window's identified controls, one record
// per control (window title, control identifier, state text), read and written as
// plain text lines of three double-quoted fields:
//   "<name_of_window>" "<name_of_button>" "<state>"
// Everything from a "#" to the end of a line is a comment. This half holds the records
// and the file; guistate.h collects states from widgets and puts them back.
//
// Escapes: a field never holds a double quote, a "#" or a line break as such. Inside a
// field "#q" stands for a double quote, "#h" for "#" and "#n" for a line break; in the
// identifier field a line break is written as backslash-n instead, as the format has
// always done. A text free of those characters is written unchanged, so such files are
// the same byte for byte as without escapes; and as a bare "#" in a field would start a
// comment, no file written without escapes can contain one.
#pragma once

#include <cstdio>
#include <list>
#include <optional>
#include <string>

namespace tarvex {

struct GUISTATE {
  std::optional<std::string> window;  // window title; "" for a window without record
  std::optional<std::string> button;  // the control's identifier
  std::optional<std::string> state;   // the state as text; restore skips records without
};

// The list keeps file order. Restore applies the records in order, so of two records
// for one control the later one stays.
using GuistateList = std::list<GUISTATE>;

// Longest state text made by Create_Guistate, in characters.
inline constexpr std::size_t kGuistateTextMax = 999;
// Lines longer than this are skipped whole when reading (bytes, without the newline).
inline constexpr std::size_t kGuistateLineMax = 8191;
// Records after this many are ignored when reading: a state file is outside input.
inline constexpr std::size_t kGuistateRecordMax = 100000;

// Appends a record to g: window w and identifier b when given, the state formatted
// from s (at most 999 characters) when s is given. Returns the new record.
GUISTATE& Create_Guistate(GuistateList& g, const char* w, const char* b, const char* s, ...)
    __attribute__((format(printf, 4, 5)));

// Removes one record. Returns the last record of the list when `node` had a
// predecessor, else the record that followed it; end() when the list is empty.
GuistateList::iterator Remove_Guistate1(GuistateList& g, GuistateList::iterator node);

// Removes `from` and every record after it.
void Remove_Guistate(GuistateList& g, GuistateList::iterator from);

// Reads a state file. Lines without three quoted fields, overlong lines and comments
// are skipped; a file that cannot be opened gives an empty list.
GuistateList read_guistate(const std::string& file);
// The same from an open stream, read to its end.
GuistateList read_guistate(std::FILE* fp);

// Writes the records in the file format (no header). False on a write error.
bool write_states(const GuistateList& gs, std::FILE* fp);

// The header of a state file written anew.
const std::string& guistate_header();

// Writes the records to `file`: appended to it when `append`, else as a new file that
// starts with the header and replaces the old one only once it is complete.
// 1 when written, 0 when the file cannot be opened or written.
int write_guistate_file(const GuistateList& gs, const std::string& file, bool append);

// Appends to `file` the records of `gsp` whose window the file does not mention yet.
void add_guistate(const GuistateList& gsp, const std::string& file);

}  // namespace tarvex
