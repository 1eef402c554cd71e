/*
 * Builds the two satellite-selection lists, their column titles and the records that accepting a
 * choice adds to the main list. sat_select_rows puts each set on the right when the main list has
 * its name, else on the left, and closes each file at the row cap; accepted_sats looks up each
 * chosen name across the files and makes one fresh, initialised record per name.
 */
#include "elements/sat_select.h"

#include <unordered_set>

#include "elements/weather_table.h"
#include "orbit/elements_init.h"
#include "platform/strformat.h"

namespace tarvex {

std::string sat_ref_time_text(const KeplerSet& k) {
  // A garbled file can hold any epoch day; keep the conversion defined.
  const float day = k.epoch_day;
  // Casting a float outside int's range is undefined, so such days show as 0; 21.75 shows as 21.
  const int whole = day > -1e9f && day < 1e9f ? static_cast<int>(day) : 0;
  // epoch_year counts from 1900, so 118 prints as 18.
  return strprintf("Day %d year %d", whole, k.epoch_year - 100);
}

SatSelectRows sat_select_rows(const KeplerFileList& files, const SatList& main) {
  std::unordered_set<std::string_view> chosen;
  for (const Satellite& s : main) chosen.insert(s.name);
  SatSelectRows rows;
  for (const KeplerFile& f : files) {
    for (const Satellite& s : f.sats) {
      if (rows.listed >= kSelectRowCap) {
        rows.left.push_back({std::string(kSelectMoreName), std::string(kSelectMoreText)});
        break;  // on with the next file
      }
      (chosen.count(s.name) ? rows.right : rows.left).push_back({s.name, sat_ref_time_text(s.kepler)});
      ++rows.listed;
    }
  }
  return rows;
}

SatList accepted_sats(const KeplerFileList& files, const std::vector<std::string>& names, std::int64_t now_unix) {
  SatList fresh;
  // The main list is keyed by name: a name chosen twice (from two files) is one record.
  std::unordered_set<std::string_view> made;
  for (const std::string& name : names) {
    // A repeated name is skipped before any lookup.
    if (!made.insert(name).second) continue;
    const Satellite* found = nullptr;
    for (const KeplerFile& f : files) {
      if ((found = sat_find(f.sats, name))) break;
    }
    if (!found) continue;
    Satellite& s = sat_append(fresh);
    s.kepler = found->kepler;
    s.kepler_orig = found->kepler_orig;
    init_elements(s, now_unix);
    s.set_name(found->name);
    apply_weather_params(s);
  }
  return fresh;
}

std::string sat_select_title(std::string_view base, int col, SortMark mark) {
  std::string t(base);
  if (mark == SortMark::Ascending) t += " [v]";
  else if (mark == SortMark::Descending) t += " [^]";
  const std::size_t width = col == 0 ? 30 : 10;
  // A title already at or over the width is kept whole, not cut.
  if (t.size() < width) t.append(width - t.size(), ' ');
  return t;
}

}  // namespace tarvex
