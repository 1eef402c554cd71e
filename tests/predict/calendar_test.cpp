/*
 * Tests the PostScript pass calendar and its file name. `pass` builds a PassInfo from two UTC
 * records, a peak elevation in degrees, and an end latitude below or above the start latitude, so
 * the latitude falls or rises over the pass. `write` runs write_calendar into a temporary file for
 * a fixed observer at 5°E, 52°N. It returns the chart text and the console diagnostics apart, and
 * the tests search both for exact PostScript fragments, often with `count`.
 */
#include "predict/calendar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "orbit/timeconv.h"
#include "support/recording_sink.h"
#include "support/utc.h"

namespace tarvex {
namespace {

using testing::utc;

// Converts the peak to radians for max_elev. A 45.4-degree pass shows as the label "  45" in the
// first test.
PassInfo pass(Satellite& sat, TimeRec aos, TimeRec los, float max_deg, bool south) {
  PassInfo p;
  p.sat = sat.id;
  p.aos_tm = aos;
  p.aos_time = tm_to_unix(aos);
  p.los_tm = los;
  p.los_time = tm_to_unix(los);
  p.max_elev = max_deg * 3.14159262f / 180;
  p.aos_pos.lat = 0.5f;
  // With the start latitude at 0.5, an end latitude of 0.1 makes the latitude fall over the pass.
  // In the expected text such a pass gets a filled bar.
  p.los_pos.lat = south ? 0.1f : 0.9f;
  return p;
}

struct Written {
  std::string text;
  std::string diag;
};

// The observer set here is what the page footer prints as "[5 , 52]". The offset defaults to 0, so
// the chart is in UTC unless a test passes one.
Written write(const PassList& passes, const Satellite& sat, TimeRec start, float offset = 0) {
  CalendarParams params;
  params.sat = sat.id;
  params.sat_name = sat.name;
  params.start = start;
  params.utc_offset = offset;
  params.observer.lon = 5 * 3.14159262f / 180;
  params.observer.lat = 52 * 3.14159262f / 180;
  Written w;
  test::RecordingSink ui;
  std::FILE* f = std::tmpfile();
  write_calendar(f, passes, params, ui);
  w.diag = ui.console_text;
  // The file must be rewound before reading, or fgets starts at the end and returns nothing.
  std::rewind(f);
  char buf[256];
  while (std::fgets(buf, sizeof buf, f)) w.text += buf;
  std::fclose(f);
  return w;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  // Each search resumes one character past the last hit, so overlapping occurrences are counted
  // too.
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(Calendar, HourRangeAndBars) {
  Satellite a, b;
  a.set_name("NOAA 19");
  b.set_name("OTHER");
  PassList l;
  l.push_back(pass(a, utc(2026, 5, 3, 3, 10), utc(2026, 5, 3, 3, 25), 45.4f, true));
  l.push_back(pass(b, utc(2026, 5, 3, 5, 40), utc(2026, 5, 3, 5, 50), 12, false));  // widens only
  const Written w = write(l, a, utc(2026, 5, 1, 0, 0));
  // Both satellites' passes set the range, 03:10 for the first and 05:50 for the second, though
  // only the charted satellite gets a bar.
  EXPECT_EQ(w.diag, "hour min=3, max=6\n");
  // x(03:10) = (10*500)/180 + 50 = 77; x(03:25) = (25*500)/180 + 50 = 119; day 3 at
  // 240 + (28*200)/31 = 420.
  EXPECT_NE(w.text.find("  0.00 0.00 0.00 setrgbcolor\n  77 421 moveto\n  42 0 rlineto\n  0 3 rlineto\n"
                        "  -42 0 rlineto\n  0 -3 rlineto\n  fill\n  stroke\n  0 setgray\n  119 420 moveto\n"
                        "  (  45) show\n"),
            std::string::npos)
      << w.text;
  EXPECT_EQ(count(w.text, "rlineto"), 4);  // the other satellite has no bar
  EXPECT_NE(w.text.find("  (NOAA 19   May  2026) show\n"), std::string::npos);
  // rfind from position 0 only matches at the start, so this checks the text opens with the font
  // line.
  EXPECT_EQ(w.text.rfind("/Times-Roman findfont\n", 0), 0u);  // no header line
}

TEST(Calendar, LosAfterMidnightWidensToMidnightAndHasNoWidth) {
  Satellite a;
  a.set_name("SAT");
  PassList l;
  l.push_back(pass(a, utc(2026, 5, 3, 23, 50), utc(2026, 5, 4, 0, 5), 30, false));
  const Written w = write(l, a, utc(2026, 5, 1, 0, 0));
  EXPECT_EQ(w.diag, "hour min=0, max=24\n");
  // AOS and LOS fall on different days, so the bar's horizontal steps are 0 wide; only the 3-unit
  // height remains.
  EXPECT_NE(w.text.find("  0 0 rlineto\n  0 3 rlineto\n  0 0 rlineto\n  0 -3 rlineto\n  stroke\n"), std::string::npos);
}

TEST(Calendar, MonthBlocksPagesAndRows) {
  Satellite a, b;
  a.set_name("SAT");
  b.set_name("OTHER");
  PassList l;
  for (int m = 1; m <= 4; ++m) {
    l.push_back(pass(a, utc(2028, m, 10, 4, 0), utc(2028, m, 10, 4, 10), 20, true));
    // The other satellite's pass is the first of the next month in the list.
    if (m < 4) l.push_back(pass(b, utc(2028, m + 1, 1, 1, 0), utc(2028, m + 1, 1, 1, 10), 20, true));
  }
  const Written w = write(l, a, utc(2028, 1, 1, 0, 0));
  EXPECT_EQ(count(w.text, "showpage\n"), 2);  // the fourth block starts a new page
  // The legend appears once per page, and this data has two pages.
  EXPECT_EQ(count(w.text, "(vol blokje: vliegrichting zuid, open: noord ) show\n"), 2);
  for (const char* header : {"(SAT   Jan  2028)", "(SAT   Feb  2028)", "(SAT   Mar  2028)", "(SAT   Apr  2028)"})
    EXPECT_EQ(count(w.text, header), 1) << header;
  // Block bottoms: 240, 0, -240, then 240 again on the new page.
  EXPECT_EQ(count(w.text, "  50 450 moveto\n  (SAT "), 2);
  // Titles sit 210 above their block's bottom. 240 + 210 = 450 matches January and April, and 0 +
  // 210 = 210 matches February.
  EXPECT_EQ(count(w.text, "  50 210 moveto\n  (SAT "), 1);
  // February has 28 rows even in 2028; January 31, March 31, April 30.
  EXPECT_EQ(count(w.text, "  (28) show\n"), 4);
  // Day 29 is printed in January, March and April, but not in February's 28 rows.
  EXPECT_EQ(count(w.text, "  (29) show\n"), 3);
  EXPECT_EQ(count(w.text, "  (31) show\n"), 2);
  // The ground station footer is written once per page.
  EXPECT_EQ(count(w.text, "  (groundstation: [5 , 52]) show\n"), 2);
}

TEST(Calendar, FileNameAndNamesInsideTheChart) {
  EXPECT_EQ(calendar_file_name("NOAA 19", utc(2026, 5, 3, 0, 0), 0), "NOAA_19_5.ps");
  // 23:30 UTC on 30 April is 00:30 on 1 May at UTC+1, so the month number is 5.
  EXPECT_EQ(calendar_file_name("A/B-C", utc(2026, 4, 30, 23, 30), 1.0f), "A_B_C_5.ps");  // local month
  // Names from element files: the file lands in the current directory whatever they hold.
  EXPECT_EQ(calendar_file_name("../../x", utc(2026, 5, 3, 0, 0), 0), "_._.._x_5.ps");
  EXPECT_EQ(calendar_file_name(".hidden", utc(2026, 5, 3, 0, 0), 0), "_hidden_5.ps");
  EXPECT_EQ(calendar_file_name("x\nProg_track id>P #", utc(2026, 5, 3, 0, 0), 0), "x_Prog_track_id_P___5.ps");
  Satellite a;
  a.set_name("X) show (Y");
  PassList l;
  l.push_back(pass(a, utc(2026, 5, 3, 3, 10), utc(2026, 5, 3, 3, 25), 45, true));
  const Written w = write(l, a, utc(2026, 5, 1, 0, 0));
  // Parentheses in the name are backslash-escaped, so the name stays one PostScript string.
  EXPECT_NE(w.text.find("  (X\\) show \\(Y   May  2026) show\n"), std::string::npos);
}

}  // namespace
}  // namespace tarvex
