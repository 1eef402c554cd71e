#include "predict/pass_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "orbit/timeconv.h"

namespace tarvex {
namespace {

constexpr std::int64_t kT0 = 1780000000;  // a Unix time to build the scenes around

// A scene of parabolic passes: elevation (500^2 - d^2)/1e6 rad (peak 0.25, 500 s each
// side of the peak at d = 0); -0.5 between passes. The sub-point latitude moves by
// `lat_rate` rad per second, the azimuth is `azim`.
struct ScenePass {
  std::int64_t peak;
  float scale = 1.0f;     // elevation multiplier
  float lat_rate = 1e-5f;
  float azim = 1.0f;
  int flat = 0;           // seconds the top stays flat after the peak
  float lift = 0;         // added to the elevation: below 0 the pass starts under the horizon
};

struct Scene {
  explicit Scene(std::vector<ScenePass> p) : passes(std::move(p)) {}
  std::vector<ScenePass> passes;
  std::vector<std::int64_t> calls;
  void look(std::int64_t when, LookAngles& l) {
    calls.push_back(when);
    GeoPos unused;
    sample(when, l, unused);
  }
  void position(std::int64_t when, GeoPos& pos) {
    LookAngles unused;
    sample(when, unused, pos);
  }
  void sample(std::int64_t when, LookAngles& look, GeoPos& pos) {
    look.elev = -0.5f;
    for (const ScenePass& p : passes) {
      std::int64_t d = when - p.peak;
      if (d > 0 && d <= p.flat) d = 0;
      else if (d > p.flat) d -= p.flat;
      if (d >= -500 && d <= 500) {
        look.elev = p.scale * static_cast<float>(250000 - d * d) / 1e6f + p.lift;
        look.azim = p.azim;
        pos.lat = p.lat_rate * static_cast<float>(when - p.peak);
        pos.lon = 0.1f;
      }
    }
  }
};

PassQuery query(std::int64_t from, std::int64_t to) {
  PassQuery q;
  q.start_tm = unix_to_tm(from);
  q.end_tm = unix_to_tm(to);
  q.flip_elev = 0.2f;
  return q;
}

int search(Scene& scene, PassInfo& pass, PassQuery& q, int skip, bool sun = false) {
  GeoPos observer;
  observer.lon = 0.05f;
  return find_pass_core(observer, sun, pass, q, skip, scene);
}


TEST(FindPass, RiseMaximumSetAndWhereItStops) {
  // Also with the maximum on 2038-01-19 03:14:08, the first second past 32 bits, and
  // in 2080: the search counts on.
  for (const std::int64_t t0 : {kT0, std::int64_t{2147483648} - 5000, std::int64_t{3502915199} - 86400 * 3}) {
    Scene scene{{{t0 + 5000}}};
    PassInfo pass;
    PassQuery q = query(t0, t0 + 86400);
    ASSERT_EQ(search(scene, pass, q, 1), 1) << t0;
    EXPECT_EQ(pass.aos_time, t0 + 4500) << t0;  // first second at or above the horizon
    EXPECT_EQ(pass.max_time, t0 + 5000) << t0;
    EXPECT_EQ(pass.los_time, t0 + 5500) << t0;  // first second at or below it
    EXPECT_FLOAT_EQ(pass.max_elev, 0.25f);
    EXPECT_EQ(unix_seconds(pass.aos_tm), pass.aos_time);
    EXPECT_EQ(unix_seconds(pass.max_tm), pass.max_time);
    EXPECT_EQ(unix_seconds(pass.los_tm), pass.los_time);
    EXPECT_EQ(unix_seconds(q.start_tm), t0 + 5500);
    EXPECT_EQ(pass.east, 1);         // observer lon 0.05 < 0.1
    EXPECT_EQ(pass.southbound, 0);   // latitude grows
  }
}

TEST(FindPass, PassInProgressWithAndWithoutSkip) {
  Scene scene{{{kT0 + 100}, {kT0 + 6000}}};
  struct Row {
    int skip;
    std::int64_t aos;
  };
  for (const Row r : {Row{0, kT0 - 400}, Row{1, kT0 + 5500}}) {
    PassInfo pass;
    PassQuery q = query(kT0, kT0 + 86400);
    ASSERT_EQ(search(scene, pass, q, r.skip), 1);
    EXPECT_EQ(pass.aos_time, r.aos) << "skip " << r.skip;
  }
}

// A horizon below 0 (an observer on a hill) rises earlier and finds the same highest
// point: the first seconds after the rise, still below 0, are not the way down.
TEST(FindPass, LowerHorizonRisesEarlierWithTheSameMaximum) {
  struct Row {
    float horizon;
    std::int32_t aos;
  };
  const Row rows[] = {{0.05f, kT0 + 5000 - 316}, {0.0f, kT0 + 5000 - 387}, {-0.05f, kT0 + 5000 - 447}};
  for (const Row& r : rows) {
    Scene scene{{{kT0 + 5000, 1.0f, 1e-5f, 1.0f, 0, -0.1f}}};  // peaks at 0.15
    PassInfo pass;
    PassQuery q = query(kT0, kT0 + 86400);
    q.horizon = r.horizon;
    ASSERT_EQ(search(scene, pass, q, 1), 1) << r.horizon;
    EXPECT_EQ(pass.aos_time, r.aos) << r.horizon;
    EXPECT_EQ(pass.max_time, kT0 + 5000) << r.horizon;
    EXPECT_FLOAT_EQ(pass.max_elev, 0.15f) << r.horizon;
    EXPECT_EQ(unix_seconds(pass.max_tm), kT0 + 5000) << r.horizon;
  }
}

TEST(FindPass, StepsBelowTheHorizonAndInsideThePass) {
  // Satellites: 61 s coarse, back 60, then 1 s. The Sun and the Moon add 10 s to each.
  struct Row {
    bool sun;
    std::set<std::int64_t> steps;
  };
  for (const Row& r : {Row{false, {61, -60, 1}}, Row{true, {71, -50, 11}}}) {
    Scene scene{{{kT0 + 5000}}};
    PassInfo pass;
    PassQuery q = query(kT0, kT0 + 7000);
    search(scene, pass, q, 1, r.sun);
    std::set<std::int64_t> steps;
    for (std::size_t i = 1; i < scene.calls.size(); ++i) steps.insert(scene.calls[i] - scene.calls[i - 1]);
    EXPECT_EQ(steps, r.steps) << (r.sun ? "sun" : "satellite");
    if (r.sun) {
      EXPECT_LE(pass.aos_time - (kT0 + 4500), 10);
    }
  }
}

TEST(FindPass, LowPassSkippedAndFlatTopTakesTheLastSecond) {
  Scene scene{{{kT0 + 3000, 0.2f}, {kT0 + 8000, 1.0f, 1e-5f, 1.0f, 30}}};
  PassInfo pass;
  PassQuery q = query(kT0, kT0 + 86400);
  q.min_max_elev = 0.1f;  // the first pass peaks at 0.05
  ASSERT_EQ(search(scene, pass, q, 1), 1);
  EXPECT_EQ(pass.aos_time, kT0 + 7500);
  EXPECT_EQ(pass.max_time, kT0 + 8030);
  EXPECT_GE(scene.calls[std::size_t(std::find(scene.calls.begin(), scene.calls.end(), kT0 + 3500) - scene.calls.begin()) + 1],
            kT0 + 3500 + 1201);  // resumed 1200 s after the low pass's LOS
}

TEST(FindPass, EndTimes) {
  Scene scene{{{kT0 + 50000}}};
  PassInfo pass;
  PassQuery same = query(kT0, kT0);
  EXPECT_EQ(search(scene, pass, same, 1), 0);
  EXPECT_TRUE(scene.calls.empty());
  EXPECT_EQ(unix_seconds(same.start_tm), kT0);
  PassQuery before = query(kT0, kT0 - 10);  // a day from the start
  EXPECT_EQ(search(scene, pass, before, 1), 1);
  PassQuery short_end = query(kT0, kT0 + 40000);
  scene.calls.clear();
  EXPECT_EQ(search(scene, pass, short_end, 1), 0);
  EXPECT_EQ(unix_seconds(short_end.start_tm), scene.calls.back());  // the last second computed
}

TEST(FindPass, DirectionFilter) {
  // First pass northbound (latitude grows), second southbound.
  Scene scene{{{kT0 + 3000, 1.0f, 1e-5f}, {kT0 + 9000, 1.0f, -1e-5f}}};
  struct Row {
    char filter;
    std::int64_t max_time;
    int southbound;
  };
  for (const Row r : {Row{0, kT0 + 3000, 0}, Row{'s', kT0 + 9000, 1}, Row{'n', kT0 + 3000, 0}}) {
    PassInfo pass;
    PassQuery q = query(kT0, kT0 + 86400);
    q.dir_filter = r.filter;
    ASSERT_EQ(search(scene, pass, q, 1), 1) << r.filter;
    EXPECT_EQ(pass.max_time, r.max_time) << r.filter;
    EXPECT_EQ(pass.southbound, r.southbound) << r.filter;
  }
}

TEST(FindPass, FlipTimesAndThe270DegreeReduction) {
  struct Row {
    float azim;
    float flip_start_azim;
    float flip_end_azim;
  };
  const Row rows[] = {
      {1.0f, 1.0f, 1.0f - 3.1415925f + 6.283185f},  // below 1.5 half turns: kept
      {5.0f, 5.0f - 6.283185f, 5.0f - 3.1415925f},  // beyond 270 degrees: negative side
  };
  for (const Row& r : rows) {
    Scene scene{{{kT0 + 5000, 1.0f, 1e-5f, r.azim}}};
    PassInfo pass;
    PassQuery q = query(kT0, kT0 + 86400);
    ASSERT_EQ(search(scene, pass, q, 1), 1);
    // (250000 - 224^2)/1e6 < 0.2 <= (250000 - 223^2)/1e6
    EXPECT_EQ(pass.flip_start_time, kT0 + 5000 - 224);
    EXPECT_EQ(pass.flip_end_time, kT0 + 5000 + 223);
    EXPECT_FLOAT_EQ(pass.flip_start_look.azim, r.flip_start_azim);
    const float el = static_cast<float>(250000 - 223 * 223) / 1e6f;
    EXPECT_FLOAT_EQ(pass.flip_end_look.elev, 3.1415925f - el);
    EXPECT_NEAR(pass.flip_end_look.azim, r.flip_end_azim > 1.5f * 3.1415925f ? r.flip_end_azim - 6.283185f
                                                                              : r.flip_end_azim,
                1e-6);
  }
}

// An object that stays up, or stays down where its sky track repeats, is given up on
// after one orbit's search (a day here), either way the search walks, in a counted
// number of samples: never a walk over the whole range, or back for years.
TEST(FindPass, GivesUpOnWhatNeverSetsOrNeverRises) {
  struct Row {
    const char* what;
    std::vector<ScenePass> passes;
    int skip;
    bool judges_rising;
    NoPass why;
    std::size_t most_samples;
  };
  // Always up: the parabola's top stretched over years. Rising and never coming down:
  // a plateau from the rise on.
  const std::int64_t years = 86400LL * 365 * 40;
  const Row rows[] = {
      {"up, walking back", {{kT0 - years / 2, 1.0f, 1e-5f, 1.0f, static_cast<int>(years), 0}}, 0, false, NoPass::kNeverSets, 74},
      {"up, walking on", {{kT0 - years / 2, 1.0f, 1e-5f, 1.0f, static_cast<int>(years), 0}}, 1, false,
       NoPass::kNeverSets, 74},
      {"rises and stays up", {{kT0 + 1000, 1.0f, 1e-5f, 1.0f, static_cast<int>(years), 0}}, 0, false,
       NoPass::kNeverSets, 86400 + 600 + 100},
      {"down, track repeats", {}, 0, true, NoPass::kNeverRises, 86400 / 61 + 3},
      {"down, track moves on", {}, 0, false, NoPass::kSearchEnd, 10 * 86400 / 61 + 3},
  };
  for (const Row& r : rows) {
    Scene scene{r.passes};
    PassInfo pass;
    PassQuery q = query(kT0, kT0 + 10 * 86400);
    GeoPos observer;
    PassSpan span;
    span.judges_rising = r.judges_rising;
    EXPECT_EQ(find_pass_core(observer, false, pass, q, r.skip, scene, span), 0) << r.what;
    EXPECT_EQ(q.no_pass, r.why) << r.what;
    EXPECT_LE(scene.calls.size(), r.most_samples) << r.what;
    EXPECT_GT(scene.calls.size(), r.most_samples / 2) << r.what;
    // The search stops at its last sample, no further back than one span.
    EXPECT_GE(unix_seconds(q.start_tm), kT0 - 86400) << r.what;
  }
}

}  // namespace
}  // namespace tarvex
