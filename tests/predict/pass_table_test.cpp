/*
 * Checks how predicted passes become table rows and a printed table. A helper builds passes whose
 * times follow from a rise time and a length. The first test checks day separators, pass
 * numbering, name truncation, the frequency column and the printed file with a one-hour offset.
 * The second checks that control characters in a name are escaped.
 */
#include "predict/pass_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "orbit/timeconv.h"

namespace tarvex {
namespace {

// The maximum falls at the rise plus half the length, rounded down by integer division: the 65 s
// pass below peaks 32 s after its rise, printed as 00:20:32, and sets at 00:21:05. Degrees are
// turned into radians for max_elev.
PassInfo pass(Satellite& sat, std::int64_t aos, int length, float max_deg, bool east, bool south) {
  PassInfo p;
  p.sat = sat.id;
  p.aos_time = aos;
  p.aos_tm = unix_to_tm(aos);
  p.max_time = aos + length / 2;
  p.max_tm = unix_to_tm(p.max_time);
  p.los_time = aos + length;
  p.los_tm = unix_to_tm(p.los_time);
  p.max_elev = max_deg * 3.14159262f / 180;
  p.east = east;
  p.southbound = south;
  return p;
}

constexpr std::int64_t kDay = 1778025600;  // 2026-05-06 00:00:00 UTC

TEST(PassTable, RowsSeparateLocalDaysAndCountPassesOnly) {
  SatList sats;
  Satellite& a = sat_append(sats);
  Satellite& b = sat_append(sats);
  a.set_name("A NAME LONGER THAN TWENTY-FOUR");
  a.freq_low = 137.1f;
  b.set_name("B");
  b.freq_high = 1698.0f;
  PassList l;
  l.push_back(pass(a, kDay + 22 * 3600 + 1800, 600, 12.34f, true, true));   // 23:30 local
  l.push_back(pass(b, kDay + 23 * 3600 + 600, 660, 45.0f, false, false));  // 00:10 next day local
  l.push_back(pass(a, kDay + 23 * 3600 + 1200, 65, 3.0f, false, true));
  // With the 1.0 h offset the first rise shows on 06-05 and the other two, at 23:10 and 23:20 UTC,
  // on 07-05. That gives five rows: a separator before each local day plus three passes. The last
  // column numbers passes only, so separators carry 0 and passes 1 to 3.
  const auto rows = prediction_rows(l, sats, 1.0f, false);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0][0], kPassSeparator);
  EXPECT_EQ(rows[0][8], "0");
  // Row names are cut to 24 characters, the elevation shows one decimal, east gives E, southbound
  // gives N->S, and freq_low prints with three decimals.
  const PassRow first = {"A NAME LONGER THAN TWENT", "06-05    23:30:00", "06-05    23:40:00",
                         "06-05    23:35:00", "12.3", "E", "N->S", "137.100", "1"};
  EXPECT_EQ(rows[1], first);
  EXPECT_EQ(rows[2][0], kPassSeparator);
  EXPECT_EQ(rows[3][1], "07-05    00:10:00");
  EXPECT_EQ(rows[3][4], "45.0");
  EXPECT_EQ(rows[3][5], "W");
  EXPECT_EQ(rows[3][6], "S->N");
  EXPECT_EQ(rows[3][7], "0.000");
  EXPECT_EQ(rows[3][8], "2");
  EXPECT_EQ(rows[4][8], "3");
  // The last argument switches the column to freq_high, printed with one decimal; b has no
  // freq_low, so without the switch it shows 0.000.
  EXPECT_EQ(prediction_rows(l, sats, 1.0f, true)[3][7], "1698.0");

  std::FILE* f = std::tmpfile();
  write_pass_table(f, l, sats, 1.0f);
  std::rewind(f);
  std::string text;
  char buf[256];
  while (std::fgets(buf, sizeof buf, f)) text += buf;
  std::fclose(f);
  // The printed table keeps the full name, so nothing separates it from the date, and the header
  // states the offset.
  EXPECT_EQ(text,
            "Satellite      Date      Uptime    Downtime  Max.      @elev.  (local, UTC+1.00)\n"
            "A NAME LONGER THAN TWENTY-FOUR06-05     23:30:00  23:40:00  23:35:00  12.3\n"
            "B              07-05     00:10:00  00:21:00  00:15:30  45.0\n"
            "A NAME LONGER THAN TWENTY-FOUR07-05     00:20:00  00:21:05  00:20:32   3.0\n");
}

// A name set around the readers (which clean names) still cannot split a table line.
TEST(PassTable, ControlCharactersInNamesStayInTheirLine) {
  SatList sats;
  Satellite& a = sat_append(sats);
  a.name = "x\nExt_progs y\r\x1b";
  PassList l;
  l.push_back(pass(a, kDay + 3600, 600, 12.34f, true, true));
  std::FILE* f = std::tmpfile();
  write_pass_table(f, l, sats, 0.0f);
  std::rewind(f);
  std::string text;
  char buf[256];
  while (std::fgets(buf, sizeof buf, f)) text += buf;
  std::fclose(f);
  // Written as \xNN text, the newline and carriage return stay inside the name, so only the header
  // and the single pass row end in a newline.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  EXPECT_NE(text.find("x\\x0aExt_progs y\\x0d\\x1b06-05"), std::string::npos) << text;
  const auto rows = prediction_rows(l, sats, 0.0f, false);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0], "x\\x0aExt_progs y\\x0d\\x1b");
}

}  // namespace
}  // namespace tarvex
