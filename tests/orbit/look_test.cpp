#include "orbit/look.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orbit/angles.h"
#include "orbit/sat_compute.h"
#include "orbit/timeconv.h"
#include "support/tle_fixture.h"

namespace tarvex {
namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

GeoPos geo(double lat_deg, double lon_deg) {
  GeoPos g;
  g.lat = static_cast<float>(lat_deg * kDeg);
  g.lon = static_cast<float>(lon_deg * kDeg);
  return g;
}

// An object `height_km` above a geocentric point, in the inertial frame at `t`.
GeoPos object_above(const TimeRec& t, double lat_deg, double lon_deg, double height_km) {
  TimeRec n = t;
  const double theta = gmst(unix_to_jd(tm_to_unix(n), n.msec)) + lon_deg * kDeg;
  const double r = 6378.135 + height_km;
  GeoPos g = geo(lat_deg, lon_deg);
  g.x = static_cast<float>(r * std::cos(lat_deg * kDeg) * std::cos(theta));
  g.y = static_cast<float>(r * std::cos(lat_deg * kDeg) * std::sin(theta));
  g.z = static_cast<float>(r * std::sin(lat_deg * kDeg));
  return g;
}

LookAngles dir(float elev, float azim, bool degrees = false) {
  LookAngles l;
  l.elev = elev;
  l.azim = azim;
  l.in_degrees = degrees;
  return l;
}

const TimeRec kT = unix_to_tm(1516486115);

TEST(LookAngles, CompassDirections) {
  struct Row {
    const char* what;
    double obs_lat, obs_lon, obj_lat, obj_lon;
    double azim_deg;
  };
  const Row rows[] = {
      {"due north", 0, 0, 10, 0, 0},
      {"due east", 0, 0, 0, 10, 90},
      {"due south", 0, 0, -10, 0, 180},
      {"due west", 0, 0, 0, -10, 270},
      {"north across the pole", 80, 5, 80, 185, 0},
  };
  for (const Row& r : rows) {
    LookAngles l;
    const double height_m = look_angles(kT, object_above(kT, r.obj_lat, r.obj_lon, 800), geo(r.obs_lat, r.obs_lon), l);
    double az = l.azim / kDeg;
    if (r.azim_deg == 0 && az > 180) az -= 360;
    EXPECT_NEAR(az, r.azim_deg, 0.01) << r.what;
    EXPECT_GT(l.elev, 0) << r.what;
    EXPECT_NEAR(height_m, 800000, 1) << r.what;
  }
  // Straight up from the equator (where the ellipsoid normal is the radius).
  LookAngles up;
  look_angles(kT, object_above(kT, 0, 30, 500), geo(0, 30), up);
  EXPECT_NEAR(up.elev / kDeg, 90, 0.01);
}

TEST(MountAngles, ZenithAndHorizon) {
  struct Row {
    const char* what;
    bool x_at_disc;
    float elev, azim;
    float x, y;
  };
  const float half = static_cast<float>(kHalfPiD);
  const Row rows[] = {
      {"zenith", false, half, 0.3f, 0, 0},
      {"zenith, X at disc", true, half, 0.3f, 0, 0},
      {"north horizon", false, 0, 0, 0, half},
      {"east horizon", false, 0, half, half, 0},
      {"north horizon, X at disc", true, 0, 0, 0, half},
      {"east at 45 degrees, X at disc", true, half / 2, half, half / 2, 0},
  };
  for (const Row& r : rows) {
    LookAngles l = dir(r.elev, r.azim);
    mount_angles(l, r.x_at_disc);
    EXPECT_NEAR(l.x_angle, r.x, 1e-5) << r.what;
    EXPECT_NEAR(l.y_angle, r.y, 1e-5) << r.what;
  }
}

TEST(FlipPointing, MirrorsThroughZenith) {
  struct Row {
    LookAngles in;
    bool limit;
    float elev, azim;
  };
  const Row rows[] = {
      {dir(80, 30, true), false, 100, 210},
      {dir(80, 200, true), false, 100, 20},
      {dir(80, 30, true), true, 100, 210},
      {dir(80, 120, true), true, 100, -60},   // beyond 270 with the limit
      {dir(80, 300, true), true, 100, 120},
      {dir(1.0f, 0.5f), false, kPiFlip - 1.0f, 0.5f - kPiFlip + kTwoPiFlip},
  };
  for (const Row& r : rows) {
    const LookAngles f = flip_pointing(r.in, r.limit);
    EXPECT_NEAR(f.elev, r.elev, 1e-4);
    EXPECT_NEAR(f.azim, r.azim, 1e-4);
    // The same direction in the sky.
    EXPECT_NEAR(angle_between(f, r.in), 0, 0.05);
  }
  EXPECT_NEAR(angle_between(dir(0, 0), dir(90, 123, true)), 90, 1e-3);
  EXPECT_NEAR(angle_between(dir(0, 0, true), dir(0, 180, true)), 180, 1e-3);
}

TEST(HighpassPoint, BlendThenFlip) {
  PassInfo pass;
  pass.flip_start_time = 1000;
  pass.flip_start_look = dir(1.45f, 1.0f);
  pass.flip_end_time = 1100;
  pass.flip_end_look = dir(1.75f, 3.0f);
  const LookAngles truth = dir(1.5f, 2.0f);

  LookAngles before = highpass_point(truth, unix_to_tm(900), pass);
  EXPECT_FLOAT_EQ(before.elev, truth.elev);
  EXPECT_FLOAT_EQ(before.azim, truth.azim);
  EXPECT_TRUE(before.flipped);
  EXPECT_NEAR(before.point_err, 0, 1e-3);

  // A straight line between the two recorded directions.
  for (int t : {1000, 1025, 1050, 1099}) {
    const LookAngles mid = highpass_point(truth, unix_to_tm(t), pass);
    const float f = (t - 1000) / 100.0f;
    EXPECT_NEAR(mid.elev, 1.45f + f * 0.3f, 1e-5) << t;
    EXPECT_NEAR(mid.azim, 1.0f + f * 2.0f, 1e-5) << t;
    EXPECT_NEAR(mid.point_err, angle_between(mid, truth), 1e-4) << t;
  }

  const LookAngles after = highpass_point(truth, unix_to_tm(1100), pass);
  const LookAngles flipped = flip_pointing(truth, true);
  EXPECT_FLOAT_EQ(after.elev, flipped.elev);
  EXPECT_FLOAT_EQ(after.azim, flipped.azim);
  EXPECT_NEAR(after.point_err, 0, 0.05);  // flipped and true are one direction
}

TEST(FixedLook, DirectionAndRange) {
  struct Row {
    const char* what;
    double pt_lat, pt_lon, obs_lat, obs_lon;
    double azim_deg;
  };
  const Row rows[] = {
      {"north", 60, 5, 52, 5, 0},
      {"east on the equator", 0, 10, 0, 0, 90},
      {"west on the equator", 0, -10, 0, 0, 270},
      // Across the date line the short way round is west, not east.
      {"west across the date line", 0, 170, 0, -170, 270},
      {"east across the date line", 0, -170, 0, 170, 90},
  };
  for (const Row& r : rows) {
    LookAngles l;
    const double range = fixed_look(geo(r.pt_lat, r.pt_lon), 800000, geo(r.obs_lat, r.obs_lon), l);
    EXPECT_NEAR(l.azim / kDeg, r.azim_deg, 0.01) << r.what;
    EXPECT_GT(range, 800000) << r.what;
  }
  // Straight overhead: 90 degrees, range the height, and a defined azimuth.
  LookAngles over;
  EXPECT_NEAR(fixed_look(geo(52, 5), 800000, geo(52, 5), over), 800000, 1);
  EXPECT_NEAR(over.elev / kDeg, 90, 0.01);
  EXPECT_FALSE(std::isnan(over.azim));
}

TEST(GroundRange, SphericalDistance) {
  const GeoPos obs = geo(52, 5);
  EXPECT_EQ(ground_range(geo(52, 5), nullptr, 500000), 0);
  EXPECT_NEAR(ground_range(geo(52, 5), &obs, 500000), 500000, 1);
  // 90 degrees apart: Pythagoras with the radius.
  const GeoPos eq = geo(0, 0);
  const double r = 6378135.0 + 500000;
  EXPECT_NEAR(ground_range(geo(0, 90), &eq, 500000), std::sqrt(r * r + 6378135.0 * 6378135.0), 1);
}

// Range rate is positive while the satellite comes closer, negative after the closest
// point, and the Doppler figure is metres per second over the speed of light in ppm.
TEST(RangeRate, SignAndScale) {
  const auto sats = testing::load_tle_fixture(TARVEX_TEST_DATA "/satellites_979.txt");
  Satellite sat = sats[0].sat;
  const GeoPos obs = geo(52, 5);
  const LookConfig cfg;
  const GeoPos fixed;
  // Find the closest approach of a pass.
  std::int64_t t = 1516486115;
  double best = 1e30;
  std::int64_t best_t = 0;
  for (std::int64_t s = t; s < t + 86400; s += 10) {
    LookAngles l = sat_compute(unix_to_tm(s), sat, nullptr, &obs, false, cfg, fixed);
    if (l.elev > 0.2f && l.range_m < best) {
      best = l.range_m;
      best_t = s;
    }
    if (best_t && s > best_t + 600) break;
  }
  ASSERT_NE(best_t, 0);
  const LookAngles in = sat_compute(unix_to_tm(best_t - 120), sat, nullptr, &obs, true, cfg, fixed);
  const LookAngles out = sat_compute(unix_to_tm(best_t + 120), sat, nullptr, &obs, true, cfg, fixed);
  // Approaching before the closest point, receding after it, by more than 1000 km/h.
  EXPECT_GT(in.closing_kms * 3600, 1000);
  EXPECT_GT(in.doppler_ppm, 0);
  EXPECT_LT(out.closing_kms * 3600, -1000);
  EXPECT_LT(out.doppler_ppm, 0);
  EXPECT_NEAR(in.doppler_ppm, in.closing_kms / 299792.458 * 1e6, 1e-9);
  EXPECT_EQ(sat.look.closing_kms, out.closing_kms);  // the record keeps the last one
}

// A failed propagation gives defined angles, flagged, and no range or Doppler.
TEST(SatLook, FailedPropagationIsFlaggedNotNan) {
  const auto sats = testing::load_tle_fixture(TARVEX_TEST_DATA "/sgp4_edge_sets.txt");
  Satellite decayed = sats[1].sat;
  const GeoPos obs = geo(52, 5);
  const TimeRec late = unix_to_tm(1586433600 + 400 * 86400);
  LookConfig cfg;
  cfg.highpass_flip = true;
  GeoPos pos;
  LookAngles truth;
  PassInfo pass;
  pass.max_elev = 1.6f;
  const LookAngles r = sat_look(late, decayed, &pass, &obs, &pos, &truth, cfg);
  for (const LookAngles* l : {&r, static_cast<const LookAngles*>(&truth)}) {
    EXPECT_TRUE(l->failed);
    EXPECT_FLOAT_EQ(l->elev, static_cast<float>(-kHalfPiD));
    EXPECT_EQ(l->azim, 0);
    EXPECT_EQ(l->x_angle, 0);
    EXPECT_EQ(l->y_angle, 0);
  }
  EXPECT_EQ(pos.lon, 0);
  EXPECT_EQ(pos.lat, 0);

  const LookAngles c = sat_compute(late, decayed, nullptr, &obs, true, cfg, GeoPos{});
  EXPECT_TRUE(c.failed);
  EXPECT_TRUE(decayed.look.failed);
  EXPECT_EQ(decayed.look.range_m, 0);
  EXPECT_EQ(decayed.look.closing_kms, 0);
  EXPECT_FALSE(std::isnan(decayed.subsat.lon));

  // Without an observer the record still learns that the point means nothing.
  Satellite again = sats[1].sat;
  sat_compute(late, again, nullptr, nullptr, false, cfg, GeoPos{});
  EXPECT_TRUE(again.look.failed);
}

TEST(SatCompute, FixedPointAndHeights) {
  Satellite fixed;
  fixed.kind = SAT_FIXED;
  fixed.orbit.height = kFixedHeight;
  const GeoPos obs = geo(52, 5);
  const GeoPos point = geo(52, 15);
  const LookAngles l = sat_compute(kT, fixed, nullptr, &obs, true, LookConfig{}, point);
  EXPECT_FLOAT_EQ(fixed.subsat.lon, point.lon);
  EXPECT_FLOAT_EQ(fixed.subsat.lat, point.lat);
  EXPECT_EQ(fixed.look.height_m, kFixedHeight);
  EXPECT_NEAR(fixed.look.range_m, ground_range(point, &obs, kFixedHeight), 1e-6);
  EXPECT_EQ(fixed.look.closing_kms, 0);
  EXPECT_GT(l.elev, 0.5f);
  EXPECT_GT(l.azim, 1.0f);  // east-ish
  EXPECT_LT(l.azim, 1.6f);
}

// The returned pointing follows the high-pass rule; the stored look stays true.
TEST(SatCompute, HighPassResultAndTrueLook) {
  const auto sats = testing::load_tle_fixture(TARVEX_TEST_DATA "/satellites_979.txt");
  Satellite sat = sats[0].sat;
  const GeoPos obs = geo(52, 5);
  LookConfig cfg;
  cfg.highpass_flip = true;
  cfg.passflip_if_maxelev = static_cast<float>(deg_to_rad(87.01));
  PassInfo pass;
  pass.max_elev = static_cast<float>(deg_to_rad(88));
  pass.flip_start_time = 0;
  pass.flip_end_time = 1;  // long past: the flipped direction
  const LookAngles r = sat_compute(kT, sat, &pass, &obs, false, cfg, GeoPos{});
  EXPECT_TRUE(r.flipped);
  EXPECT_FALSE(sat.look.flipped);
  EXPECT_NEAR(r.elev, kPiFlip - sat.look.elev, 1e-5);
  EXPECT_EQ(r.range_m, sat.look.range_m);
  // Below the threshold the pass is followed as it is.
  pass.max_elev = static_cast<float>(deg_to_rad(80));
  EXPECT_FALSE(sat_compute(kT, sat, &pass, &obs, false, cfg, GeoPos{}).flipped);
}

}  // namespace
}  // namespace tarvex

namespace tarvex {
namespace {

// Calls `row(line, sat, unix, rest)` for every row "index catalogue unix ..." of the
// reference file `path` whose set is the fixture's, the rest of the row left in `rest`;
// returns the number of rows.
template <class Row>
int each_reference_row(const char* path, const std::vector<testing::FixtureSat>& sats, Row row) {
  std::ifstream ref(path);
  EXPECT_TRUE(ref.good()) << path;
  int rows = 0;
  for (std::string line; std::getline(ref, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    size_t index = 0;
    int catalog = 0;
    long long unix = 0;
    in >> index >> catalog >> unix;
    if (index >= sats.size() || sats[index].catalog != catalog) {
      ADD_FAILURE() << "no set for " << line;
      continue;
    }
    row(line, sats[index].sat, unix, in);
    ++rows;
  }
  return rows;
}

// Elevation and azimuth above the default observer against python3-skyfield
// (tests/make_look_reference.py explains how both sides are made to mean the same
// observer, time scale and frame); returns the number of rows.
int compare_look_reference(const char* path) {
  const auto sats = testing::load_tle_fixture(TARVEX_TEST_DATA "/satellites_979.txt");
  GeoPos obs;
  obs.lat = static_cast<float>(deg_to_rad(52.0));
  obs.lon = static_cast<float>(deg_to_rad(5.0));
  double worst_el = 0, worst_az = 0;
  const int rows = each_reference_row(path, sats, [&](const std::string& line, const Satellite& sat, long long unix,
                                                      std::istringstream& in) {
    double el = 0, az = 0;
    in >> el >> az;
    LookAngles look;
    sat_look(unix_to_tm(unix), sat, nullptr, &obs, nullptr, &look, LookConfig{});
    const double del = std::fabs(look.elev / kDeg - el);
    double daz = std::fabs(look.azim / kDeg - az);
    if (daz > 180) daz = 360 - daz;
    EXPECT_LT(del, 0.01) << line;
    EXPECT_LT(daz, 0.01) << line;
    worst_el = std::max(worst_el, del);
    worst_az = std::max(worst_az, daz);
  });
  std::printf("look angles vs python3-skyfield (%s): %d rows, max |d elev| %.5f deg, max |d azim| %.5f deg\n", path,
              rows, worst_el, worst_az);
  return rows;
}

// Several near-earth satellites.
TEST(LookAngles, MatchReferenceForDefaultObserver) {
  EXPECT_GT(compare_look_reference(TARVEX_TEST_DATA "/look_reference.txt"), 30);
}

// A Molniya-type set and a geostationary one, propagated with the deep-space terms.
TEST(LookAngles, MatchReferenceForDeepSpaceSets) {
  EXPECT_EQ(compare_look_reference(TARVEX_TEST_DATA "/look_reference_deep.txt"), 12);
}

}  // namespace
}  // namespace tarvex

namespace tarvex {
namespace {

// Range, range rate and Doppler of the status fields over whole passes of five
// satellites against python3-skyfield (tests/make_range_reference.py): the tuning
// follows these figures, so they must be the true geometry, not a spherical Earth.
TEST(LookRange, MatchReferenceOverWholePasses) {
  const auto sats = testing::load_tle_fixture(TARVEX_TEST_DATA "/satellites_979.txt");
  GeoPos obs = geo(52.0, 5.0);
  double worst_km = 0, worst_ppm = 0;
  const int rows = each_reference_row(TARVEX_TEST_DATA "/range_reference.txt", sats,
                                      [&](const std::string& line, const Satellite& set, long long unix,
                                          std::istringstream& in) {
    double range_km = 0, rate_kms = 0;
    in >> range_km >> rate_kms;
    Satellite sat = set;
    const LookAngles l = sat_compute(unix_to_tm(unix), sat, nullptr, &obs, true, LookConfig{}, GeoPos{});
    ASSERT_FALSE(l.failed) << line;
    const double dkm = std::fabs(l.range_m / 1000.0 - range_km);
    const double dppm = std::fabs(l.doppler_ppm - (-rate_kms / 299792.458 * 1e6));
    EXPECT_LT(dkm, 0.5) << line;
    EXPECT_LT(dppm, 0.05) << line;
    // Range rate and Doppler are one figure in two units; the reference's rate grows
    // while receding, the closing speed while approaching.
    EXPECT_NEAR(l.closing_kms, -rate_kms, 0.05 * 299792.458 / 1e6) << line;
    worst_km = std::max(worst_km, dkm);
    worst_ppm = std::max(worst_ppm, dppm);
  });
  std::printf("range vs python3-skyfield: %d rows, max |d range| %.4f km, max |d Doppler| %.5f ppm\n", rows,
              worst_km, worst_ppm);
  EXPECT_GT(rows, 200);
}

}  // namespace
}  // namespace tarvex
