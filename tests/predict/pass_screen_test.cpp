// The screened pass search (find_pass) against the search that steps through every
// second (find_pass_reference): the same return value, every field of the pass to the
// last bit, and the same second where the search stopped, call after call as a
// prediction makes them. Every set of the 979-set fixture over three days, each with
// its own thresholds drawn at random (horizon -5..+30 degrees, detect above it, the
// flip elevation, the direction filter) and half of them from a random observer; and
// once more without skipping a pass in progress, as the next-pass text searches.
#include "predict/pass_screen.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "orbit/angles.h"
#include "orbit/timeconv.h"
#include "predict/pass_search.h"
#include "predict/pass_source.h"
#include "support/tle_fixture.h"

namespace tarvex {
namespace {

constexpr std::int64_t kStart = 1516492800;  // 2018-01-21 00:00:00 UTC, the sets' epochs
constexpr int kShards = 12;

const std::vector<testing::FixtureSat>& sets() {
  static const auto all = testing::load_tle_fixture(TARVEX_TEST_DATA "/satellites_979.txt");
  return all;
}

// The first field in which two results part, or "".
struct Diff {
  std::ostringstream out;
  bool any = false;
  template <class T>
  void num(const char* name, T a, T b) {
    if (any) return;
    bool same;
    if constexpr (std::is_same_v<T, float>) same = std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
    else if constexpr (std::is_same_v<T, double>) same = std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    else same = a == b;
    if (!same) {
      any = true;
      out << name << ": " << +a << " (reference " << +b << ")";
    }
  }
  void tm(const char* name, const TimeRec& a, const TimeRec& b) {
    const std::string n(name);
    num((n + ".sec").c_str(), a.sec, b.sec);
    num((n + ".min").c_str(), a.min, b.min);
    num((n + ".hour").c_str(), a.hour, b.hour);
    num((n + ".mday").c_str(), a.mday, b.mday);
    num((n + ".mon").c_str(), a.mon, b.mon);
    num((n + ".year").c_str(), a.year, b.year);
    num((n + ".wday").c_str(), a.wday, b.wday);
    num((n + ".yday").c_str(), a.yday, b.yday);
    num((n + ".isdst").c_str(), a.isdst, b.isdst);
    num((n + ".msec").c_str(), a.msec, b.msec);
  }
  void pos(const char* name, const GeoPos& a, const GeoPos& b) {
    const std::string n(name);
    num((n + ".x").c_str(), a.x, b.x);
    num((n + ".y").c_str(), a.y, b.y);
    num((n + ".z").c_str(), a.z, b.z);
    num((n + ".lon").c_str(), a.lon, b.lon);
    num((n + ".lat").c_str(), a.lat, b.lat);
    num((n + ".height").c_str(), a.height, b.height);
  }
  void look(const char* name, const LookAngles& a, const LookAngles& b) {
    const std::string n(name);
    num((n + ".in_degrees").c_str(), a.in_degrees, b.in_degrees);
    num((n + ".elev").c_str(), a.elev, b.elev);
    num((n + ".azim").c_str(), a.azim, b.azim);
    num((n + ".x_angle").c_str(), a.x_angle, b.x_angle);
    num((n + ".y_angle").c_str(), a.y_angle, b.y_angle);
    num((n + ".range_m").c_str(), a.range_m, b.range_m);
    num((n + ".flipped").c_str(), a.flipped, b.flipped);
    num((n + ".point_err").c_str(), a.point_err, b.point_err);
    num((n + ".height_m").c_str(), a.height_m, b.height_m);
    num((n + ".closing_kms").c_str(), a.closing_kms, b.closing_kms);
    num((n + ".doppler_ppm").c_str(), a.doppler_ppm, b.doppler_ppm);
    num((n + ".extpos_err").c_str(), a.extpos_err, b.extpos_err);
    num((n + ".failed").c_str(), a.failed, b.failed);
  }
  void pass(const PassInfo& a, const PassInfo& b) {
    num("sat", a.sat, b.sat);
    num("aos_time", a.aos_time, b.aos_time);
    tm("aos_tm", a.aos_tm, b.aos_tm);
    pos("aos_pos", a.aos_pos, b.aos_pos);
    num("los_time", a.los_time, b.los_time);
    tm("los_tm", a.los_tm, b.los_tm);
    pos("los_pos", a.los_pos, b.los_pos);
    num("max_time", a.max_time, b.max_time);
    tm("max_tm", a.max_tm, b.max_tm);
    pos("max_pos", a.max_pos, b.max_pos);
    num("max_elev", a.max_elev, b.max_elev);
    num("east", a.east, b.east);
    num("southbound", a.southbound, b.southbound);
    num("flip_start_time", a.flip_start_time, b.flip_start_time);
    look("flip_start_look", a.flip_start_look, b.flip_start_look);
    num("flip_end_time", a.flip_end_time, b.flip_end_time);
    look("flip_end_look", a.flip_end_look, b.flip_end_look);
  }
};

struct Case {
  GeoPos observer;
  PassQuery query;
  std::string text;
};

float deg(double d) { return static_cast<float>(deg_to_rad(d)); }

Case draw_case(std::size_t set_index) {
  std::mt19937_64 rng(0x5eed0000 + set_index);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  Case c;
  if (set_index % 2 == 0) {
    c.observer.lat = deg(52.0);
    c.observer.lon = deg(5.0);
  } else {
    c.observer.lat = deg(-75.0 + 150.0 * u(rng));
    c.observer.lon = deg(-180.0 + 360.0 * u(rng));
    c.observer.height = static_cast<float>(2.0 * u(rng));
  }
  const double horizon = -5.0 + 35.0 * u(rng);
  const double detect = horizon + 40.0 * u(rng);
  const double flip = horizon + (89.0 - horizon) * u(rng);
  PassQuery& q = c.query;
  q.start_tm = unix_to_tm(kStart + static_cast<std::int64_t>(86400 * u(rng)));
  q.end_tm = unix_to_tm(tm_to_unix(q.start_tm) + 3 * 86400);
  q.horizon = deg(horizon);
  q.min_max_elev = deg(detect);
  q.flip_elev = deg(flip);
  const char filters[] = {0, 0, 's', 'n'};
  q.dir_filter = filters[rng() % 4];
  std::ostringstream t;
  t << "observer " << rad_to_deg(c.observer.lat) << " " << rad_to_deg(c.observer.lon) << " horizon " << horizon
    << " detect " << detect << " flip " << flip << " filter " << (q.dir_filter ? q.dir_filter : '-');
  c.text = t.str();
  return c;
}

// Searches as a prediction does (skip set, each search from where the last stopped)
// with both searches side by side; then once without skip. Returns the passes found.
int compare_set(std::size_t index) {
  const Satellite& sat = sets()[index].sat;
  const Case c = draw_case(index);
  PassQuery fast = c.query, ref = c.query;
  PassInfo pf, pr;
  pf.sat = pr.sat = sat.id;
  int found = 0;
  for (int call = 0; call < 200; ++call) {
    const int rf = find_pass(c.observer, sat, pf, fast, 1);
    const int rr = find_pass_reference(c.observer, sat, pr, ref, 1);
    Diff d;
    d.num("return", rf, rr);
    d.pass(pf, pr);
    d.tm("stopped at", fast.start_tm, ref.start_tm);
    d.num("why none", static_cast<int>(fast.no_pass), static_cast<int>(ref.no_pass));
    EXPECT_FALSE(d.any) << sat.name << " (set " << index << "), search " << call << ", " << c.text << ": "
                        << d.out.str();
    if (d.any || rr == 0) break;
    ++found;
  }
  // Without skip: a pass in progress at the start is reported from its rise, found by
  // stepping back in 1200-second strides; the geostationary sets that never set give up
  // one orbit back, on the same second.
  PassQuery f0 = c.query, r0 = c.query;
  f0.end_tm = r0.end_tm = TimeRec{};  // a day on
  PassInfo a, b;
  const int rf = find_pass(c.observer, sat, a, f0, 0);
  const int rr = find_pass_reference(c.observer, sat, b, r0, 0);
  Diff d;
  d.num("return", rf, rr);
  d.pass(a, b);
  d.tm("stopped at", f0.start_tm, r0.start_tm);
  d.num("why none", static_cast<int>(f0.no_pass), static_cast<int>(r0.no_pass));
  EXPECT_FALSE(d.any) << sat.name << " (set " << index << "), without skip, " << c.text << ": " << d.out.str();
  return found;
}

class ScreenedSearch : public ::testing::TestWithParam<int> {};

TEST_P(ScreenedSearch, GivesTheReferenceResultForEverySet) {
  int passes = 0, sats = 0;
  for (std::size_t i = static_cast<std::size_t>(GetParam()); i < sets().size(); i += kShards) {
    passes += compare_set(i);
    ++sats;
  }
  std::printf("shard %d: %d sets, %d passes compared\n", GetParam(), sats, passes);
  EXPECT_GT(passes, 100);  // the draw gives passes to compare, not just empty searches
}

INSTANTIATE_TEST_SUITE_P(Shards, ScreenedSearch, ::testing::Range(0, kShards));

// A horizon or flip elevation at which the bounds give nothing to prove (near the
// zenith) still gives the reference result: the search steps through every second.
TEST(ScreenedSearchEdges, ThresholdsNearTheZenith) {
  const Satellite& sat = sets()[0].sat;
  for (const float flip : {deg(89.99), deg(-89.99)}) {
    Case c = draw_case(0);
    c.query.flip_elev = flip;
    PassQuery fast = c.query, ref = c.query;
    PassInfo pf, pr;
    const int rf = find_pass(c.observer, sat, pf, fast, 1);
    const int rr = find_pass_reference(c.observer, sat, pr, ref, 1);
    Diff d;
    d.num("return", rf, rr);
    d.pass(pf, pr);
    d.tm("stopped at", fast.start_tm, ref.start_tm);
    d.num("why none", static_cast<int>(fast.no_pass), static_cast<int>(ref.no_pass));
    EXPECT_FALSE(d.any) << d.out.str();
  }
}

// A geostationary set (not marked so: the search is asked all the same) seen from under
// it never sets, and from the far side of the Earth never rises: both searches give up
// after one orbit (a sidereal day) on the same second, the reference after a counted
// number of samples, whichever way it walks.
struct CountingSource {
  SatSource src;
  std::size_t looks = 0;
  void look(std::int64_t when, LookAngles& out) {
    ++looks;
    src.look(when, out);
  }
  void position(std::int64_t when, GeoPos& out) { src.position(when, out); }
};

TEST(ScreenedSearchEdges, GeostationaryNeverSetsOrNeverRises) {
  Satellite geo = testing::sat_from_lines("GEO", "1 28884U 05041A   18020.50000000 -.00000263  00000-0  00000-0 0  9993",
                                          "2 28884   0.0280 275.1622 0002233 114.0570 204.9034  1.00272113 45408");
  geo.kind = SAT_NORMAL;
  GeoPos sub;
  ASSERT_TRUE(sat_position(unix_to_tm(kStart), geo.kepler, sub));
  const PassSpan span = pass_span(geo);
  EXPECT_TRUE(span.judges_rising);
  EXPECT_LT(std::abs(span.seconds - 86164), 100);
  struct Row {
    const char* where;
    float lon;
    int skip;
    NoPass why;
    std::size_t most_looks;
  };
  const Row rows[] = {
      {"under it, walking back", sub.lon, 0, NoPass::kNeverSets, 73},
      {"under it, walking on", sub.lon, 1, NoPass::kNeverSets, 73},
      {"far side", sub.lon + static_cast<float>(kPiD), 0, NoPass::kNeverRises, 86400 / 61 + 3},
  };
  for (const Row& r : rows) {
    GeoPos observer;
    observer.lon = r.lon;
    observer.lat = 0.5f;
    PassQuery q;
    q.start_tm = unix_to_tm(kStart);
    q.end_tm = unix_to_tm(kStart + 30 * 86400);  // a month's prediction
    PassQuery ref = q;
    PassInfo pf, pr;
    CountingSource counting{SatSource{geo.kepler, observer}};
    EXPECT_EQ(find_pass(observer, geo, pf, q, r.skip), 0) << r.where;
    EXPECT_EQ(find_pass_core(observer, false, pr, ref, r.skip, counting, span), 0) << r.where;
    EXPECT_EQ(q.no_pass, r.why) << r.where;
    EXPECT_EQ(ref.no_pass, r.why) << r.where;
    EXPECT_EQ(tm_to_unix(q.start_tm), tm_to_unix(ref.start_tm)) << r.where;
    EXPECT_LE(counting.looks, r.most_looks) << r.where;
    EXPECT_GT(counting.looks, r.most_looks / 2) << r.where;
  }
}

}  // namespace
}  // namespace tarvex
