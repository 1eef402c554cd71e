// tarvex-cli download as a station's cron job runs it: against the loopback element
// server, in a station directory of its own, with one line per file and an exit
// status that says whether every file was replaced.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <regex>
#include <string>

#include "support/cli_process.h"
#include "support/element_server.h"
#include "support/sandbox.h"

namespace tarvex {
namespace {

using test::CliRun;
using test::Sandbox;

// Runs the command line `args` in `dir`, in UTC and the C locale; `env` goes on top
// ("PATH=/x").
CliRun run_cli(const std::string& dir, const std::string& args, const std::string& env = "") {
  test::CliOptions opt{.dir = dir, .env = {"TZ=UTC", "LC_ALL=C"}};
  if (!env.empty()) opt.env.push_back(env);
  return test::run_cli_line(args, opt);
}

// A set whose epoch is the start of today (UTC), so that its age is 0 days.
std::string fresh_set(const std::string& name, const char* number) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char epoch[16];
  std::snprintf(epoch, sizeof epoch, "%02d%03d.00000000", utc.tm_year % 100, utc.tm_yday + 1);
  return name + "\n1 " + number + "U 09005A   " + epoch + "  .00000100  00000-0  80000-4 0  9990\n2 " + number +
         "  99.1000 100.0000 0014000 100.0000 260.0000 14.12500000 10000\n";
}

class CliDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::ifstream(TARVEX_BIN_DIR "/tarvex-cli")) GTEST_SKIP() << "tarvex-cli not built";
    box_.write("tarvex.ini", "Norad_file      weather.txt\nuse_Norad_file  y\n"
                             "Norad_file1     weather.txt\nuse_Norad_file1 y\n"
                             "Norad_file2     geo.txt\nuse_Norad_file2 y\n"
                             "Element_service \"" + server_.address() + "\"\n"
                             "Satellite       \"NOAA 19\"  1 1\nSatellite       METOP-B  0 1\n");
    box_.write("weather.txt", Sandbox::read(TARVEX_SOURCE_DIR "/data/weather.txt"));
    server_.serve("weather", "TLE", fresh_);
  }

  test::ElementServer server_;
  Sandbox box_;
  const std::string fresh_ = fresh_set("NOAA 19", "33591") + fresh_set("METOP-B", "38771");
};

TEST_F(CliDownload, ReplacesTheFileAndInfoShowsTheNewAges) {
  const std::regex noaa_age(R"(\nNOAA 19 +sat +1 +1 +(\d+) days\n)");
  std::smatch m;
  const CliRun before = run_cli(box_.dir(), "info");
  ASSERT_TRUE(std::regex_search(before.out, m, noaa_age)) << before.out;
  EXPECT_GT(std::stoi(m[1]), 2000);  // the bundled elements are from 2018

  // Two sets in place of the 54 of the bundled file: kept aside until the user takes them.
  const std::string bundled = Sandbox::read(box_.path("weather.txt"));
  CliRun r = run_cli(box_.dir(), "download weather.txt");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "Download of weather.txt holds far fewer sets; old file kept\n");
  EXPECT_NE(r.err.find("the reply holds 2 element set(s), the file 54; the file is kept and the reply saved as"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Sandbox::read(box_.path("weather.txt")), bundled);
  EXPECT_EQ(Sandbox::read(box_.path("weather.txt.new")), fresh_);
  r = run_cli(box_.dir(), "download --accept-shrink weather.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Download weather.txt OK\n");
  EXPECT_EQ(Sandbox::read(box_.path("weather.txt")), fresh_);

  const CliRun after = run_cli(box_.dir(), "info");
  ASSERT_TRUE(std::regex_search(after.out, m, noaa_age)) << after.out;
  EXPECT_EQ(m[1], "0");
  EXPECT_NE(after.out.find("\nMETOP-B                  sat    0   1   0 days\n"), std::string::npos) << after.out;
}

TEST_F(CliDownload, OneLinePerFileAndSuccessOnlyWhenEveryFileWasReplaced) {
  box_.write("weather.txt", fresh_);
  CliRun r = run_cli(box_.dir(), "download --slot 2 --slot=0 missing.txt");
  EXPECT_EQ(r.status, 1);
  // geo.txt is not served: the error status fails the downloader, whatever the page says.
  EXPECT_EQ(r.out, "Download of geo.txt failed\nDownload weather.txt OK\nDownload of missing.txt failed\n");
  EXPECT_NE(r.err.find("curl ended with status 22"), std::string::npos) << r.err;
  // A page with a success status is refused and its start shown on standard error,
  // escaped.
  r = run_cli(box_.dir(), "download notice.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Download of notice.txt empty!\n");
  EXPECT_NE(r.err.find("Error: <html>"), std::string::npos) << r.err;

  // Without names: every slot in use, a name shared by two slots once.
  server_.serve("geo", "TLE", fresh_);
  r = run_cli(box_.dir(), "download");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Download weather.txt OK\nDownload geo.txt OK\n");

  // No downloader on the path.
  box_.write("weather.txt", "old\n");
  r = run_cli(box_.dir(), "download weather.txt", "PATH=" + box_.mkdir("no-tools"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "ERROR: Download problem; see preferences, tab 'Files'.\n");
  EXPECT_EQ(Sandbox::read(box_.path("weather.txt")), "old\n");

  for (const char* bad : {"--slot 4", "--slot", "--now", "''"}) {
    r = run_cli(box_.dir(), std::string("download ") + bad);
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_EQ(r.out, "") << bad;
  }
  const CliRun help = run_cli(box_.dir(), "download -h");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--accept-shrink"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("a name with a directory part"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace tarvex
