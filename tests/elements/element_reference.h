// The python3-sgp4 reference rows for the 979 sets of tests/data/satellites_979.txt
// (made by tests/elements/make_element_reference.py), and the comparison both readers
// must pass.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orbit/records.h"

namespace tarvex::testing {

struct ReferenceRow {
  std::string name;  // the name line as written
  int epochyr = 0;   // two digits
  double epochdays = 0, bstar = 0, incl = 0, raan = 0, ecc = 0, argp = 0, mean_anom = 0, mean_motion = 0,
         ndot = 0, nddot = 0;
};

inline std::vector<ReferenceRow> load_reference() {
  std::ifstream in(TARVEX_TEST_DATA "/satellites_979_ref.tsv");
  std::vector<ReferenceRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    ReferenceRow r;
    std::getline(ls, r.name, '\t');
    ls >> r.epochyr >> r.epochdays >> r.bstar >> r.incl >> r.raan >> r.ecc >> r.argp >> r.mean_anom >>
        r.mean_motion >> r.ndot >> r.nddot;
    rows.push_back(r);
  }
  return rows;
}

// A float field against the double the reference holds: equal within float rounding.
inline ::testing::AssertionResult float_close(const char* what, float got, double want) {
  const double tol = 2e-7 * std::fabs(want) + 1e-30;
  if (std::fabs(got - want) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << ": got " << got << ", want " << want;
}

// `epoch_tol`: days the epoch may differ (0 for the two-line text, which both read
// from the same characters; microseconds for OMM, whose EPOCH is rounded to them).
inline void expect_matches(const KeplerSet& k, const ReferenceRow& r, double epoch_tol, const std::string& row) {
  SCOPED_TRACE(row);
  EXPECT_EQ(k.epoch_year % 100, r.epochyr);
  EXPECT_GE(k.epoch_year, 100) << "two-digit years before 70 are 20xx";
  EXPECT_NEAR(k.epoch_day_read, r.epochdays, epoch_tol);
  EXPECT_EQ(k.epoch_day, static_cast<float>(k.epoch_day_read));
  EXPECT_TRUE(float_close("bstar", k.bstar, r.bstar));
  EXPECT_TRUE(float_close("incl_deg", k.incl_deg, r.incl));
  EXPECT_TRUE(float_close("raan_deg", k.raan_deg, r.raan));
  EXPECT_TRUE(float_close("ecc", k.ecc, r.ecc));
  EXPECT_TRUE(float_close("argp_deg", k.argp_deg, r.argp));
  EXPECT_TRUE(float_close("mean_anom_deg", k.mean_anom_deg, r.mean_anom));
  EXPECT_TRUE(float_close("mean_motion", k.mean_motion, r.mean_motion));
  EXPECT_NEAR(k.mean_motion_read, r.mean_motion, 1e-14 * r.mean_motion);
  EXPECT_EQ(k.mean_motion, static_cast<float>(k.mean_motion_read));
  EXPECT_TRUE(float_close("ndot2", k.ndot2, r.ndot));
  EXPECT_TRUE(float_close("nddot6", k.nddot6, r.nddot));
}

}  // namespace tarvex::testing
