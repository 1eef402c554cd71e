// The pass search against a peer library: rise, set and culmination of the bundled
// weather satellites over three days at the default station, and of made-up sets in
// 2038 and 2040, from skyfield (see tests/make_skyfield_passes.py). With whole-second
// steps a correct search reports the first second at or above the horizon as AOS and
// the first at or below it as LOS, so both lie 0 to 1 s after the exact crossing.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "elements/keplerfile.h"
#include "orbit/angles.h"
#include "orbit/timeconv.h"
#include "predict/predict_run.h"
#include "support/utc.h"

namespace tarvex {
namespace {

struct RefPass {
  std::string name;
  double rise, culm, max_elev, set;
};

std::vector<RefPass> load_reference(const std::string& path) {
  std::ifstream in(path);
  std::vector<RefPass> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    RefPass r;
    std::getline(f, r.name, '\t');
    f >> r.rise >> r.culm >> r.max_elev >> r.set;
    out.push_back(r);
  }
  return out;
}

// Searches every set of `elements` over `days` from `start` and matches the passes
// one to one with the reference; returns the number matched.
int compare_passes(const std::string& elements, const std::string& reference, TimeRec start, int days) {
  const std::vector<RefPass> ref = load_reference(reference);
  EXPECT_FALSE(ref.empty()) << reference;

  TimeRec end = start;
  end.mday += days;
  tm_to_unix(end);
  KeplerFileList files;
  TimeRec s0 = start;
  if (!read_keplerfile(files, elements, tm_to_unix(s0), null_sink())) {
    ADD_FAILURE() << "can't read " << elements;
    return 0;
  }
  PredictParams p;
  p.observer.lon = static_cast<float>(deg_to_rad(5.0));
  p.observer.lat = static_cast<float>(deg_to_rad(52.0));
  p.horizon = predict_window_angle(0);
  p.detect = predict_window_angle(0);
  p.flip_elev = predict_window_angle(83.01);

  std::map<std::string, PassList> ours;
  std::map<std::string, int> kind;
  for (Satellite& sat : files.front().sats) {
    ours[sat.name] = predict_sat(sat, start, end, 2, p, null_sink());
    kind[sat.name] = sat.kind;
  }

  double worst_aos = 0, worst_los = 0, worst_elev = 0, low_aos = 0, worst_zenith = 0;
  int matched = 0;
  std::map<const PassInfo*, bool> used;
  for (const RefPass& r : ref) {
    // The reader keeps names up to a parenthesis ("ORBVIEW 2 (SEASTAR)" is "ORBVIEW 2").
    std::string key;
    for (const auto& [name, list] : ours)
      if (r.name.rfind(name, 0) == 0 && name.size() > key.size()) key = name;
    const PassInfo* hit = nullptr;
    for (const PassInfo& q : ours[key])
      if (std::fabs(q.aos_time - r.rise) < 300) hit = &q;
    if (!hit) {
      EXPECT_LE(r.max_elev, 0.1) << r.name << " pass rising at " << r.rise << " not found";
      continue;
    }
    used[hit] = true;
    ++matched;
    const double daos = hit->aos_time - r.rise;
    const double dlos = hit->los_time - r.set;
    const double delev = rad_to_deg(hit->max_elev) - r.max_elev;
    if (kind[key] == SAT_GEO) {
      // A geosynchronous object climbs a few degrees an hour: the thousandths of a
      // degree between the two earth-rotation models are minutes at the horizon.
      // Only its being found and its maximum count.
      EXPECT_LE(std::fabs(delev), 0.03) << r.name << " maximum at " << r.culm;
      continue;
    }
    // Near the zenith the elevation is a cone, not a parabola: a whole-second sample
    // can miss the top by up to sqrt(a^2 + (w/2)^2) - a (a = 90 - maximum, w the
    // angular speed overhead, at most 0.55 deg/s for these orbits).
    const double a = 90.0 - r.max_elev;
    const double elev_tol = std::max(0.02, std::sqrt(a * a + 0.275 * 0.275) - a);
    EXPECT_LE(std::fabs(daos), 1.1) << r.name << " AOS at " << r.rise;
    EXPECT_LE(std::fabs(dlos), 1.1) << r.name << " LOS at " << r.set;
    EXPECT_LE(std::fabs(delev), elev_tol) << r.name << " maximum at " << r.culm;
    if (elev_tol == 0.02) worst_elev = std::max(worst_elev, std::fabs(delev));
    else worst_zenith = std::max(worst_zenith, std::fabs(delev));
    worst_aos = std::max(worst_aos, daos);
    low_aos = std::min(low_aos, daos);
    worst_los = std::max(worst_los, std::fabs(dlos));
  }
  for (const auto& [name, list] : ours)
    for (const PassInfo& q : list) EXPECT_TRUE(used.count(&q)) << name << " extra pass rising at " << q.aos_time;
  std::printf("matched %d passes; AOS offset %.3f..%.3f s, largest LOS %.3f s, maximum elevation %.4f deg"
              " (%.4f deg within 2 deg of the zenith)\n",
              matched, low_aos, worst_aos, worst_los, worst_elev, worst_zenith);
  return matched;
}

using testing::utc_fields;

TEST(PassReference, WeatherSatellitesAgainstSkyfield) {
  EXPECT_GT(compare_passes(TARVEX_SOURCE_DIR "/data/weather.txt", TARVEX_TEST_DATA "/skyfield_passes_weather.tsv",
                           utc_fields(2018, 1, 21), 3),
            500);
}

// Across 2038-01-19 03:14:07 (the last 32-bit second) and in 2040 the search keeps
// finding every pass where the peer library does.
TEST(PassReference, AfterTheYear2038AgainstSkyfield) {
  EXPECT_EQ(compare_passes(TARVEX_TEST_DATA "/set_2038.txt", TARVEX_TEST_DATA "/skyfield_passes_2038.tsv",
                           utc_fields(2038, 1, 18, 12), 2),
            17);
  EXPECT_EQ(compare_passes(TARVEX_TEST_DATA "/set_2040.txt", TARVEX_TEST_DATA "/skyfield_passes_2040.tsv",
                           utc_fields(2040, 6, 1), 1),
            9);
}

// A Molniya-type orbit and a geostationary one, both propagated with the deep-space
// terms: every pass of the Molniya where the peer library has it, and none of the
// geostationary satellite, which stays 30 degrees up the whole time.
TEST(PassReference, DeepSpaceSetsAgainstSkyfield) {
  EXPECT_EQ(compare_passes(TARVEX_TEST_DATA "/deep_sets.txt", TARVEX_TEST_DATA "/skyfield_passes_deep.tsv",
                           utc_fields(2018, 1, 21), 3),
            5);
}

}  // namespace
}  // namespace tarvex
