#include "support/tle_fixture.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "elements/tle_reader.h"
#include "orbit/elements_init.h"

namespace tarvex::testing {
namespace {

// Columns counted from 1, inclusive.
std::string cols(const std::string& line, size_t from, size_t to) {
  // A line shorter than `from` gives an empty string, so num yields 0. A line that ends before
  // `to` gives what is there, since substr stops at the end.
  if (line.size() < from) return {};
  return line.substr(from - 1, to - from + 1);
}

double num(const std::string& line, size_t from, size_t to) { return std::strtod(cols(line, from, to).c_str(), nullptr); }

}  // namespace

Satellite sat_from_lines(const std::string& name, const std::string& l1, const std::string& l2) {
  Satellite s;
  s.set_name(name);
  s.kepler = decode_tle_lines(l1, l2);
  const KeplerSet& k = s.kepler;
  // Taking epoch_year as years since 1900: 118 gives 48 years of 365 days plus (118 - 69) / 4 = 12
  // leap days (1972 to 2016), then the whole days before the epoch day.
  const std::int64_t epoch_unix = static_cast<std::int64_t>(
      (k.epoch_year - 70) * 31536000LL + ((k.epoch_year - 69) / 4) * 86400LL + (k.epoch_day_read - 1) * 86400);
  init_elements(s, epoch_unix);
  // Holds the elements as they stand after init_elements, not the raw decode.
  s.kepler_orig = s.kepler;
  return s;
}

std::vector<FixtureSat> load_tle_fixture(const std::string& path) {
  std::vector<FixtureSat> out;
  std::ifstream in(path);
  std::string name, l1, l2;
  // Stops at the first incomplete triple, so one or two trailing lines are dropped. A file that
  // cannot be opened gives an empty vector.
  while (std::getline(in, name) && std::getline(in, l1) && std::getline(in, l2)) {
    auto trim = [](std::string& s) {
      while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
    };
    trim(name);
    trim(l1);
    trim(l2);
    FixtureSat f;
    f.sat = sat_from_lines(name, l1, l2);
    f.catalog = static_cast<int>(num(l1, 3, 7));
    f.line1 = l1;
    f.line2 = l2;
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace tarvex::testing
