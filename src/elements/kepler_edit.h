// The element editor's fields without the window: which element each field shows, its
// range, reading a field from a satellite and putting an edited value into it. Edits
// change the satellite in the main list only; the element files are never written.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "orbit/records.h"

namespace tarvex {

struct KeplerEditField {
  const char* id;      // the spin button's identifier
  const char* format;  // its number format (value, minimum, maximum)
  double lower;
  double upper;
};

// "^Epoch year", "^Epoch day", "^Decay", "^Inclination (deg)", "^Raan (deg)",
// "^Eccentricity", "^Perigee (deg)", "^Mean anomaly", "^Mean motion", in this order.
// The decay takes negative values too: a decaying orbit's element lines hold them.
extern const std::array<KeplerEditField, 9> kKeplerEditFields;

// The value field `id` shows for `k`; nullopt for an identifier that is no field.
std::optional<double> kepler_field_value(const KeplerSet& k, std::string_view id);

// Puts `value` into the element of field `id` of `sat` (an angle into its degree and
// its radian field) and initialises the elements again, ages counted to `now_unix`.
// False, and nothing changed, for an identifier that is no field.
bool kepler_field_edit(Satellite& sat, std::string_view id, double value, std::int64_t now_unix);

// "Retore keps": the elements as read from the file, initialised again.
void kepler_restore(Satellite& sat, std::int64_t now_unix);

}  // namespace tarvex
