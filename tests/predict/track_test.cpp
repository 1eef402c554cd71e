/*
 * Tests track output in two parts. format_track expands percent codes from one fixed sample, and
 * the tests cover each code, precisions, selectors, azimuth wrapping, the output length cap and
 * the clamping of the range. write_track_with is driven with a callback that records each sample
 * time, to check the sampling steps, the refusal of bad spans and the file it writes. at() builds
 * times on one day so that spans come out in exact seconds.
 */
#include "predict/track.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "support/recording_sink.h"
#include "orbit/timeconv.h"

namespace tarvex {
namespace {

// Angles are in radians so the codes that print degrees can be checked: look.elev 0.5 gives
// 28.647891 under %e, and its change from prev_look.elev 0.25 gives 14.323946 under %ed. year 126
// and mon 4 print as 2026 and 05.
TrackSample sample() {
  TrackSample s;
  s.tm.year = 126;
  s.tm.mon = 4;
  s.tm.mday = 3;
  s.tm.hour = 4;
  s.tm.min = 5;
  s.tm.sec = 6;
  s.tm.msec = 500;
  s.subsat.lon = 0.0625f;
  s.subsat.lat = -0.125f;
  s.look.elev = 0.5f;
  s.look.azim = 1.0f;
  s.look.x_angle = 0.375f;
  s.look.y_angle = 0.125f;
  s.look.range_m = 1234567;
  s.look.closing_kms = 123.456 / 3600.0;  // km/h as %V shows it
  s.look.doppler_ppm = -0.25;
  s.look.point_err = 1.5f;
  s.first = false;
  s.prev_look.elev = 0.25f;
  s.prev_look.azim = 0.75f;
  s.prev_look.x_angle = 0.25f;
  s.limited.elev = 0.4375f;
  s.limited.azim = 0.875f;
  s.speed_err = 2.5f;
  s.az_err = 3.25f;
  return s;
}

TEST(FormatTrack, CodeTable) {
  struct Row {
    const char* format;
    const char* expected;
  };
  // %ee and %ae print the limited angles, 0.4375 and 0.875 rad, not the look angles; %v and %f
  // print az_err and speed_err; %F and %E print doppler_ppm and point_err; %D turns 1234567 m into
  // 1234 km.
  const Row rows[] = {
      {"no codes at all", "no codes at all"},
      {"%%", "%"},
      {"100%%e", "100%e"},  // the second '%' belongs to the pair, not to %e
      {"%d-%m-%Y %H:%M:%S", "03-05-2026 04:05:06"},
      {"[%n]", "[NOAA 19]"},
      {"[%.3n]", "[NOA]"},
      {"%T", "2026-05-03 04:05:06"},
      {"%t", "14706"},
      {"%b %h", "3.580986 -7.161973"},
      {"elev= %.2e|", "elev= 28.65|"},
      {"%a", "57.295782"},
      {"%x %y", "68.514082 82.838027"},
      {"%ed|%ad|", "14.323946 |14.323946 |"},  // a selector prints as a blank
      {"%xd|%yd|", "-7.161973 |-7.161973 |"},
      {"%ee %ae", "25.066905  50.133810 "},
      {"%ah|%eh|", "0.000000 |0.000000 |"},
      {"%D", "1234"},
      {"%8D|", "    1234|"},
      {"%.1V %F %E", "123.5 -0.250000 1.500000"},
      {"%v %f", "3.250000 2.500000"},
      {"%xe", "68.514082e"},     // 'e' selects nothing after x
      {"%q %5q %", "%q %5q %"},  // unknown codes stay as written
      {"%2d", "%2d"},            // a precision makes it a value code, and 'd' is none
      {"%1.2.3e", "%1.2.3e"},    // not a printf precision: left alone
      {"%07.2e", "0028.65"},
  };
  for (const Row& r : rows) EXPECT_EQ(format_track(r.format, "NOAA 19", sample()), r.expected) << r.format;
}

TEST(FormatTrack, FirstSampleChangesAreTheValuesAndAzimuthWraps) {
  TrackSample s = sample();
  // With first set, each change code prints the value itself, whatever prev_look holds.
  s.first = true;
  s.prev_look = LookAngles{};
  EXPECT_EQ(format_track("%ed %ad %xd %yd", "X", s), "28.647891  57.295782  68.514082  82.838027 ");
  s = sample();
  // The azimuth change of 5.5 rad wraps by one turn to about -0.783 rad, printed as -44.873197
  // degrees.
  s.look.azim = 6.0f;
  s.prev_look.azim = 0.5f;
  EXPECT_EQ(format_track("%ad", "X", s), "-44.873197 ");
}

TEST(FormatTrack, ResultIsCutAtFormatPlusNamePlus100) {
  // The cap is the format length plus the name length plus 100, minus one: 5 + 2 + 100 - 1 = 106
  // blanks here, and 11 + 2 + 100 - 1 for the nine-digit width below.
  const std::string out = format_track("%300n", "AB", sample());
  EXPECT_EQ(out.size(), 5u + 2u + 100u - 1u);
  EXPECT_EQ(out, std::string(106, ' '));
  const std::string huge = format_track("%999999999e", "AB", sample());
  EXPECT_EQ(huge.size(), 11u + 2u + 100u - 1u);
}

TEST(FormatTrack, RangeOfAnyValueIsAWholeNumber) {
  // The kilometres of "%D" are an int: a range that is no finite number must not reach
  // a conversion out of range.
  TrackSample s = sample();
  const std::pair<double, const char*> rows[] = {
      {std::numeric_limits<double>::quiet_NaN(), "0"}, {1e300, "2147483647"},
      {-std::numeric_limits<double>::infinity(), "-2147483648"}, {1234567, "1234"}};
  // NaN becomes 0, values beyond an int clamp to its limits, and finite metres divide to whole
  // kilometres with the rest dropped: 1234567 m gives 1234.
  for (const auto& [range, text] : rows) {
    s.look.range_m = range;
    EXPECT_EQ(format_track("%D", "X", s), text) << range;
  }
}

// Fields outside their range are passed on to tm_to_unix as they are. Hour -1 at 59:55 lands 5 s
// before the day's start, and hour 24 at 00:01 lands 86401 s after it; the refusal test relies on
// both.
TimeRec at(int hour, int min, int sec) {
  TimeRec t;
  t.year = 126;
  t.mon = 0;
  t.mday = 10;
  t.hour = hour;
  t.min = min;
  t.sec = sec;
  tm_to_unix(t);
  return t;
}

using Recorder = test::RecordingSink;

TEST(WriteTrack, SamplingFollowsRepTime) {
  struct Row {
    float rep_time;
    int kind;
    TimeRec end;
    std::vector<int> offsets_ms;  // sample times from the start, milliseconds
  };
  // Steps below a second keep their milliseconds, while 2.3 s steps by 2000 ms. No row samples its
  // end time. The Sun row steps 6 minutes despite its 0.5 s repetition time, and the two-hour
  // track steps 4 s, giving 1800 samples.
  const Row rows[] = {
      {0.5f, SAT_NORMAL, at(0, 0, 2), {0, 500, 1000, 1500}},
      {1.0f, SAT_NORMAL, at(0, 0, 3), {0, 1000, 2000}},
      {2.3f, SAT_NORMAL, at(0, 0, 5), {0, 2000, 4000}},
      {0.3f, SAT_NORMAL, at(0, 0, 1), {0, 300, 600, 900}},
      {0.5f, SAT_SUN, at(0, 15, 0), {0, 360000, 720000}},
      {1.0f, SAT_NORMAL, at(2, 0, 0), {}},  // 2 hours: 4 s step, checked below
  };
  for (const Row& r : rows) {
    TrackParams p;
    p.rep_time = r.rep_time;
    std::vector<int> seen;
    const TimeRec start = at(0, 0, 0);
    TimeRec s0 = start;
    const std::int64_t t0 = tm_to_unix(s0);
    Recorder rec;
    PassTrack track;
    const int n = write_track_with(nullptr, "SAT", r.kind, start, r.end, p, &track, rec,
                                   [&](const TimeRec& t, GeoPos&, LookAngles& look) {
                                     TimeRec c = t;
                                     // Each sample's offset from the start is its whole seconds
                                     // times 1000 plus the record's msec.
                                     seen.push_back(static_cast<int>((tm_to_unix(c) - t0) * 1000 + t.msec));
                                     look.elev = 0.1f;
                                   });
    if (r.offsets_ms.empty()) {
      ASSERT_EQ(n, 1800);
      EXPECT_EQ(seen[1] - seen[0], 4000);
      EXPECT_EQ(seen.back(), 7196000);
    } else {
      EXPECT_EQ(seen, r.offsets_ms) << r.rep_time;
    }
    // Every sample the writer counts is also kept in the track, and no message box is raised.
    EXPECT_EQ(static_cast<int>(track.points.size()), n);
    EXPECT_TRUE(rec.boxes.empty());
  }
}

// Repetition times that no preference file may hold any more, but a caller might pass:
// each reached a conversion to an integer step that was undefined. A step beyond the
// track takes one sample; one below a second, or none at all, samples every second.
TEST(WriteTrack, WildRepetitionTimesStillSample) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // Huge or infinite steps exceed the 10 s span and give one sample; negative, negative infinite
  // and NaN steps fall back to one per second, ten samples for 10 s.
  const std::pair<float, int> rows[] = {
      {1e30f, 1}, {kInf, 1}, {-1e30f, 10}, {-kInf, 10}, {std::numeric_limits<float>::quiet_NaN(), 10}};
  for (const auto& [rep_time, samples] : rows) {
    TrackParams p;
    p.rep_time = rep_time;
    Recorder rec;
    EXPECT_EQ(write_track_with(nullptr, "SAT", SAT_NORMAL, at(0, 0, 0), at(0, 0, 10), p, nullptr, rec,
                               [](const TimeRec&, GeoPos&, LookAngles&) {}),
              samples)
        << rep_time;
  }
}

TEST(WriteTrack, RefusesEmptyNegativeAndOverADay) {
  struct Row {
    TimeRec end;
    const char* message;  // nullptr: refused silently
  };
  const Row rows[] = {
      {at(0, 0, 0), nullptr},
      {at(-1, 59, 55), " nrsec= -5\n"},
      {at(24, 0, 1), " nrsec= 86401\n"},
  };
  for (const Row& r : rows) {
    Recorder rec;
    int calls = 0;
    EXPECT_EQ(write_track_with(nullptr, "SAT", SAT_NORMAL, at(0, 0, 0), r.end, TrackParams{}, nullptr,
                               rec, [&](const TimeRec&, GeoPos&, LookAngles&) { ++calls; }),
              -1);
    EXPECT_EQ(calls, 0);
    if (r.message) {
      ASSERT_EQ(rec.boxes.size(), 1u);
      EXPECT_EQ(rec.boxes[0].first, "???");
      EXPECT_EQ(rec.boxes[0].second, r.message);
    } else {
      EXPECT_TRUE(rec.boxes.empty());
    }
  }
  // A full day is still written.
  Recorder rec;
  // Exactly 86400 s is accepted and, like the two-hour track, yields 1800 samples.
  EXPECT_EQ(write_track_with(nullptr, "SAT", SAT_NORMAL, at(0, 0, 0), at(24, 0, 0), TrackParams{}, nullptr,
                             rec, [](const TimeRec&, GeoPos&, LookAngles&) {}),
            1800);
}

TEST(WriteTrack, FileStartsWithTheFormatAndConstantFormatRepeats) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  TrackParams p;
  p.format = "fixed text 100%%";
  Recorder rec;
  write_track_with(f, "SAT", SAT_NORMAL, at(0, 0, 0), at(0, 0, 3), p, nullptr, rec,
                   [](const TimeRec&, GeoPos&, LookAngles&) {});
  std::rewind(f);
  char buf[256];
  std::string text;
  while (std::fgets(buf, sizeof buf, f)) text += buf;
  std::fclose(f);
  // The format is written first as given, with %% intact, then once per sample with the pair
  // reduced to one %: three lines for a 3 s span.
  EXPECT_EQ(text, "fixed text 100%%\nfixed text 100%\nfixed text 100%\nfixed text 100%\n");
}

}  // namespace
}  // namespace tarvex
