// The "Kepler age" indicator: the text and the colour that show how old the followed
// satellite's elements are. The main window applies them to its field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orbit/records.h"

namespace tarvex {

struct KeplerAgeView {
  std::string text;
  int selector = 6;  // colour selector of the field (6 text colour, 10 base colour)
  int rgb = 0x000;   // 12-bit 0xRGB
};

// `days`: the element age, -1 when unknown, -2 or lower when there is no satellite.
KeplerAgeView kepler_age_view(std::int32_t days, std::int32_t max_age);

// The age to show for the followed satellite at the shown time `at` (Unix seconds):
// whole days between its element set's epoch and `at`, either way; -1 without elements;
// -2 when there is none or it is not an orbiting object.
std::int32_t followed_age(const Satellite* followed, std::int64_t at);

// Whole days from the epoch of `sat`'s element set to Unix time `at` (negative when `at`
// lies before the epoch); nullopt when it has no elements.
std::optional<std::int64_t> element_age_days(const Satellite& sat, std::int64_t at);

// The warning for elements used further than `max_age` days from their epoch, or an
// empty text: "elements of NOAA 19 are 3251 days old; passes and positions are
// unreliable — download current elements".
std::string stale_elements_warning(const Satellite& sat, std::int64_t at, std::int32_t max_age);

}  // namespace tarvex
