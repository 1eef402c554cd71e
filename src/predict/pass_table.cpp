/*
 * Turns a list of predicted passes into text, either as the nine-cell rows of the prediction list
 * or as the fixed-width lines of a pass table written to a file. Both paths first build a SatIndex
 * over the satellite list, so that each pass's satellite is found by id rather than by a scan.
 * Each time is shifted to local hours before it is formatted. The rows version uses one offset for
 * every pass, while the file version asks the zone for the offset at each pass's own rise.
 */
#include "predict/pass_table.h"

#include <unordered_map>

#include "orbit/angles.h"
#include "platform/name_text.h"
#include "predict/local_time.h"

namespace tarvex {
namespace {

// The month cell adds one because mon counts from zero; for example, mday 5 and mon 0 show as
// "05-01".
std::string fmt_time(const TimeRec& t, bool with_date) {
  char buf[40];
  if (with_date)
    std::snprintf(buf, sizeof buf, "%02d-%02d    %02d:%02d:%02d", t.mday, t.mon + 1, t.hour, t.min, t.sec);
  else
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.min, t.sec);
  return buf;
}

// The value is formatted into a 64-byte buffer, so longer output is cut there.
std::string fmt(const char* f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

// The satellites of a pass list by id, looked up once per table.
class SatIndex {
 public:
  // The index holds pointers into `sats`, so the list must outlive it; when two satellites share
  // an id, emplace keeps the first.
  explicit SatIndex(const SatList& sats) {
    for (const Satellite& s : sats) by_id_.emplace(s.id, &s);
  }
  const Satellite* find(SatId id) const {
    const auto it = by_id_.find(id);
    return it == by_id_.end() ? nullptr : it->second;
  }
  // A name as a table line may hold it: never a line break or another control byte.
  std::string name(const PassInfo& p) const {
    const Satellite* s = find(p.sat);
    // A pass whose satellite is not in the list gets an empty name.
    return s ? escape_controls(s->name) : std::string();
  }

 private:
  std::unordered_map<SatId, const Satellite*> by_id_;
};

}  // namespace

std::vector<PassRow> prediction_rows(const PassList& passes, const SatList& sats, float utc_offset,
                                     bool freq_high) {
  const SatIndex index_of(sats);
  std::vector<PassRow> rows;
  // Starting at -1 means the first pass always gets a separator row above it.
  int prev_day = -1;
  int index = 0;
  for (const PassInfo& p : passes) {
    const TimeRec aos = local_hours(p.aos_tm, utc_offset);
    // Only the local day of the month is compared, so a new separator starts whenever that changes
    // from the previous pass.
    if (aos.mday != prev_day) {
      PassRow sep;
      for (int c = 0; c < 8; ++c) sep[c] = kPassSeparator;
      // The separator's hidden index is "0", so it cannot be mistaken for a pass, whose indices
      // start at 1.
      sep[8] = "0";
      rows.push_back(sep);
      prev_day = aos.mday;
    }
    PassRow r;
    r[0] = std::string(cut_utf8(index_of.name(p), 24));
    r[1] = fmt_time(aos, true);
    r[2] = fmt_time(local_hours(p.los_tm, utc_offset), true);
    r[3] = fmt_time(local_hours(p.max_tm, utc_offset), true);
    r[4] = fmt("%4.1f", rad_to_deg(p.max_elev));
    r[5] = p.east ? "E" : "W";
    r[6] = p.southbound ? "N->S" : "S->N";
    // A pass whose satellite is missing leaves the frequency cell empty.
    if (const Satellite* sat = index_of.find(p.sat))
      r[7] = freq_high ? fmt("%.1f", sat->freq_high) : fmt("%.3f", sat->freq_low);
    // The index counts pass rows only, because separators do not advance it.
    r[8] = std::to_string(++index);
    rows.push_back(r);
  }
  return rows;
}

void write_pass_table(std::FILE* file, const PassList& passes, const SatList& sats, const LocalZone& zone) {
  const SatIndex index_of(sats);
  // The header names the zone as it stands at the first rise, or at time 0 when there are no
  // passes.
  const std::string label = zone_label_at(zone, passes.empty() ? 0 : passes.front().aos_time);
  std::fprintf(file, "%-15s%-10s%-10s%-10s%-10s%s  (%s)\n", "Satellite", "Date", "Uptime", "Downtime",
               "Max.", "@elev.", label.c_str());
  for (const PassInfo& p : passes) {
    // The offset is taken again for each pass, so passes on either side of a daylight-saving
    // change each show their own local time.
    const float utc_offset = zone_offset_at(zone, p.aos_time);
    const TimeRec aos = local_hours(p.aos_tm, utc_offset);
    char date[16];
    std::snprintf(date, sizeof date, "%02d-%02d ", aos.mday, aos.mon + 1);
    std::fprintf(file, "%-15s%-10s%-10s%-10s%-10s%4.1f\n", index_of.name(p).c_str(), date,
                 fmt_time(aos, false).c_str(), fmt_time(local_hours(p.los_tm, utc_offset), false).c_str(),
                 fmt_time(local_hours(p.max_tm, utc_offset), false).c_str(), rad_to_deg(p.max_elev));
  }
}

}  // namespace tarvex
