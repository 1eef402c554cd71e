#include "support/tle_fixture.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "orbit/elements_init.h"

namespace tarvex::testing {
namespace {

// Columns counted from 1, inclusive.
std::string cols(const std::string& line, size_t from, size_t to) {
  if (line.size() < from) return {};
  return line.substr(from - 1, to - from + 1);
}

double num(const std::string& line, size_t from, size_t to) { return std::strtod(cols(line, from, to).c_str(), nullptr); }

double assumed_decimal(const std::string& line, size_t from) {
  const std::string f = cols(line, from, from + 7);
  if (f.size() < 8 || f[1] == ' ') return 0;
  const double m = std::strtol(f.substr(0, 6).c_str(), nullptr, 10);
  const int n = f[7] - '0';
  const double scale = std::pow(10.0, f[6] == '-' ? -n : n);
  return m * 1e-5 * scale;
}

}  // namespace

Satellite sat_from_lines(const std::string& name, const std::string& l1, const std::string& l2) {
  Satellite s;
  s.set_name(name);
  KeplerSet& k = s.kepler;
  int yy = static_cast<int>(num(l1, 19, 20));
  k.epoch_year = yy < 70 ? yy + 100 : yy;
  k.epoch_day_read = num(l1, 21, 32);
  k.epoch_day = static_cast<float>(k.epoch_day_read);
  k.ndot2 = static_cast<float>(num(l1, 34, 43));
  k.nddot6 = static_cast<float>(num(l1, 45, 52));
  k.bstar = static_cast<float>(assumed_decimal(l1, 54));
  k.ephem_type = l1.size() >= 63 ? l1[62] : 0;
  k.incl_deg = static_cast<float>(num(l2, 9, 16));
  k.raan_deg = static_cast<float>(num(l2, 18, 25));
  k.ecc = static_cast<float>(std::strtod(("0." + cols(l2, 27, 33)).c_str(), nullptr));
  k.argp_deg = static_cast<float>(num(l2, 35, 42));
  k.mean_anom_deg = static_cast<float>(num(l2, 44, 51));
  k.mean_motion_read = num(l2, 53, 63);
  k.mean_motion = static_cast<float>(k.mean_motion_read);
  k.rev_number = static_cast<int>(num(l2, 64, 68));
  k.valid = true;
  const std::int64_t epoch_unix = static_cast<std::int64_t>(
      (k.epoch_year - 70) * 31536000LL + ((k.epoch_year - 69) / 4) * 86400LL + (k.epoch_day_read - 1) * 86400);
  init_elements(s, epoch_unix);
  s.kepler_orig = s.kepler;
  return s;
}

std::vector<FixtureSat> load_tle_fixture(const std::string& path) {
  std::vector<FixtureSat> out;
  std::ifstream in(path);
  std::string name, l1, l2;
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
