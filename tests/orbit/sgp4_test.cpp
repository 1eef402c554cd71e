#include "orbit/sgp4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "orbit/angles.h"
#include "orbit/elements_init.h"
#include "orbit/look.h"
#include "orbit/timeconv.h"
#include "support/tle_fixture.h"

namespace tarvex {
namespace {

using testing::load_tle_fixture;
using testing::sat_from_lines;

std::vector<testing::FixtureSat> fixture_with_edges() {
  auto all = load_tle_fixture(TARVEX_TEST_DATA "/satellites_979.txt");
  auto edges = load_tle_fixture(TARVEX_TEST_DATA "/sgp4_edge_sets.txt");
  for (auto& e : edges) all.push_back(std::move(e));
  return all;
}

double perigee_km(const Sgp4Input& in, const Sgp4Coef& c) { return (c.aodp * (1.0 - in.eo) - 1.0) * 6378.135; }

struct RefStats {
  size_t count = 0;
  double median = 0, worst = 0;
  std::string worst_row;
};

// The sets of `sats` against a reference of tests/make_sgp4_reference.py, through the
// whole chain: element conversion, epoch Julian date, calendar time, propagation.
RefStats compare_with_reference(const std::vector<testing::FixtureSat>& sats, const char* path) {
  std::ifstream ref(path);
  EXPECT_TRUE(ref.good()) << path;
  std::string line;
  std::vector<double> diffs;
  RefStats st;
  while (std::getline(ref, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    size_t index = 0;
    int catalog = 0;
    long long unix = 0;
    double x = 0, y = 0, z = 0;
    row >> index >> catalog >> unix >> x >> y >> z;
    if (index >= sats.size() || sats[index].catalog != catalog) {
      ADD_FAILURE() << "no set for " << line;
      continue;
    }
    GeoPos pos;
    if (!sat_position(unix_to_tm(unix), sats[index].sat.kepler, pos)) {
      ADD_FAILURE() << "propagation failed: " << line;
      continue;
    }
    const double d = std::hypot(pos.x - x, pos.y - y, pos.z - z);
    diffs.push_back(d);
    if (d > st.worst) {
      st.worst = d;
      st.worst_row = line;
    }
  }
  st.count = diffs.size();
  if (diffs.empty()) return st;
  std::sort(diffs.begin(), diffs.end());
  st.median = diffs[diffs.size() / 2];
  std::printf("sgp4 vs python3-sgp4 (%s): %zu positions, median %.4f km, max %.4f km (%s)\n", path, st.count,
              st.median, st.worst, st.worst_row.c_str());
  return st;
}

// Every near-earth set of the fixture, at whole UTC seconds from its epoch to three
// days later, against python3-sgp4.
TEST(Sgp4, MatchesReferenceForEveryNearEarthSet) {
  const RefStats st = compare_with_reference(fixture_with_edges(), TARVEX_TEST_DATA "/sgp4_reference.txt");
  ASSERT_GT(st.count, 3000u);
  EXPECT_LT(st.median, 0.01);
  EXPECT_LT(st.worst, 0.1) << st.worst_row;
}

// Made-up sets with epochs in 2038 (one hour later is past 2038-01-19 03:14:07, the last
// 32-bit second) and 2040: the times count on instead of wrapping.
TEST(Sgp4, MatchesReferenceAfter2038) {
  auto sats = load_tle_fixture(TARVEX_TEST_DATA "/set_2038.txt");
  for (auto& s : load_tle_fixture(TARVEX_TEST_DATA "/set_2040.txt")) sats.push_back(std::move(s));
  const RefStats st = compare_with_reference(sats, TARVEX_TEST_DATA "/sgp4_reference_after_2038.txt");
  ASSERT_EQ(st.count, 8u);
  EXPECT_LT(st.median, 0.01);
  EXPECT_LT(st.worst, 0.1) << st.worst_row;
}

// The drag and atmosphere branches of the initialisation, on hand-made sets.
TEST(Sgp4, InitialisationBranches) {
  const auto sats = load_tle_fixture(TARVEX_TEST_DATA "/sgp4_edge_sets.txt");
  ASSERT_EQ(sats.size(), 4u);
  struct Row {
    const char* name;
    double perigee_min, perigee_max;
    int isimp;
  };
  const Row rows[] = {
      {"PERIGEE 103 KM", 98, 156, 1},  // atmosphere moved down: s4 = perigee - 78
      {"PERIGEE 68 KM", 0, 98, 1},     // s4 held at 20 km
      {"PERIGEE 180 KM", 156, 220, 1}, // standard atmosphere, simple drag
      {"NEAR CIRCULAR", 220, 2000, 0},
  };
  for (size_t i = 0; i < 4; ++i) {
    const KeplerSet& k = sats[i].sat.kepler;
    ASSERT_EQ(sats[i].sat.name, rows[i].name);
    ASSERT_TRUE(k.sgp4_coef);
    const Sgp4Coef& c = *k.sgp4_coef;
    EXPECT_GT(perigee_km(k.sgp4_in, c), rows[i].perigee_min) << rows[i].name;
    EXPECT_LT(perigee_km(k.sgp4_in, c), rows[i].perigee_max) << rows[i].name;
    EXPECT_EQ(c.isimp, rows[i].isimp) << rows[i].name;
  }
  // Eccentricity below 1e-4: the terms that divide by it are off, nothing is NaN.
  const KeplerSet& circ = sats[3].sat.kepler;
  EXPECT_EQ(circ.sgp4_coef->omgcof, 0.0);
  EXPECT_EQ(circ.sgp4_coef->xmcof, 0.0);
  double p[3];
  for (double t : {0.0, 100.0, 1440.0, 10000.0}) {
    EXPECT_EQ(sgp4(t, circ.sgp4_in, *circ.sgp4_coef, p), kSgp4Ok);
    EXPECT_NEAR(std::hypot(p[0], p[1], p[2]), 6878, 30) << t;
  }
}

TEST(Sgp4, GeostationarySetUsesTheNearEarthModel) {
  // A real geostationary set: propagated like any other, radius near 42164 km.
  const Satellite s = sat_from_lines("GEO", "1 28884U 05041A   18020.50000000 -.00000263  00000-0  00000-0 0  9993",
                                     "2 28884   0.0280 275.1622 0002233 114.0570 204.9034  1.00272113 45408");
  double p[3];
  for (double t : {0.0, 720.0, 4320.0}) {
    ASSERT_EQ(sgp4(t, s.kepler.sgp4_in, *s.kepler.sgp4_coef, p), kSgp4Ok) << t;
    EXPECT_NEAR(std::hypot(p[0], p[1], p[2]), 42164, 30) << t;
  }
}

TEST(Sgp4, DecayedSetGivesZeroPositionAndFailure) {
  const auto sats = load_tle_fixture(TARVEX_TEST_DATA "/sgp4_edge_sets.txt");
  const KeplerSet& k = sats[1].sat.kepler;  // perigee 68 km with drag
  double p[3] = {1, 2, 3};
  const int status = sgp4(400.0 * 1440.0, k.sgp4_in, *k.sgp4_coef, p);
  EXPECT_TRUE(sgp4_failed(status)) << status;
  EXPECT_EQ(p[0], 0.0);
  EXPECT_EQ(p[1], 0.0);
  EXPECT_EQ(p[2], 0.0);

  // A set without any mean motion is initialised without a crash and never yields
  // a position.
  Satellite empty;
  init_elements(empty, 0);
  ASSERT_TRUE(empty.kepler.sgp4_coef);
  EXPECT_TRUE(sgp4_failed(sgp4(10.0, empty.kepler.sgp4_in, *empty.kepler.sgp4_coef, p)));
  EXPECT_EQ(std::hypot(p[0], p[1], p[2]), 0.0);
}

// A set refused where the reference SGP4 refuses it: one below the surface at its own
// epoch (20 rev/day), one that comes down within two days. Positions where the
// reference gives one still agree (tests/make_sgp4_failures.py).
TEST(Sgp4, FailsWhereTheReferenceFails) {
  const auto sats = load_tle_fixture(TARVEX_TEST_DATA "/sgp4_failure_sets.txt");
  ASSERT_EQ(sats.size(), 2u);
  std::ifstream ref(TARVEX_TEST_DATA "/sgp4_failures.txt");
  ASSERT_TRUE(ref.good());
  int rows = 0, refused = 0;
  for (std::string line; std::getline(ref, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    std::size_t index = 0;
    double t = 0, x = 0, y = 0, z = 0;
    int err = 0;
    row >> index >> t >> err >> x >> y >> z;
    ASSERT_LT(index, sats.size()) << line;
    const KeplerSet& k = sats[index].sat.kepler;
    double p[3] = {1, 1, 1};
    const int status = sgp4(t, k.sgp4_in, *k.sgp4_coef, p);
    ++rows;
    if (err == 6) {
      ++refused;
      EXPECT_EQ(status, kSgp4Decayed) << line;
      EXPECT_EQ(std::hypot(p[0], p[1], p[2]), 0.0) << line;
    } else {
      ASSERT_EQ(err, 0) << line;
      EXPECT_FALSE(sgp4_failed(status)) << line << " status " << status;
      EXPECT_LT(std::hypot(p[0] - x, p[1] - y, p[2] - z), 0.1) << line;
    }
  }
  EXPECT_EQ(rows, 858);
  EXPECT_EQ(refused, 429 + 85);
  EXPECT_STREQ(sgp4_status_text(kSgp4Decayed), "decayed");
}

// The other refusals of the reference, on sets no element service sends.
TEST(Sgp4, ElementsNoOrbitHasAreRefusedWithTheirReason) {
  struct Row {
    const char* what;
    float mean_motion, ecc;
    double mean_motion_read;
    int status;
    const char* text;
  } rows[] = {
      {"mean motion 0", 0, 0.001f, 0, kSgp4BadMeanMotion, "mean motion not positive"},
      {"mean motion negative", -14, 0.001f, -14, kSgp4BadMeanMotion, "mean motion not positive"},
      {"mean motion no number", NAN, 0.001f, NAN, kSgp4BadMeanMotion, "mean motion not positive"},
      {"eccentricity 1.2", 14, 1.2f, 14, kSgp4BadEccentricity, "eccentricity out of range"},
      {"eccentricity -0.5", 14, -0.5f, 14, kSgp4BadEccentricity, "eccentricity out of range"},
      {"eccentricity 1", 14, 1.0f, 14, kSgp4BadEccentricity, "eccentricity out of range"},
  };
  for (const Row& r : rows) {
    Satellite s;
    s.kepler.valid = true;
    s.kepler.epoch_year = 118;
    s.kepler.epoch_day = 21.5f;
    s.kepler.incl_deg = 98.5f;
    s.kepler.mean_motion = r.mean_motion;
    s.kepler.mean_motion_read = r.mean_motion_read;
    s.kepler.ecc = r.ecc;
    init_elements(s, 0);
    ASSERT_TRUE(s.kepler.sgp4_coef) << r.what;
    for (double t : {0.0, 100.0, 1440.0}) {
      double p[3] = {1, 1, 1};
      const int status = sgp4(t, s.kepler.sgp4_in, *s.kepler.sgp4_coef, p);
      EXPECT_EQ(status, r.status) << r.what << " at " << t;
      EXPECT_STREQ(sgp4_status_text(status), r.text) << r.what;
      EXPECT_EQ(std::hypot(p[0], p[1], p[2]), 0.0) << r.what;
    }
  }
}

TEST(Sgp4, Fmod2pKeepsSignAndRange) {
  const double pi = kTwoPiExact / 2;
  struct Row {
    double in, out;
  };
  const Row rows[] = {
      {0.5, 0.5}, {-0.5, -0.5}, {4.0, 4.0 - kTwoPiExact}, {-4.0, -4.0 + kTwoPiExact},
      {kTwoPiExact + 1.0, 1.0}, {-3 * kTwoPiExact - 1.0, -1.0}, {pi - 1e-9, pi - 1e-9},
  };
  for (const Row& r : rows) EXPECT_NEAR(fmod2p(r.in), r.out, 1e-12) << r.in;
}

// sgp4.cpp and sgp4_deep.cpp are built so that the compiler turns the sine and cosine
// of one angle into one sincos call: that must give the bits the two calls give, or a
// build flag would change every position. Angles of the sizes SGP4 meets (up to the mean
// anomaly of a set decades from its epoch).
TEST(Sgp4, SincosGivesTheBitsOfSineAndCosine) {
  std::mt19937_64 rng(31);
  for (const double scale : {1e-6, 0.2, 3.2, 7.0, 1e3, 1e6}) {
    std::uniform_real_distribution<double> u(-scale, scale);
    for (int i = 0; i < 200000; ++i) {
      const double x = u(rng);
      double s = 0, c = 0;
      ::sincos(x, &s, &c);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(s), std::bit_cast<std::uint64_t>(std::sin(x))) << x;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(c), std::bit_cast<std::uint64_t>(std::cos(x))) << x;
    }
  }
}

}  // namespace
}  // namespace tarvex
