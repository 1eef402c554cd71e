// One printf conversion whose flags, width and precision come from a user's format
// text (the serial position command, the external-program codes). The format text
// itself never reaches a C formatting function: only a conversion built from a checked
// field (flags, width, precision) and a conversion letter chosen by the caller does, so no text can
// read an argument that is not there. Widths and precisions are held to kMaxFieldWidth.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvex {

inline constexpr int kMaxFieldWidth = 200;

// True when `spec` (the text between '%' and the conversion letter) is flags
// ("-+ #0"), then digits, then at most one '.' with digits.
bool valid_field_spec(std::string_view spec);

// Appends `value` formatted as "%<spec>d" / "%<spec><conv>" (conv one of f F e E g G).
// Nothing is appended when `spec` is not valid.
void append_int_field(std::string& out, std::string_view spec, std::int64_t value);
void append_double_field(std::string& out, std::string_view spec, char conv, double value);

}  // namespace tarvex
