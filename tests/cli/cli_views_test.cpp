// tarvex-cli look without names and tarvex-cli sky on the bundled station: the next
// event agrees with the pass table, the timeline's boxes sit where the pass table's
// rises and sets are, and the golden timeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "map/map_png.h"
#include "orbit/timeconv.h"
#include "support/cli_process.h"
#include "support/sandbox.h"
#include "views/sky_chart.h"

namespace tarvex {
namespace {

using test::CliRun;
using test::run_cli;

const test::CliOptions kAtData{.dir = TARVEX_SOURCE_DIR "/data"};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The objects of a JSON array of flat objects, as texts.
std::vector<std::string> objects(const std::string& json) {
  std::vector<std::string> out;
  for (std::size_t at = 0; (at = json.find("{\"name\": ", at)) != std::string::npos;) {
    const std::size_t end = json.find('}', at);
    out.push_back(json.substr(at, end - at + 1));
    at = end;
  }
  return out;
}

double number(const std::string& obj, const std::string& key) {
  const std::size_t at = obj.find("\"" + key + "\": ");
  if (at == std::string::npos) return std::nan("");
  return std::strtod(obj.c_str() + at + key.size() + 4, nullptr);
}

std::string text(const std::string& obj, const std::string& key) {
  const std::size_t at = obj.find("\"" + key + "\": \"");
  if (at == std::string::npos) return {};
  const std::size_t from = at + key.size() + 5;
  return obj.substr(from, obj.find('"', from) - from);
}

RGBI read_png(const std::string& path) {
  const std::string bytes = slurp(path);
  RGBI pic;
  std::string why;
  EXPECT_TRUE(decode_png({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, pic, &why))
      << path << ": " << why;
  return pic;
}

// At each of several moments, every chosen satellite's next event is the first pass the
// pass table lists from that moment: the rise of the next pass, or the set of the pass
// in progress, with its maximum; the text table says the same.
TEST(CliViews, LookNextEventAgreesWithThePassTable) {
  for (const char* at : {"2018-01-21 00:00:00", "2018-01-21 03:46:00", "2018-01-21 19:00:00"}) {
    const CliRun look = run_cli({"look", "--at", at, "--json"}, kAtData);
    ASSERT_EQ(look.status, 0) << look.err;
    const std::vector<std::string> rows = objects(look.out);
    ASSERT_EQ(rows.size(), 5u) << look.out;  // the weather satellites with Sel or Vis
    const CliRun table = run_cli({"look", "--at", at}, kAtData);
    ASSERT_EQ(table.status, 0) << table.err;
    const std::int64_t now = [&] {
      std::tm tm{};
      strptime(at, "%Y-%m-%d %H:%M:%S", &tm);
      return static_cast<std::int64_t>(timegm(&tm));
    }();
    int compared = 0;
    for (const std::string& row : rows) {
      const std::string name = text(row, "name");
      const std::string next = text(row, "next_event");
      EXPECT_NE(table.out.find(" " + next + " "), std::string::npos) << name << ": " << next << "\n" << table.out;
      if (name == "SUN" || name == "MOON") {
        // Rises and sets of their own, not in the pass table.
        EXPECT_TRUE(next.rfind("AOS in ", 0) == 0 || next.rfind("LOS in ", 0) == 0) << name << ": " << next;
        continue;
      }
      const CliRun passes = run_cli({"passes", "--from", at, "--days", "4", "--json", "--sat", name}, kAtData);
      ASSERT_EQ(passes.status, 0) << passes.err;
      // The first pass that has not set by the moment.
      std::string first;
      for (const std::string& p : objects(passes.out))
        if (number(p, "los_unix") > static_cast<double>(now)) {
          first = p;
          break;
        }
      ASSERT_FALSE(first.empty()) << name;
      const double aos = number(first, "aos_unix"), los = number(first, "los_unix");
      const std::string event = text(row, "event");
      if (aos <= static_cast<double>(now)) {
        EXPECT_EQ(event, "los") << name << " at " << at;
        EXPECT_EQ(number(row, "event_in_s"), los - static_cast<double>(now)) << name << " at " << at;
      } else {
        EXPECT_EQ(event, "aos") << name << " at " << at;
        EXPECT_EQ(number(row, "event_in_s"), aos - static_cast<double>(now)) << name << " at " << at;
      }
      EXPECT_NEAR(number(row, "max_elev_deg"), number(first, "max_elev_deg"), 1e-9) << name << " at " << at;
      ++compared;
    }
    EXPECT_EQ(compared, 5) << at;
  }
}

// The Doppler in Hz is the ppm on the built-in downlink: the 137 MHz one where a weather
// satellite has it, else its high-rate one; absent for the sun and moon.
TEST(CliViews, LookDopplerOnTheKnownDownlink) {
  const CliRun look = run_cli({"look", "--at", "2018-01-21 03:46:00", "--json"}, kAtData);
  ASSERT_EQ(look.status, 0) << look.err;
  for (const std::string& row : objects(look.out)) {
    const std::string name = text(row, "name");
    const double hz = number(row, "doppler_hz");
    if (name == "NOAA 19") {
      EXPECT_NEAR(hz, number(row, "doppler_ppm") * 137.1, 0.01) << row;
      EXPECT_GT(std::fabs(hz), 100.0) << row;  // at the top of a pass over the station
    } else if (name == "METOP-B") {
      EXPECT_NEAR(hz, number(row, "doppler_ppm") * 1701.3, 0.01) << row;  // no 137 MHz transmitter
    } else if (name == "SUN" || name == "MOON") {
      EXPECT_TRUE(std::isnan(hz)) << row;
    }
    EXPECT_NEAR(number(row, "range_rate_kms") * 3600.0, number(row, "range_rate_kmh"), 1e-6) << row;
  }
}

// To make the golden picture anew, from data/:
//   ../build/bin/tarvex-cli sky --from "2018-01-21 00:00:00" --hours 8 -o ../tests/data/golden/sky_bundled.png
TEST(CliViews, SkyGoldenTimeline) {
  test::Sandbox box;
  const std::string out = box.path("sky.png");
  const CliRun r = run_cli({"sky", "--from", "2018-01-21 00:00:00", "--hours", "8", "-o", out}, kAtData);
  ASSERT_EQ(r.status, 0) << r.err;
  const RGBI got = read_png(out);
  const RGBI want = read_png(TARVEX_TEST_DATA "/golden/sky_bundled.png");
  ASSERT_EQ(want.width, got.width);
  ASSERT_EQ(want.height, got.height);
  EXPECT_TRUE(got.rgbbuf == want.rgbbuf) << "pixels unlike the golden timeline";
}

// Every pass the pass table lists in the 8 hours is one box on its satellite's row,
// from its rise to its set within one pixel; nothing else is shaded.
TEST(CliViews, SkyBoxesAreThePassTablesPasses) {
  const std::vector<std::string> names = {"NOAA 15", "NOAA 18", "NOAA 19", "METEOR-M 2", "METOP-B"};
  const char* at = "2018-01-21 02:20:00";
  test::Sandbox box;
  const std::string out = box.path("sky.png");
  std::vector<std::string> args = {"sky", "--from", at, "-o", out};
  std::vector<std::string> pargs = {"passes", "--from", at, "--days", "1", "--json"};
  std::vector<SkyRowName> rows;
  for (const std::string& n : names) {
    args.insert(args.end(), {"--sat", n});
    pargs.insert(pargs.end(), {"--sat", n});
    rows.push_back({static_cast<SatId>(rows.size() + 1), n});
  }
  const CliRun r = run_cli(args, kAtData);
  ASSERT_EQ(r.status, 0) << r.err;
  const CliRun passes = run_cli(pargs, kAtData);
  ASSERT_EQ(passes.status, 0) << passes.err;
  const RGBI pic = read_png(out);
  const SkyLayout l = sky_layout(rows, unix_to_tm(1516501200), 8, 1.0f);  // 02:20 UTC
  ASSERT_EQ(pic.width, l.width);
  ASSERT_EQ(pic.height, l.height);
  // Columns per second, and the axis's first column, read off the picture's layout.
  const double per_s = static_cast<double>(l.plot_w) / static_cast<double>(l.end_unix - l.start_unix);
  auto column = [&](double unix_s) {
    return l.label_w + std::clamp(static_cast<int>(std::floor((unix_s - static_cast<double>(l.start_unix)) * per_s)), 0,
                                  l.plot_w - 1);
  };
  auto pixel = [&](int x, int y) {
    const std::size_t i = 3 * (static_cast<std::size_t>(y) * pic.width + x);
    return RgbColor{0, pic.rgbbuf[i], pic.rgbbuf[i + 1], pic.rgbbuf[i + 2]};
  };
  auto same = [](const RgbColor& a, const RgbColor& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; };
  const int now_x = sky_x(l, l.now_unix);
  std::vector<int> shaded_runs(names.size(), 0);
  int in_range = 0;
  for (const std::string& p : objects(passes.out)) {
    const double aos = number(p, "aos_unix"), los = number(p, "los_unix");
    if (aos >= static_cast<double>(l.end_unix) || los < static_cast<double>(l.start_unix)) continue;
    ++in_range;
    const std::size_t row = static_cast<std::size_t>(std::find(names.begin(), names.end(), text(p, "name")) - names.begin());
    ASSERT_LT(row, names.size()) << p;
    const int y = l.top_h + static_cast<int>(row) * l.row_h + 2;  // the box's top line, under no text
    const RgbColor shade = sky_shade(static_cast<float>(number(p, "max_elev_deg") * 3.14159265358979 / 180.0));
    const int x0 = column(aos), x1 = column(los);
    for (int x = x0 + 1; x < x1; ++x)
      if (x != now_x) EXPECT_TRUE(same(pixel(x, y), shade)) << p << " column " << x;
    if (x0 > l.label_w + 1) EXPECT_FALSE(same(pixel(x0 - 2, y), shade)) << p << " starts early";
    if (x1 < l.label_w + l.plot_w - 2) EXPECT_FALSE(same(pixel(x1 + 2, y), shade)) << p << " ends late";
  }
  EXPECT_GE(in_range, 10);
  // As many shaded runs on the rows as passes: no box without a pass.
  const RgbColor back = pixel(l.label_w + l.plot_w + 2, l.top_h + 2);
  int runs = 0;
  for (std::size_t row = 0; row < names.size(); ++row) {
    const int y = l.top_h + static_cast<int>(row) * l.row_h + 2;
    bool in = false;
    for (int x = l.label_w; x < l.label_w + l.plot_w; ++x) {
      const RgbColor c = pixel(x, y);
      // Background, hour lines and the moment's line are not boxes.
      const bool boxed = !same(c, back) && !(c.red == c.green && c.green + 8 == c.blue) && x != now_x;
      const bool line = x == now_x;
      if (line) continue;
      if (boxed && !in) ++runs;
      in = boxed;
    }
  }
  EXPECT_EQ(runs, in_range);
}

TEST(CliViews, SkyRefusesBadInput) {
  test::Sandbox box;
  const std::string out = box.path("sky.png");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"sky", "--hours", "0", "-o", out},
           {"sky", "--hours", "49", "-o", out},
           {"sky", "--from", "2018-01-21 00:00:00"},
           {"sky", "--sat", "NO SUCH", "-o", out},
           {"sky", "--sat", "SUN", "-o", out},
       }) {
    const CliRun r = run_cli(args, kAtData);
    EXPECT_EQ(r.status, 2) << args[1] << ": " << r.err;
    EXPECT_FALSE(std::ifstream(out)) << args[1];
  }
}

}  // namespace
}  // namespace tarvex
