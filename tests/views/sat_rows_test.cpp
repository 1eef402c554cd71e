// The satellite list's rows: the next-event wording, the downlink it takes the Doppler
// on, and the column order that keeps rows without a value at the bottom.
#include "views/sat_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "orbit/angles.h"
#include "orbit/timeconv.h"
#include "prefs/settings.h"
#include "radio/frequencies.h"
#include "station/station.h"
#include "support/sandbox.h"
#include "support/tle_fixture.h"

namespace tarvex {
namespace {

TEST(SatRows, NextEventText) {
  struct Case {
    NextEvent::Kind kind;
    std::int64_t in_s;
    const char* text;
  };
  const Case cases[] = {
      {NextEvent::Kind::Aos, 723, "AOS in 12:03"},
      {NextEvent::Kind::Los, 250, "LOS in 4:10"},
      {NextEvent::Kind::Los, 0, "LOS in 0:00"},
      {NextEvent::Kind::Aos, 3600, "AOS in 1:00:00"},    // hours once there are any
      {NextEvent::Kind::Aos, 2 * 86400 + 5, "AOS in 48:00:05"},
      {NextEvent::Kind::NoPass, 0, "no pass in 3 days"},
      {NextEvent::Kind::None, 0, "-"},
  };
  for (const Case& c : cases) {
    NextEvent e;
    e.kind = c.kind;
    e.in_s = c.in_s;
    EXPECT_EQ(next_event_text(e), c.text) << c.in_s;
  }
}

// The frequency file's row wins; without one the built-in table's 137 MHz transmitter,
// else its high-rate one; nothing when neither knows the satellite.
TEST(SatRows, DownlinkFromTheFrequencyFileElseTheBuiltInTable) {
  Satellite noaa;
  noaa.name = "NOAA 19";
  noaa.freq_low = 137.1f;
  noaa.freq_high = 1698.0f;
  Satellite high_only;
  high_only.name = "METOP-B";
  high_only.freq_high = 1701.3f;
  ASSERT_TRUE(downlink_mhz(noaa, nullptr));
  EXPECT_DOUBLE_EQ(*downlink_mhz(noaa, nullptr), 137.1);
  EXPECT_DOUBLE_EQ(*downlink_mhz(high_only, nullptr), 1701.3);
  EXPECT_FALSE(downlink_mhz(Satellite{}, nullptr));
  FrequencyTable file;
  std::vector<std::string> problems;
  parse_frequencies("NOAA 19 137912500 0 FM 0 n\n", file, problems);
  ASSERT_TRUE(problems.empty()) << problems[0];
  EXPECT_DOUBLE_EQ(*downlink_mhz(noaa, &file), 137.9125);
  EXPECT_DOUBLE_EQ(*downlink_mhz(high_only, &file), 1701.3);
}

// Every column, both ways: rows lacking the column's value stay at the bottom, the rest
// are in order, and equal values fall back to the name.
TEST(SatRows, SortKeepsMissingValuesLast) {
  std::vector<SatRow> rows(4);
  const char* names[] = {"D", "B", "C", "A"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SatRow& r = rows[i];
    r.sat = static_cast<SatId>(i + 1);
    r.name = names[i];
    r.azim = r.elev = static_cast<float>(i) * 0.1f;
    r.range_km = r.closing_kms = static_cast<double>(i);
    r.doppler_hz = static_cast<double>(i) * 100.0;
    r.next.kind = NextEvent::Kind::Aos;
    r.next.in_s = static_cast<std::int64_t>(i) * 60;
    r.next.max_elev = static_cast<float>(i) * 0.2f;
  }
  rows[0].failed = true;  // "D": no position, no Doppler
  rows[0].doppler_hz.reset();
  rows[2].next.kind = NextEvent::Kind::NoPass;  // "C": no pass
  rows[1].doppler_hz.reset();                   // "B": no downlink known
  for (int c = 0; c < static_cast<int>(SatColumn::Count); ++c) {
    const auto col = static_cast<SatColumn>(c);
    for (bool desc : {false, true}) {
      std::vector<SatRow> v = rows;
      std::sort(v.begin(), v.end(), [&](const SatRow& a, const SatRow& b) { return row_before(a, b, col, desc); });
      std::string order;
      for (const SatRow& r : v) order += r.name;
      std::string want;
      switch (col) {
        case SatColumn::Name: want = desc ? "DCBA" : "ABCD"; break;
        case SatColumn::Azim:
        case SatColumn::Elev:
        case SatColumn::Range:
        case SatColumn::RangeRate: want = desc ? "ACBD" : "BCAD"; break;
        case SatColumn::Doppler: want = desc ? "ACBD" : "CABD"; break;  // B and D lack one: by name
        case SatColumn::Next:
        case SatColumn::MaxElev: want = desc ? "ABDC" : "DBAC"; break;
        case SatColumn::Count: break;
      }
      EXPECT_EQ(order, want) << "column " << c << (desc ? " descending" : " ascending");
    }
  }
}

// A held event is the fresh search's answer at every moment: forward by seconds to days,
// backward, through rises and sets, for each satellite of the bundled station.
TEST(SatRows, HeldEventEqualsAFreshSearch) {
  constexpr std::int64_t k0000 = 1516492800;  // 2018-01-21 00:00:00 UTC
  Station st;
  {
    test::CwdGuard in_data(TARVEX_SOURCE_DIR "/data");
    StationFiles files;
    files.ini = TARVEX_SOURCE_DIR "/data/tarvex.ini";
    ASSERT_EQ(load_station(files, k0000, st, null_sink()), "");
  }
  const std::int64_t steps[] = {1, 7, 59, 300, 1000, 3600, -5000, 20, 86400, -86400 * 2, 450, 13};
  for (SatId id : st.chosen) {
    const Satellite& sat = *sat_by_id(st.app.sats, id);
    HeldEvent held;
    std::int64_t t = k0000;
    int searches = 0;
    for (int i = 0; i < 200; ++i) {
      t += steps[static_cast<std::size_t>(i) % std::size(steps)] * (i % 5 == 4 ? 3 : 1);
      const TimeRec tm = unix_to_tm(t);
      const std::int64_t from_before = held.from;
      const NextEvent h = next_event_held(sat, tm, st.settings, held);
      if (held.from != from_before) ++searches;
      const NextEvent f = next_event(sat, tm, st.settings);
      ASSERT_EQ(h.kind, f.kind) << sat.name << " at " << t;
      EXPECT_EQ(h.in_s, f.in_s) << sat.name << " at " << t;
      EXPECT_EQ(h.pass.aos_time, f.pass.aos_time) << sat.name << " at " << t;
      EXPECT_EQ(h.pass.los_time, f.pass.los_time) << sat.name << " at " << t;
      EXPECT_EQ(h.max_elev, f.max_elev) << sat.name << " at " << t;
    }
    EXPECT_LT(searches, 150) << sat.name << ": the held pass is never reused";
  }
}

// "no pass in 3 days" is held too: a refresh a second later searches only the second
// its window adds, not the three days again. The ISS from 74 degrees north never rises
// (its orbit reaches 72 with the footprint); from 69 north its passes are days apart,
// and a pass the moving window takes in is one a search from its rise finds again.
TEST(SatRows, NoPassIsHeldAndTheWindowMovesOn) {
  constexpr std::int64_t k0000 = 1516492800;  // 2018-01-21 00:00:00 UTC
  const Satellite iss = testing::sat_from_lines("ISS (ZARYA)",
                                                "1 25544U 98067A   18020.89808844  .00002078  00000-0  38550-4 0  9992",
                                                "2 25544  51.6424  32.9776 0003646  28.7227  39.5332 15.54190080 95614");
  Settings settings;
  settings.observer.lon = 0.3f;
  settings.elev_horizon = 0;
  settings.elev_detect = 0;
  {
    settings.observer.lat = static_cast<float>(74.0 * kPiD / 180.0);
    HeldEvent held;
    int full_searches = 0;
    for (std::int64_t t = k0000; t < k0000 + 86400; t += 600) {
      const std::int64_t from_before = held.from;
      const NextEvent h = next_event_held(iss, unix_to_tm(t), settings, held);
      ASSERT_EQ(h.kind, NextEvent::Kind::NoPass) << t;
      EXPECT_EQ(next_event(iss, unix_to_tm(t), settings).kind, NextEvent::Kind::NoPass) << t;
      EXPECT_EQ(held.searched_to, t + kNextEventDays * 86400LL) << t;
      if (held.from != from_before) ++full_searches;
    }
    EXPECT_EQ(full_searches, 1) << "the three days are searched once, then only what each refresh adds";
  }
  settings.observer.lat = static_cast<float>(69.0 * kPiD / 180.0);
  HeldEvent held;
  int no_pass = 0, passes = 0;
  for (std::int64_t t = k0000; t < k0000 + 20 * 86400; t += 3 * 3600) {
    const NextEvent h = next_event_held(iss, unix_to_tm(t), settings, held);
    if (h.kind == NextEvent::Kind::NoPass) {
      ++no_pass;
      continue;
    }
    ASSERT_TRUE(h.kind == NextEvent::Kind::Aos || h.kind == NextEvent::Kind::Los) << t;
    ++passes;
    EXPECT_LE(h.pass.los_time, t + kNextEventDays * 86400LL) << t;
    EXPECT_GE(h.pass.los_time, t) << t;
    const NextEvent again = next_event(iss, unix_to_tm(h.pass.aos_time), settings);
    EXPECT_EQ(again.pass.aos_time, h.pass.aos_time) << t;
  }
  std::printf("ISS from 69 N over 20 days: %d moments without a pass in 3 days, %d with one\n", no_pass, passes);
  EXPECT_GT(passes, 3);
}

}  // namespace
}  // namespace tarvex
