// The frequency file, the Doppler arithmetic and the dial rule.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <sys/stat.h>

#include "radio/frequencies.h"
#include "radio/radio_tuner.h"
#include "radio/tuning.h"
#include "support/sandbox.h"

namespace tarvex {
namespace {

TEST(FrequencyFile, TakesGoodLinesAndNamesEachBadOne) {
  const char* text =
      "# comment\n"
      "NOAA 19   137100000 0 FM 0 n\n"                     // 2
      "\n"
      "AO-7 B    145975000 432125000 USB -350 y\n"          // 4
      "BAD DOWN  13x7e6 0 FM 0 n\n"                         // 5
      "BAD MODE  137100000 0 fm 0 n\n"                      // 6
      "BAD INV   137100000 0 FM 0 maybe\n"                  // 7
      "137100000 0 FM 0 n\n"                                // 8: no name
      "BAD OFFS  137100000 0 FM 5000000 n\n"                // 9
      "BAD UP    137100000 -1 FM 0 n\n"                     // 10
      "NOAA 19   137100500 0 - 20 N\n";                     // 11: last wins
  FrequencyTable t;
  std::vector<std::string> problems;
  parse_frequencies(text, t, problems);
  ASSERT_EQ(t.rows.size(), 2u);
  const SatFrequency* noaa = t.find("NOAA 19");
  ASSERT_NE(noaa, nullptr);
  EXPECT_EQ(noaa->down_hz, 137100500);
  EXPECT_EQ(noaa->mode, "");
  EXPECT_EQ(noaa->offset_hz, 20);
  const SatFrequency* ao7 = t.find("AO-7 B");
  ASSERT_NE(ao7, nullptr);
  EXPECT_EQ(ao7->up_hz, 432125000);
  EXPECT_EQ(ao7->mode, "USB");
  EXPECT_EQ(ao7->offset_hz, -350);
  EXPECT_TRUE(ao7->inverting);
  ASSERT_EQ(problems.size(), 6u);
  const char* lines[] = {"line 5:", "line 6:", "line 7:", "line 8:", "line 9:", "line 10:"};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(problems[i].rfind(lines[i], 0), 0u) << problems[i];

  // What is written reads back the same.
  FrequencyTable again;
  problems.clear();
  parse_frequencies(format_frequencies(t), again, problems);
  EXPECT_TRUE(problems.empty());
  ASSERT_EQ(again.rows.size(), 2u);
  EXPECT_EQ(again.find("AO-7 B")->offset_hz, -350);
  EXPECT_EQ(again.find("NOAA 19")->down_hz, 137100500);
}

TEST(FrequencyFile, OverlongLineIsSkippedNotCut) {
  FrequencyTable t;
  std::vector<std::string> problems;
  parse_frequencies(std::string(300, 'A') + " 137100000 0 FM 0 n\nOK 1 0 - 0 n\n", t, problems);
  ASSERT_EQ(t.rows.size(), 1u);
  EXPECT_EQ(t.rows[0].name, "OK");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rfind("line 1:", 0), 0u);
}

TEST(FrequencyFile, MissingFileIsMadeFromTheBuiltInTable) {
  test::Sandbox box;
  SatList sats;
  Satellite& noaa = sats.emplace_back();
  noaa.name = "NOAA 19";
  noaa.freq_low = 137.1f;
  noaa.freq_high = 1698.0f;
  Satellite& metop = sats.emplace_back();
  metop.name = "METOP-B";
  metop.freq_high = 1701.3f;
  sats.emplace_back().name = "ISS (ZARYA)";

  const std::string path = frequency_file_path(box.path("tarvex.ini"));
  EXPECT_EQ(path, box.path("frequencies.txt"));
  FrequencyTable t;
  std::vector<std::string> problems;
  ASSERT_EQ(load_frequencies(path, sats, t, problems), 0);
  EXPECT_TRUE(problems.empty());
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.find("NOAA 19")->down_hz, 137100000);
  EXPECT_EQ(t.find("NOAA 19")->mode, "FM");
  EXPECT_EQ(t.find("METOP-B")->down_hz, 1701300000);

  // Created on disk, and read from there the next time (the user's edit wins).
  box.write("frequencies.txt", "NOAA 19 137101000 0 FM 0 n\nbroken\n");
  ASSERT_EQ(load_frequencies(path, sats, t, problems), 0);
  ASSERT_EQ(t.rows.size(), 1u);
  EXPECT_EQ(nominal_downlink_hz(sats.front(), &t), 137101000);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("line 2:"), std::string::npos);
  // Not in the file: the built-in table; in neither: 0.
  EXPECT_EQ(nominal_downlink_hz(*std::next(sats.begin()), &t), 1701300000);
  EXPECT_EQ(nominal_downlink_hz(sats.back(), &t), 0);

  // A directory in its place is refused, not read.
  box.mkdir("dir/frequencies.txt");
  problems.clear();
  EXPECT_NE(load_frequencies(box.path("dir/frequencies.txt"), sats, t, problems), 0);
  EXPECT_EQ(problems.size(), 1u);
}

// The expected frequencies worked out by hand (exact fractions, rounded to the Hz):
// 137.1 MHz approaching at 6 km/s is heard 2743.90 Hz higher.
TEST(DopplerTuning, DownlinkUplinkInvertingAndOffset) {
  struct Case {
    double down, up, offset;
    bool inverting;
    double closing_kms;
    double want_down, want_up;
  } cases[] = {
      {137100000, 0, 0, false, 0, 137100000, 0},
      // Approaching at 6 km/s: heard higher.
      {137100000, 0, 0, false, 6, 137102744, 0},
      // Receding, with a calibration offset added after the shift.
      {137100000, 0, 250, false, -6, 137097506, 0},  // 137097256.10 + 250
      // Uplink sent so that the satellite receives it: divided, not multiplied.
      {145900000, 435100000, 0, false, -5, 145897567, 435107257},  // 145897566.65, 435107256.81
      // The offset moves the uplink the same way, or the other way when inverting.
      {145900000, 435100000, 1000, false, 0, 145901000, 435101000},
      {145900000, 435100000, 1000, true, 0, 145901000, 435099000},
  };
  for (const Case& k : cases) {
    SatFrequency f;
    f.down_hz = k.down;
    f.up_hz = k.up;
    f.offset_hz = k.offset;
    f.inverting = k.inverting;
    const DopplerTuning t = doppler_tuning(f, k.closing_kms);
    EXPECT_EQ(t.down_hz, k.want_down) << k.down << " " << k.closing_kms;
    EXPECT_EQ(t.up_hz, k.want_up) << k.up << " " << k.closing_kms;
  }
}

TEST(DopplerTuning, StepAndTheDial) {
  EXPECT_TRUE(tuning_due(std::nullopt, 100, 10));
  EXPECT_FALSE(tuning_due(100.0, 109, 10));
  EXPECT_TRUE(tuning_due(100.0, 110, 10));
  EXPECT_TRUE(tuning_due(100.0, 90, 10));

  struct Case {
    std::optional<double> last_set, read;
    std::optional<double> turn;
  } cases[] = {
      {std::nullopt, 500.0, std::nullopt},  // nothing set yet: nothing to compare
      {1000.0, std::nullopt, std::nullopt}, // nothing read
      {1000.0, 1000.0, std::nullopt},       // the rig sits where it was set
      {1000.0, 1010.0, std::nullopt},       // within a step
      {1000.0, 1011.0, 11.0},
      {1000.0, 400.0, -600.0},
  };
  for (const Case& k : cases) EXPECT_EQ(dial_turn(k.last_set, k.read, 10), k.turn);
  // The rule compares with the value last set: the read-back of that setting, however
  // far the newly computed frequency has moved since, is no turn.
  const double last_set = 137103000, new_computed = 137102900;
  EXPECT_FALSE(dial_turn(last_set, last_set, 10));
  EXPECT_TRUE(tuning_due(last_set, new_computed, 10));
}

TEST(RigSpec, ParsesHostAndPortAndRefusesTheRest) {
  RadioParams p;
  EXPECT_TRUE(parse_rig_spec("rigctld:10.0.0.2:4600", p));
  EXPECT_EQ(p.host, "10.0.0.2");
  EXPECT_EQ(p.port, 4600);
  EXPECT_TRUE(parse_rig_spec("rigctld:radio.local", p));
  EXPECT_EQ(p.host, "radio.local");
  EXPECT_EQ(p.port, 4532);
  EXPECT_TRUE(parse_rig_spec("rigctld:", p));
  EXPECT_EQ(p.host, "127.0.0.1");
  for (const char* bad : {"rotctld:x:1", "rigctld:h:0", "rigctld:h:70000", "rigctld:h:x", "rigctld:a b:1",
                          "rigctld:$(reboot):1"}) {
    RadioParams q;
    EXPECT_FALSE(parse_rig_spec(bad, q)) << bad;
    EXPECT_EQ(q.host, "127.0.0.1");
  }
}

}  // namespace
}  // namespace tarvex
