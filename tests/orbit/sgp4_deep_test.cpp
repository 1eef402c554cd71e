#include "orbit/sgp4_deep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "orbit/look.h"
#include "orbit/sgp4.h"
#include "orbit/timeconv.h"
#include "support/tle_fixture.h"

namespace tarvex {
namespace {

using testing::load_tle_fixture;
using testing::sat_from_lines;

// The reference's error codes, and the status each must give here.
int status_for_reference_error(int err) {
  switch (err) {
    case 1: return kSgp4BadEccentricity;
    case 2: return kSgp4BadMeanMotion;
    case 3: return kSgp4PerturbedEccentricity;
    case 4: return kSgp4NegativeSemiLatus;
    case 6: return kSgp4Decayed;
    default: return kSgp4Ok;
  }
}

struct Spread {
  std::vector<double> d;
  double worst = 0;
  std::string worst_row;
  void add(double v, const std::string& row) {
    d.push_back(v);
    if (v > worst) {
      worst = v;
      worst_row = row;
    }
  }
  double median() {
    if (d.empty()) return 0;
    std::sort(d.begin(), d.end());
    return d[d.size() / 2];
  }
};

// Turns the deep-space terms on or off for one test and back on after it.
struct DeepSpaceSwitch {
  explicit DeepSpaceSwitch(bool on) { set_deep_space(on); }
  ~DeepSpaceSwitch() { set_deep_space(true); }
};

double distance(const double a[3], double x, double y, double z) { return std::hypot(a[0] - x, a[1] - y, a[2] - z); }

double minutes_since_epoch(const KeplerSet& k, long long unix) {
  return (unix_to_jd(static_cast<double>(unix), 0) - k.sgp4_in.epoch_jd) * 1440.0;
}

// Every deep-space set of the fixture at its epoch and 1 hour, 6 hours, 1 day and 3
// days later, through the whole chain (calendar time, epoch, propagation), against
// python3-sgp4 (tests/make_sgp4_deep_reference.py).
TEST(Sgp4Deep, MatchesReferenceForEveryDeepSpaceSet) {
  const auto sats = load_tle_fixture(TARVEX_TEST_DATA "/satellites_979.txt");
  std::ifstream ref(TARVEX_TEST_DATA "/sgp4_deep_reference.txt");
  ASSERT_TRUE(ref.good());
  Spread spread, near_only;
  std::size_t sets = 0, failures = 0;
  int last_index = -1;
  for (std::string line; std::getline(ref, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    int index = 0, catalog = 0, err = 0;
    long long unix = 0;
    double x = 0, y = 0, z = 0;
    row >> index >> catalog >> unix >> err >> x >> y >> z;
    ASSERT_LT(static_cast<std::size_t>(index), sats.size()) << line;
    ASSERT_EQ(sats[index].catalog, catalog) << line;
    const KeplerSet& k = sats[index].sat.kepler;
    ASSERT_TRUE(k.sgp4_coef->deep) << "not taken as deep space: " << line;
    if (index != last_index) ++sets;
    last_index = index;
    if (err != 0) {
      ++failures;
      double p[3];
      EXPECT_EQ(sgp4(minutes_since_epoch(k, unix), k.sgp4_in, *k.sgp4_coef, p), status_for_reference_error(err)) << line;
      continue;
    }
    GeoPos pos;
    ASSERT_TRUE(sat_position(unix_to_tm(unix), k, pos)) << line;
    const double d = std::hypot(pos.x - x, pos.y - y, pos.z - z);
    spread.add(d, line);
    EXPECT_LT(d, 0.1) << line;
    // What the near-earth model alone gives, for the record.
    DeepSpaceSwitch off(false);
    ASSERT_TRUE(sat_position(unix_to_tm(unix), k, pos)) << line;
    near_only.add(std::hypot(pos.x - x, pos.y - y, pos.z - z), line);
  }
  const double median = spread.median(), near_median = near_only.median();
  std::printf("deep space vs python3-sgp4: %zu sets, %zu positions, median %.4f km, max %.4f km (%s); %zu refused\n",
              sets, spread.d.size(), median, spread.worst, spread.worst_row.c_str(), failures);
  std::printf("  the near-earth model alone: median %.3f km, max %.3f km (%s)\n", near_median, near_only.worst,
              near_only.worst_row.c_str());
  EXPECT_GT(sets, 100u);
  EXPECT_LT(median, 0.01);
  EXPECT_GT(near_median, 1.0);
}

// The sets that are not deep space keep the near-earth model, and those that are get
// the deep-space block.
TEST(Sgp4Deep, PeriodOf225MinutesDecides) {
  const auto sats = load_tle_fixture(TARVEX_TEST_DATA "/satellites_979.txt");
  std::size_t deep = 0;
  for (const auto& f : sats) {
    const Sgp4Coef& c = *f.sat.kepler.sgp4_coef;
    const double period = 2 * M_PI / c.xnodp;
    EXPECT_EQ(c.deep != nullptr, period >= 225.0) << f.sat.name << " period " << period;
    deep += c.deep ? 1 : 0;
  }
  EXPECT_GT(deep, 100u);
}

// The 2006 verification table as Debian's python3-sgp4 ships it: the element sets
// (SGP4-VER.TLE, whose lines carry the run's start, stop and step after column 69) and
// the reference program's output for them (tcppver.out: a line "<catalogue> xx" before
// each set's rows of minutes since the epoch and x, y, z in km, then velocities).
struct VerificationSet {
  Satellite sat;
  int catalog = 0;
  std::vector<std::array<double, 4>> rows;  // minutes, x, y, z
};

std::vector<VerificationSet> verification_table() {
  std::vector<VerificationSet> sets;
  std::ifstream tle(TARVEX_SGP4_VERIFICATION "/SGP4-VER.TLE");
  std::ifstream out(TARVEX_SGP4_VERIFICATION "/tcppver.out");
  EXPECT_TRUE(tle.good() && out.good()) << "python3-sgp4 not installed";
  std::string l1;
  for (std::string line; std::getline(tle, line);) {
    if (line.rfind("1 ", 0) == 0) l1 = line.substr(0, 69);
    if (line.rfind("2 ", 0) != 0) continue;
    VerificationSet v;
    v.sat = sat_from_lines("VER", l1, line.substr(0, 69));
    v.catalog = std::atoi(l1.substr(2, 5).c_str());
    sets.push_back(std::move(v));
  }
  std::size_t at = 0;
  for (std::string line; std::getline(out, line);) {
    std::istringstream in(line);
    if (line.find("xx") != std::string::npos) {
      int catalog = 0;
      in >> catalog;
      EXPECT_LT(at, sets.size() + 1) << line;
      if (at < sets.size()) EXPECT_EQ(sets[at].catalog, catalog) << line;
      ++at;
      continue;
    }
    std::array<double, 4> r{};
    if (at == 0 || !(in >> r[0] >> r[1] >> r[2] >> r[3])) continue;
    if (at <= sets.size()) sets[at - 1].rows.push_back(r);
  }
  EXPECT_EQ(at, sets.size());
  return sets;
}

// Every row of the table, near-earth and deep-space, from the epoch to three and a half
// years out: the model fed with the elements as read agrees with the reference to
// metres. Set 33334 (mean motion 1e-5 rev/day) is listed once although the reference
// refuses it: the lunar-solar terms push its eccentricity out of range at once.
TEST(Sgp4Deep, MatchesTheVerificationTable) {
  const auto sets = verification_table();
  ASSERT_EQ(sets.size(), 33u);
  Spread near_earth, deep, deep_far;
  std::size_t refused = 0;
  for (const VerificationSet& v : sets) {
    const KeplerSet& k = v.sat.kepler;
    for (const auto& r : v.rows) {
      const std::string row = std::to_string(v.catalog) + " at " + std::to_string(r[0]) + " min";
      double p[3] = {1, 1, 1};
      const int status = sgp4(r[0], k.sgp4_in, *k.sgp4_coef, p);
      if (v.catalog == 33334) {
        ++refused;
        EXPECT_EQ(status, kSgp4PerturbedEccentricity) << row;
        EXPECT_EQ(std::hypot(p[0], p[1], p[2]), 0.0) << row;
        continue;
      }
      ASSERT_FALSE(sgp4_failed(status)) << row << " status " << status;
      const double d = distance(p, r[1], r[2], r[3]);
      if (!k.sgp4_coef->deep) {
        near_earth.add(d, row);
        EXPECT_LT(d, 0.1) << row;
        continue;
      }
      EXPECT_LT(d, 1.0) << row;
      (std::fabs(r[0]) <= 4320.0 ? deep : deep_far).add(d, row);
    }
  }
  const std::size_t n_deep = deep.d.size(), n_far = deep_far.d.size(), n_near = near_earth.d.size();
  std::vector<double> all_deep = deep.d;
  all_deep.insert(all_deep.end(), deep_far.d.begin(), deep_far.d.end());
  std::sort(all_deep.begin(), all_deep.end());
  const double m_deep = all_deep[all_deep.size() / 2];
  std::printf("verification table, near earth: %zu rows, median %.6f km, max %.6f km (%s)\n", n_near,
              near_earth.median(), near_earth.worst, near_earth.worst_row.c_str());
  std::printf("  deep space up to 3 days: %zu rows, max %.6f km (%s)\n", n_deep, deep.worst, deep.worst_row.c_str());
  std::printf("  deep space beyond: %zu rows, max %.6f km (%s)\n", n_far, deep_far.worst, deep_far.worst_row.c_str());
  std::printf("  deep space, all rows: median %.6f km; %zu rows refused\n", m_deep, refused);
  EXPECT_GT(n_near, 100u);
  EXPECT_GT(n_deep, 400u);
  EXPECT_GT(n_far, 70u);
  EXPECT_LE(near_earth.median(), 0.01);
  EXPECT_LE(m_deep, 0.01);
  EXPECT_EQ(refused, 1u);
}

// A propagation depends on the time alone: any order of calls, from any thread, on
// either side of the integrator's checkpoints (200 days), gives the same bits.
TEST(Sgp4Deep, ResultDependsOnTheTimeAlone) {
  const auto sets = verification_table();
  const std::vector<double> times = {0,   719.9, 720,   2879.9, 2880,  5760.5,  4320,    -1440,   -2880.25,
                                     1e5, 3e5,   3.2e5, 3.2e5 + 1, 4e5, 1844000, -3.5e5, -3.4e5, 30};
  for (const auto& f : sets) {
    const KeplerSet& k = f.sat.kepler;
    if (!k.sgp4_coef->deep) continue;
    std::vector<std::array<double, 3>> forward;
    for (double t : times) {
      std::array<double, 3> p{};
      sgp4(t, k.sgp4_in, *k.sgp4_coef, p.data());
      forward.push_back(p);
    }
    for (std::size_t i = times.size(); i-- > 0;) {
      double p[3];
      sgp4(times[i], k.sgp4_in, *k.sgp4_coef, p);
      EXPECT_EQ(p[0], forward[i][0]) << f.catalog << " at " << times[i];
      EXPECT_EQ(p[2], forward[i][2]) << f.catalog << " at " << times[i];
    }
    // Another thread starts with nothing remembered.
    std::thread([&] {
      for (std::size_t i = 0; i < times.size(); i += 3) {
        double p[3];
        sgp4(times[i], k.sgp4_in, *k.sgp4_coef, p);
        EXPECT_EQ(p[1], forward[i][1]) << f.catalog << " at " << times[i];
      }
    }).join();
  }
}

// Resonant sets far from their epoch, before and after the integrator's checkpoints
// end (200 days), in an order that uses both the checkpoints and the state remembered
// from the call before: python3-sgp4 fed with the elements as stored.
TEST(Sgp4Deep, ResonantSetsFarFromTheEpoch) {
  const auto sats = load_tle_fixture(TARVEX_TEST_DATA "/satellites_979.txt");
  std::ifstream ref(TARVEX_TEST_DATA "/sgp4_deep_far_reference.txt");
  ASSERT_TRUE(ref.good());
  int rows = 0;
  double worst = 0;
  for (std::string line; std::getline(ref, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    int index = 0, catalog = 0, err = 0;
    double t = 0, x = 0, y = 0, z = 0;
    in >> index >> catalog >> t >> err >> x >> y >> z;
    ASSERT_EQ(sats.at(static_cast<std::size_t>(index)).catalog, catalog) << line;
    const KeplerSet& k = sats[static_cast<std::size_t>(index)].sat.kepler;
    ASSERT_TRUE(k.sgp4_coef->deep) << line;
    ASSERT_EQ(err, 0) << line;
    double p[3];
    ASSERT_FALSE(sgp4_failed(sgp4(t, k.sgp4_in, *k.sgp4_coef, p))) << line;
    const double d = distance(p, x, y, z);
    worst = std::max(worst, d);
    EXPECT_LT(d, 0.001) << line;
    ++rows;
  }
  EXPECT_EQ(rows, 30);
  std::printf("resonant sets up to 400 days from the epoch: %d rows, max %.6f km\n", rows, worst);
}

// No number, or a time further from the epoch than any set of any date the program
// handles, is refused with its reason rather than integrated for ever.
TEST(Sgp4Deep, TimesFarFromTheEpochAreRefused) {
  const Satellite geo = sat_from_lines("GEO", "1 28884U 05041A   18020.50000000 -.00000263  00000-0  00000-0 0  9993",
                                       "2 28884   0.0280 275.1622 0002233 114.0570 204.9034  1.00272113 45408");
  const KeplerSet& k = geo.kepler;
  for (double t : {static_cast<double>(NAN), static_cast<double>(INFINITY), -1e9, 1e8}) {
    double p[3] = {1, 1, 1};
    EXPECT_EQ(sgp4(t, k.sgp4_in, *k.sgp4_coef, p), kSgp4FarFromEpoch) << t;
    EXPECT_EQ(std::hypot(p[0], p[1], p[2]), 0.0);
  }
  EXPECT_STREQ(sgp4_status_text(kSgp4FarFromEpoch), "too far from the epoch");
  double p[3];
  EXPECT_FALSE(sgp4_failed(sgp4(0.9e8, k.sgp4_in, *k.sgp4_coef, p)));  // 171 years: still a position
}

// "Deep_space" off: every set takes the near-earth model, as before the deep-space
// terms existed; the geostationary set is then kilometres from the reference.
TEST(Sgp4Deep, SwitchedOffEveryOrbitTakesTheNearEarthModel) {
  const Satellite geo = sat_from_lines("GEO", "1 28884U 05041A   18020.50000000 -.00000263  00000-0  00000-0 0  9993",
                                       "2 28884   0.0280 275.1622 0002233 114.0570 204.9034  1.00272113 45408");
  const KeplerSet& k = geo.kepler;
  ASSERT_TRUE(k.sgp4_coef->deep);
  Sgp4Coef near_only = *k.sgp4_coef;
  near_only.deep.reset();
  for (double t : {0.0, 1440.0, 4320.0}) {
    double on[3], off[3], near[3];
    ASSERT_EQ(sgp4(t, k.sgp4_in, *k.sgp4_coef, on), kSgp4Ok);
    ASSERT_EQ(sgp4(t, k.sgp4_in, near_only, near), kSgp4Ok);
    {
      DeepSpaceSwitch off_switch(false);
      EXPECT_FALSE(deep_space());
      ASSERT_EQ(sgp4(t, k.sgp4_in, *k.sgp4_coef, off), kSgp4Ok);
    }
    EXPECT_TRUE(deep_space());
    EXPECT_EQ(off[0], near[0]) << t;
    EXPECT_EQ(off[1], near[1]) << t;
    EXPECT_EQ(off[2], near[2]) << t;
    if (t > 0) EXPECT_GT(distance(on, off[0], off[1], off[2]), 1.0) << t;
  }
}

}  // namespace
}  // namespace tarvex
