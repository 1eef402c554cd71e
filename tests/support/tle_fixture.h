// Three-line element text into initialised satellites for the orbit tests, through the
// program's own decoding of the two lines.
#pragma once

#include <string>
#include <vector>

#include "orbit/records.h"

namespace tarvex::testing {

struct FixtureSat {
  Satellite sat;
  int catalog = 0;
  std::string line1, line2;
};

// Reads every three-line set of `path` and runs init_elements on it.
std::vector<FixtureSat> load_tle_fixture(const std::string& path);

// One set from its two lines (name given), initialised.
Satellite sat_from_lines(const std::string& name, const std::string& line1, const std::string& line2);

}  // namespace tarvex::testing
