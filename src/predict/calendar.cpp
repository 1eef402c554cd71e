/*
 * Renders a pass calendar as PostScript and saves it. write_calendar takes the local hour range
 * over every pass in the list, then walks one satellite's passes in list order through a Chart.
 * The Chart opens a month block whenever the local month of a pass's AOS changes, and draws a bar
 * for each pass. The Chart also keeps the page position from block to block. save_calendar builds
 * the whole text in a memory stream before handing it to replace_file.
 */
#include "predict/calendar.h"

#include <cstdlib>

#include "orbit/angles.h"
#include "orbit/timeconv.h"
#include "platform/fs.h"
#include "platform/name_text.h"
#include "predict/local_time.h"

namespace tarvex {
namespace {

// Rows per month block; February always gets 28.
constexpr int kMonthRows[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr const char* kMonthAbbr[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Blocks step down by kBlockStep from kPageTop before each is drawn, so the blocks of a page sit
// at y 240, 0 and -240 before the translate of page_setup, each kBlockHeight tall.
constexpr int kPageTop = 480;
constexpr int kBlockStep = 240;
constexpr int kBlockHeight = 200;
constexpr int kBlocksPerPage = 3;

// Names come from element files: a parenthesis or backslash in one must stay text
// inside the PostScript string, never end it.
std::string ps_escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Writes to f_ without owning it, and holds p_ by reference, so the params must outlive the chart.
// on_page_ and block_y_ carry the page position across calls to block().
class Chart {
 public:
  Chart(std::FILE* f, const CalendarParams& p, int h0, int h1)
      : f_(f), p_(p), h0_(h0), h1_(h1), span_((h1 - h0) * 60) {}

  void font(int size) {
    std::fprintf(f_, "/Times-Roman findfont\n");
    std::fprintf(f_, "  %d scalefont\n", size);
    std::fprintf(f_, "  setfont\n");
  }
  void page_setup() {
    font(10);
    std::fprintf(f_, "  0 300 translate\n");
    std::fprintf(f_, "  1.0 1.0 scale\n");
    std::fprintf(f_, "newpath\n");
  }
  void end_page() {
    std::fprintf(f_, "stroke\n");
    std::fprintf(f_, "showpage\n");
  }
  void line(int x1, int y1, int x2, int y2) {
    std::fprintf(f_, "  %d %d moveto\n", x1, y1);
    std::fprintf(f_, "  %d %d lineto\n", x2, y2);
  }
  void text(int x, int y, const std::string& s) {
    std::fprintf(f_, "  %d %d moveto\n", x, y);
    std::fprintf(f_, "  (%s) show\n", s.c_str());
  }
  // c packs three 4-bit channels as 0xRGB, each divided by 15: 0xF80 gives 1.00 0.53 0.00.
  void box(int x, int y, int w, int hgt, int c, bool fill) {
    std::fprintf(f_, "  %.2f %.2f %.2f setrgbcolor\n", ((c >> 8) & 15) / 15.0, ((c >> 4) & 15) / 15.0,
                 (c & 15) / 15.0);
    std::fprintf(f_, "  %d %d moveto\n", x, y);
    std::fprintf(f_, "  %d %d rlineto\n", w, 0);
    std::fprintf(f_, "  %d %d rlineto\n", 0, hgt);
    std::fprintf(f_, "  %d %d rlineto\n", -w, 0);
    std::fprintf(f_, "  %d %d rlineto\n", 0, -hgt);
    if (fill) std::fprintf(f_, "  fill\n");
    std::fprintf(f_, "  stroke\n");
    std::fprintf(f_, "  0 setgray\n");
  }
  void legend() {
    font(13);
    text(50, 480, "vol blokje: vliegrichting zuid, open: noord ");
    text(400, 480, "Tijd = ned. zomertijd");
    char buf[96];
    std::snprintf(buf, sizeof buf, "groundstation: [%.0f , %.0f]", rad_to_deg(p_.observer.lon),
                  rad_to_deg(p_.observer.lat));
    text(300, 450, buf);
  }

  // Maps a minute of the day onto x 50..550 over the hour range. With h0 6 and h1 22 (span 960),
  // 14:00 gives (840-360)*500/960+50 = 300. y puts day 1 at block_y_+193 and day 31 at block_y_.
  int x(int minute) const { return ((minute - h0_ * 60) * 500) / span_ + 50; }
  int y(int day) const { return block_y_ + ((31 - day) * kBlockHeight) / 31; }

  // Starts month block number `k` (counted over the whole file).
  void block(int k) {
    // A fourth block on a page closes the page and starts a new one with its legend, before this
    // block steps down from kPageTop.
    if (++on_page_ > kBlocksPerPage) {
      end_page();
      page_setup();
      legend();
      on_page_ = 1;
      block_y_ = kPageTop;
    }
    block_y_ -= kBlockStep;
    // Counts k months on from the start's local month, so mon can pass 11 here. The table lookups
    // below need m.mon back in 0..11 after tm_to_unix(m).
    TimeRec m = local_time(p_.start, p_.utc_offset);
    m.mon += k;
    tm_to_unix(m);
    font(13);
    text(50, block_y_ + kBlockHeight + 10,
         ps_escape(p_.sat_name) + "   " + kMonthAbbr[m.mon] + "  " + std::to_string(m.year + 1900));
    grid(kMonthRows[m.mon]);
    font(7);
  }

  void grid(int days) {
    const int h = kBlockHeight;
    font(h < 261 ? 8 : 10);
    std::fprintf(f_, ".6 .6 .6 setrgbcolor\n");
    // Hour lines run from day 1's row down to the row of the month's last day.
    for (int m = h0_ * 60; m <= h1_ * 60; m += 60)
      line(x(m), block_y_ + (h * 30) / 31, x(m), block_y_ + ((31 - days) * h) / 31);
    for (int d = 1; d <= days; ++d) line(x(h0_ * 60), y(d), x(h1_ * 60), y(d));
    std::fprintf(f_, "0 stroke\n");
    std::fprintf(f_, "0 setgray\n");
    char buf[16];
    for (int m = h0_ * 60; m <= h1_ * 60; m += 60) {
      std::snprintf(buf, sizeof buf, "%2d", m / 60);
      text(x(m) - 4, block_y_ + h, buf);
    }
    for (int d = 1; d <= days; ++d) {
      std::snprintf(buf, sizeof buf, "%2d", d);
      // This equals x() of 40 minutes before the first hour, because 20000/span is 40*500/span.
      // With a span of 960 the day numbers sit at x 30, left of the grid.
      text((h0_ * 30000 - 20000 - h0_ * 30000) / span_ + 50, y(d), buf);
    }
  }

  void bar(const PassInfo& p) {
    const TimeRec a = local_time(p.aos_tm, p_.utc_offset);
    const TimeRec l = local_time(p.los_tm, p_.utc_offset);
    const int bx = x(a.hour * 60 + a.min);
    const int by = y(a.mday);
    // A pass whose LOS falls earlier in the day than its AOS, across midnight, is drawn with width
    // 0 instead of a negative box.
    int w = x(l.hour * 60 + l.min) - bx;
    if (w < 0) w = 0;
    // The box is filled when the latitude drops from AOS to LOS, that is, on a southbound pass.
    // Colour 0 is black.
    box(bx, by + 1, w, 3, 0, p.los_pos.lat < p.aos_pos.lat);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%4.0f", rad_to_deg(p.max_elev));
    text(bx + w, by, buf);
  }

 private:
  std::FILE* f_;
  const CalendarParams& p_;
  int h0_, h1_, span_;
  int on_page_ = 0;
  int block_y_ = kPageTop;
};

}  // namespace

std::string calendar_file_name(std::string_view sat_name, const TimeRec& start, float utc_offset) {
  const TimeRec local = local_time(start, utc_offset);
  // The name goes through the sanitiser of every file name made from a satellite
  // name; the calendar has always turned '-' into '_' as well.
  std::string name = file_name_part(sat_name) + "_" + std::to_string(local.mon + 1);
  for (char& c : name)
    if (c == '-') c = '_';
  return name + ".ps";
}

void write_calendar(std::FILE* file, const PassList& passes, const CalendarParams& params,
                    UiSink& ui) {
  int h0 = 24, h1 = 0;
  for (const PassInfo& p : passes) {
    for (const TimeRec& t : {p.aos_tm, p.los_tm}) {
      const int hour = local_time(t, params.utc_offset).hour;
      if (hour < h0) h0 = hour;
      if (hour > h1) h1 = hour;
    }
  }
  // The extra hour lets passes in the last hour end inside the axis. Hours are at most 23, so h1
  // stays at or below 24, and with any pass the span is at least 60 minutes.
  if (h1 < 24) h1 += 1;
  char buf[64];
  std::snprintf(buf, sizeof buf, "hour min=%d, max=%d\n", h0, h1);
  ui.console(buf);

  Chart chart(file, params, h0, h1);
  chart.page_setup();
  chart.legend();
  int block = 0;
  int prev_month = -1;
  for (const PassInfo& p : passes) {
    if (p.sat != params.sat) continue;
    // A block per month of this satellite's passes; comparing with the previous pass
    // of the same satellite keeps a month change that falls on another satellite's
    // pass from being missed.
    const int month = local_time(p.aos_tm, params.utc_offset).mon;
    if (month != prev_month) {
      chart.block(block++);
      prev_month = month;
    }
    chart.bar(p);
  }
  chart.end_page();
}

int save_calendar(const std::string& path, const PassList& passes, const CalendarParams& params,
                  UiSink& ui) {
  const std::string name =
      path.empty() ? calendar_file_name(params.sat_name, params.start, params.utc_offset) : path;
  // Built in memory and put in place whole: a failed write leaves the old file as it was.
  char* text = nullptr;
  std::size_t size = 0;
  // The stream grows text as the calendar is written. After fclose, text and size hold the result,
  // and the buffer is freed below.
  std::FILE* mem = open_memstream(&text, &size);
  if (!mem) {
    ui.console("??? Can't open " + name + "!!!\n");
    return 1;
  }
  write_calendar(mem, passes, params, ui);
  // The error flag is read before fclose, because fclose ends the stream.
  const bool built = std::ferror(mem) == 0;
  std::fclose(mem);
  const std::string data(text ? text : "", size);
  std::free(text);
  if (!built || replace_file(name, data) != 0) {
    ui.console("??? Can't open " + name + "!!!\n");
    ui.message_box("Error", "Can't write '" + name + "'.");
    return 1;
  }
  ui.message_box("Info", "Generated " + name);
  return 0;
}

}  // namespace tarvex
