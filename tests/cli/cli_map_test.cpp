// tarvex-cli map on the bundled station: the golden frame, the night side, the scroll
// rule, the status-page loop and the usage errors.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "map/map_png.h"
#include "map/map_view.h"
#include "support/cli_process.h"
#include "support/sandbox.h"

namespace tarvex {
namespace {

using test::CliRun;
using test::run_cli;

// The program runs from this directory (kAtData), so it finds the bundled tarvex.ini and its
// element files.
const std::string kData = TARVEX_SOURCE_DIR "/data";

// The frame of the README: the bundled station at the top of a NOAA 19 pass over the
// observer, with the sun, the moon and every bundled weather satellite shown. To make
// the golden picture anew, from data/:
//   ../build/bin/tarvex-cli map --at "2018-01-21 03:46:00" --sat "NOAA 19" --sat "NOAA 15" \
//     --sat "NOAA 18" --sat "METEOR-M 2" --sat METOP-B --sat SUN --sat MOON \
//     -o ../tests/data/golden/map_noaa19_pass.png
const std::vector<std::string> kReadmeFrame = {
    "map",   "--at",  "2018-01-21 03:46:00", "--sat", "NOAA 19", "--sat", "NOAA 15", "--sat", "NOAA 18",
    "--sat", "METEOR-M 2", "--sat", "METOP-B", "--sat", "SUN",   "--sat", "MOON"};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// tarvex-cli run from the bundled data.
const test::CliOptions kAtData{.dir = kData};

// A decode failure is recorded with its reason but does not stop the test; the callers' size
// asserts then end it.
RGBI read_png(const std::string& path) {
  const std::string bytes = slurp(path);
  RGBI pic;
  std::string why;
  EXPECT_TRUE(decode_png({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, pic, &why))
      << path << ": " << why;
  return pic;
}

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& more) {
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

class CliMap : public ::testing::Test {
 protected:
  // A missing binary is a failure here, not a skip.
  void SetUp() override { ASSERT_TRUE(std::ifstream(test::kCliProgram)) << "tarvex-cli is not built"; }
  test::Sandbox box_;
};

TEST_F(CliMap, GoldenFrameOfTheBundledStation) {
  const std::string out = box_.path("frame.png");
  const CliRun r = run_cli(with(kReadmeFrame, {"-o", out}), kAtData);
  ASSERT_EQ(r.status, 0) << r.err;
  const RGBI got = read_png(out);
  const RGBI want = read_png(TARVEX_TEST_DATA "/golden/map_noaa19_pass.png");
  // 720 by 360 is the frame size when no view option is given.
  ASSERT_EQ(got.width, 720);
  ASSERT_EQ(got.height, 360);
  ASSERT_EQ(want.width, got.width);
  ASSERT_EQ(want.height, got.height);
  int differ = 0;
  // Three bytes per pixel; a pixel counts once if any of its channels differs.
  for (std::size_t i = 0; i < got.rgbbuf.size(); i += 3)
    differ += got.rgbbuf[i] != want.rgbbuf[i] || got.rgbbuf[i + 1] != want.rgbbuf[i + 1] ||
              got.rgbbuf[i + 2] != want.rgbbuf[i + 2];
  EXPECT_EQ(differ, 0) << "pixels unlike the golden frame";
}

// Shares of the pixels in a block around (lon, lat) that are unchanged and that are
// darkened by the bundled "Shadow_fact" 0.8, between a frame without and with the
// night side.
std::pair<double, double> block_shares(const RGBI& lit, const RGBI& shaded, double lon, double lat) {
  // A default view matches the default 720 by 360 frame, so map_x and map_y give the pixel of
  // (lon, lat) in both pictures; the block is 20 by 20 around it.
  MapView v;
  const int cx = map_x(v, lon), cy = map_y(v, lat);
  int same = 0, dark = 0, n = 0;
  for (int y = cy - 10; y < cy + 10; ++y)
    for (int x = cx - 10; x < cx + 10; ++x) {
      bool all_same = true, all_dark = true;
      for (int k = 0; k < 3; ++k) {
        const std::size_t i = 3 * (static_cast<std::size_t>(y) * lit.width + x) + k;
        all_same &= lit.rgbbuf[i] == shaded.rgbbuf[i];
        // The cast truncates as the shading must: a channel of 101 becomes 80 (80.8), 200 becomes
        // 160.
        all_dark &= shaded.rgbbuf[i] == static_cast<std::uint8_t>(lit.rgbbuf[i] * 0.8f);
      }
      same += all_same;
      // A pixel that is unchanged also passes the darkening test when it is black (0 * 0.8 = 0),
      // so it is counted as unchanged only.
      dark += all_dark && !all_same;
      ++n;
    }
  return {static_cast<double>(same) / n, static_cast<double>(dark) / n};
}

// At noon UTC the sun stands near longitude 0: blocks near 0 must be lit, blocks near ±180 mostly
// dark.
TEST_F(CliMap, DaySideAroundZeroAndNightSideAround180AtNoon) {
  const std::string shaded_path = box_.path("noon.png"), lit_path = box_.path("lit.png");
  const CliRun r = run_cli({"map", "--at", "2018-01-22 12:00:00", "-o", shaded_path}, kAtData);
  ASSERT_EQ(r.status, 0) << r.err;
  // The same station with the night side switched off.
  std::string ini = slurp(kData + "/tarvex.ini");
  const std::size_t at = ini.find("Sunshadow           : y");
  ASSERT_NE(at, std::string::npos);
  // The replacement has the same length as the setting found, so only its final y becomes n and
  // the rest of the file is unchanged.
  ini.replace(at, 23, "Sunshadow           : n");
  const std::string ini_path = box_.write("tarvex.ini", ini);
  // --ini selects the edited copy while the program still runs in the data directory, so
  // everything else about the station stays the same.
  ASSERT_EQ(run_cli({"--ini", ini_path, "map", "--at", "2018-01-22 12:00:00", "-o", lit_path}, kAtData).status, 0);
  const RGBI shaded = read_png(shaded_path), lit = read_png(lit_path);
  ASSERT_EQ(shaded.width, 720);
  ASSERT_EQ(shaded.height, 360);
  for (double lon : {-20.0, 0.0, 20.0}) {
    const auto [same, dark] = block_shares(lit, shaded, lon, 5);
    // A share of exactly 1.0: not one pixel of the day-side block may change.
    EXPECT_EQ(same, 1.0) << "day at longitude " << lon;
  }
  for (double lon : {-170.0, 170.0}) {
    const auto [same, dark] = block_shares(lit, shaded, lon, -5);
    EXPECT_GT(dark, 0.8) << "night at longitude " << lon;
  }
}

TEST_F(CliMap, ViewOptionsFollowTheScrollRule) {
  const std::string a = box_.path("a.png"), b = box_.path("b.png");
  ASSERT_EQ(run_cli({"map", "--at", "2018-01-22 12:00:00", "--ppl", "1", "--zoom", "2", "--origin", "300,300", "-o", a},
                    kAtData)
                .status,
            0);
  ASSERT_EQ(run_cli({"map", "--at", "2018-01-22 12:00:00", "--ppl", "1", "--zoom", "2", "--origin", "181,91", "-o", b},
                    kAtData)
                .status,
            0);
  const RGBI pa = read_png(a);
  // --ppl 1 gives a 360 by 180 picture, half the default frame.
  EXPECT_EQ(pa.width, 360);
  EXPECT_EQ(pa.height, 180);
  // Both origins lie past the scroll range; each is held at its end, so the two pictures are
  // identical.
  EXPECT_TRUE(pa.rgbbuf == read_png(b).rgbbuf) << "origins beyond the scroll range are held at its end";
}

TEST_F(CliMap, EveryKeepsThePictureCurrentUntilInterrupted) {
  const std::string out = box_.path("status.png");
  test::CliProcess run({"map", "--ppl", "0.5", "--every", "1", "-o", out}, kAtData);
  ASSERT_TRUE(run.started());
  auto inode = [&]() -> ino_t {
    struct stat s;
    return ::stat(out.c_str(), &s) == 0 ? s.st_ino : 0;
  };
  ino_t first = 0, later = 0;
  // Up to 200 polls of 50 ms (10 s) for the first file to appear; an inode of 0 means no file yet.
  for (int i = 0; i < 200 && (first = inode()) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_NE(first, 0u) << run.err();
  // Up to 5 s for a different inode: the file must be replaced by a new one, not rewritten in
  // place.
  for (int i = 0; i < 100 && ((later = inode()) == first); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_NE(later, first) << "the file is replaced by a new one, not rewritten in place";
  // --ppl 0.5 gives a width of 180.
  EXPECT_EQ(read_png(out).width, 180);
  run.signal(SIGINT);
  // An interrupt ends the loop with status 0.
  EXPECT_EQ(run.wait(), 0) << run.err();
}

TEST_F(CliMap, UsageErrors) {
  const std::string out = box_.path("x.png");
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"map"}, "missing -o FILE.png"},
      {{"map", "--at", "2018-01-22 12:00:00", "--every", "5", "-o", out}, "does not go with --at"},
      {{"map", "--origin", "90", "-o", out}, "bad value '90' for --origin"},
      {{"map", "--ppl", "7", "-o", out}, "bad value '7' for --ppl"},
      {{"map", "--sat", "NO SUCH", "-o", out}, "no satellite named 'NO SUCH'"},
  };
  for (const auto& c : cases) {
    const CliRun r = run_cli(c.args, kAtData);
    // Each usage error exits with 2, gives its reason on standard error and writes no file.
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::ifstream(out)) << "nothing written";
  const CliRun r = run_cli({"map", "--at", "2018-01-22 12:00:00", "-o", box_.path("no/dir/x.png")}, kAtData);
  // An output path that cannot be written is a run failure (1), not a usage error (2).
  EXPECT_EQ(r.status, 1) << r.err;
}

}  // namespace
}  // namespace tarvex
