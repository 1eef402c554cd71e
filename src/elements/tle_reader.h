// The two-line element reader: finds the next "1"/"2" line pair in a text stream and
// decodes its fixed columns into a KeplerSet. Anything that is not a line pair (blank
// lines, comments, an HTML error page, a truncated set) is passed over.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "orbit/records.h"
#include "platform/ui_sink.h"

namespace tarvex {

// Reads the next set from the current position of `f`. Returns 1 with the set and
// its name (the line before line 1, cut at '(', to the name capacity and at trailing
// blanks; empty when there is none), 0 at the end of the file. The position is left
// after line 2. A line whose checksum digit does not match is used as it stands, with
// a warning naming the set to `messages` (none when null).
int read_tle_set(std::FILE* f, std::string& name_out, KeplerSet& set_out, UiSink* messages = nullptr);

// Decodes lines 1 and 2 of a set (line ends may still be attached).
KeplerSet decode_tle_lines(std::string_view line1, std::string_view line2);

// The value of an eight-column field in assumed-decimal form (" 12345-4" is
// 0.12345e-4), as BSTAR and the second derivative of the mean motion are written.
double assumed_decimal(std::string_view field);

}  // namespace tarvex
