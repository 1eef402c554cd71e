// The batched propagation against sgp4() itself: the same status everywhere and the
// same position within a millimetre, over every set of the fixtures (the near-earth
// ones the loops take, the rest they hand on), at times around the epochs and far from
// them where sets decay or fail.
#include "orbit/sgp4_batch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/tle_fixture.h"

namespace tarvex {
namespace {

using testing::load_tle_fixture;

struct Fixture {
  std::vector<testing::FixtureSat> sats;
  Fixture() {
    for (const char* f : {"/satellites_979.txt", "/sgp4_edge_sets.txt", "/sgp4_failure_sets.txt"})
      for (auto& s : load_tle_fixture(std::string(TARVEX_TEST_DATA) + f)) sats.push_back(std::move(s));
  }
};

const Fixture& fixture() {
  static const Fixture f;
  return f;
}

struct Worst {
  double diff = 0;
  std::string where;
  int covered = 0, status_mismatch = 0;
};

// Compares entry i of a batch result with sgp4() for the same set and time.
void check(const testing::FixtureSat& fs, double tsince, double x, double y, double z, int status, Worst& w) {
  const KeplerSet& k = fs.sat.kepler;
  double p[3];
  const int want = sgp4(tsince, k.sgp4_in, *k.sgp4_coef, p);
  if (status != want) {
    ++w.status_mismatch;
    ADD_FAILURE() << fs.sat.name << " at " << tsince << " min: status " << status << ", sgp4 " << want;
    return;
  }
  const double d = std::hypot(x - p[0], y - p[1], z - p[2]);
  if (!(d <= w.diff)) {
    w.diff = d;
    w.where = fs.sat.name + " at " + std::to_string(tsince) + " min";
  }
}

// Times: every hour over the week around the epoch, and random ones out to three years
// either side, where drag has brought some sets down and others no longer solve.
std::vector<double> times_for(std::size_t set, int count) {
  std::vector<double> t;
  for (int h = -24; h <= 6 * 24; h += 7) t.push_back(h * 60.0 + 0.37 * static_cast<double>(set % 11));
  std::mt19937_64 rng(set * 7919 + 17);
  std::uniform_real_distribution<double> far(-3 * 525960.0, 3 * 525960.0);
  while (static_cast<int>(t.size()) < count) t.push_back(far(rng));
  return t;
}

TEST(Sgp4Batch, ManySetsMatchTheOneSetPath) {
  const auto& sats = fixture().sats;
  Sgp4Batch batch;
  for (const auto& s : sats) batch.add(s.sat.kepler.sgp4_in, s.sat.kepler.sgp4_coef);
  ASSERT_EQ(batch.size(), sats.size());
  const std::size_t n = sats.size();
  std::vector<std::vector<double>> times(n);
  for (std::size_t i = 0; i < n; ++i) times[i] = times_for(i, 60);
  std::vector<double> t(n), x(n), y(n), z(n);
  std::vector<int> status(n);
  Worst w;
  for (std::size_t round = 0; round < times[0].size(); ++round) {
    for (std::size_t i = 0; i < n; ++i) t[i] = times[i][round];
    batch.propagate(t.data(), {x.data(), y.data(), z.data(), status.data()});
    for (std::size_t i = 0; i < n; ++i) check(sats[i], t[i], x[i], y[i], z[i], status[i], w);
  }
  std::printf("batch of %zu sets vs sgp4: largest difference %.3g km (%s)\n", n, w.diff, w.where.c_str());
  EXPECT_LE(w.diff, 1e-6) << w.where;  // 1 mm
  EXPECT_EQ(w.status_mismatch, 0);
}

TEST(Sgp4Batch, OneSetAtManyTimesMatchesTheOneSetPath) {
  Worst w;
  for (std::size_t i = 0; i < fixture().sats.size(); ++i) {
    const auto& s = fixture().sats[i];
    const std::vector<double> t = times_for(i, 120);
    std::vector<double> x(t.size()), y(t.size()), z(t.size());
    std::vector<int> status(t.size());
    sgp4_times(s.sat.kepler.sgp4_in, *s.sat.kepler.sgp4_coef, t.data(), t.size(),
               {x.data(), y.data(), z.data(), status.data()});
    for (std::size_t j = 0; j < t.size(); ++j) check(s, t[j], x[j], y[j], z[j], status[j], w);
  }
  std::printf("one set at many times vs sgp4: largest difference %.3g km (%s)\n", w.diff, w.where.c_str());
  EXPECT_LE(w.diff, 1e-6) << w.where;
}

TEST(Sgp4Batch, SecondsOfAPassMatchTheOneSetPath) {
  // What the pass search asks: consecutive seconds. Every count around the loops'
  // chunk of 16, so that partly filled chunks are covered.
  const auto& s = fixture().sats[0];
  Worst w;
  for (std::size_t n : {1u, 2u, 15u, 16u, 17u, 31u, 33u, 100u}) {
    std::vector<double> t(n), x(n), y(n), z(n);
    std::vector<int> status(n, 99);
    for (std::size_t j = 0; j < n; ++j) t[j] = 1000.0 + static_cast<double>(j) / 60.0;
    sgp4_times(s.sat.kepler.sgp4_in, *s.sat.kepler.sgp4_coef, t.data(), n, {x.data(), y.data(), z.data(), status.data()});
    for (std::size_t j = 0; j < n; ++j) check(s, t[j], x[j], y[j], z[j], status[j], w);
  }
  EXPECT_LE(w.diff, 1e-6) << w.where;
}

TEST(Sgp4Batch, CoversNearEarthSetsOnly) {
  int near = 0, deep = 0;
  for (const auto& s : fixture().sats) {
    const Sgp4Coef& c = *s.sat.kepler.sgp4_coef;
    const bool is_near = c.xnodp > 0 && 2 * 3.141592653589793 / c.xnodp < 225.0 && s.sat.kepler.sgp4_in.eo < 1.0;
    EXPECT_EQ(sgp4_batch_covers(s.sat.kepler.sgp4_in, c), is_near) << s.sat.name;
    (is_near ? near : deep) += 1;
  }
  // Both kinds are in the fixture, so both paths above were taken.
  EXPECT_GT(near, 500);
  EXPECT_GT(deep, 50);
}

TEST(Sgp4Batch, SetsOutsideTheLoopsGiveSgp4sOwnBits) {
  // A geostationary set is not near-earth: sgp4() computes it, to the last bit.
  for (const auto& s : fixture().sats) {
    const KeplerSet& k = s.sat.kepler;
    if (sgp4_batch_covers(k.sgp4_in, *k.sgp4_coef)) continue;
    Sgp4Batch batch;
    batch.add(k.sgp4_in, k.sgp4_coef);
    const double t = 1234.5;
    double x, y, z, p[3];
    int status;
    batch.propagate(&t, {&x, &y, &z, &status});
    EXPECT_EQ(status, sgp4(t, k.sgp4_in, *k.sgp4_coef, p));
    EXPECT_EQ(x, p[0]);
    EXPECT_EQ(y, p[1]);
    EXPECT_EQ(z, p[2]);
  }
}

TEST(Sgp4Batch, ASetWithoutCoefficientsHasNoPosition) {
  Sgp4Batch batch;
  batch.add(Sgp4Input{}, nullptr);
  const double t = 0;
  double x = 1, y = 1, z = 1;
  int status = 0;
  batch.propagate(&t, {&x, &y, &z, &status});
  EXPECT_TRUE(sgp4_failed(status));
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);
  EXPECT_EQ(z, 0.0);
}

}  // namespace
}  // namespace tarvex
