// Text formatting for the layer's labels, entries and texts: printf-style, with the
// result cut as the layer's fixed text buffers are.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "qwid/qwid_args.h"

// printf-style formatting from a typed list. Each conversion takes the next value;
// an int given for a floating conversion (or the reverse) is converted rather than
// misread. The result is cut to `cap` - 1 characters, as the fixed buffers of the
// layer's texts are. "%n" is refused.
std::string qwid_format(const char* frmt, QArgs& args, std::size_t cap);

// Formatting from a C argument list, cut to `cap` - 1 characters.
std::string qwid_vformat(const char* frmt, va_list ap, std::size_t cap);
