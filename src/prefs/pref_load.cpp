// Loading and saving the preferences, with the unit conversions between file and
// program.
#include "prefs/pref_load.h"

#include "platform/capacity.h"
#include "platform/fs.h"
#include "platform/strformat.h"
#include "prefs/pref_table.h"

namespace tarvex {

namespace {

// Walks the numeric rows whose field holds another unit than the file.
template <class Convert>
void convert_units(Settings& s, Convert convert) {
  for (const PrefRow& row : pref_table()) {
    if (row.unit == PrefUnit::Same) continue;
    if (row.kind == PrefKind::Float)
      row.real(s) = static_cast<float>(convert(row, row.real(s)));
    else if (row.kind == PrefKind::Integer)
      row.integer(s) = static_cast<std::int32_t>(convert(row, row.integer(s)));
  }
}

}  // namespace

SearchDirs determine_search_dirs(std::string_view argv0) {
  SearchDirs d;
  d.current = current_dir();
  d.home = home_dir();
  d.program = program_dir(argv0);
  return d;
}

std::string resolve_data_file(std::string_view name, const SearchDirs& dirs) {
  if (name.empty() || name[0] == '/' || name[0] == '.') return std::string(name);
  return find_in_dirs(name, dirs.in_order());
}

void to_internal_units(Settings& s) {
  convert_units(s, [](const PrefRow& row, double v) { return pref_to_field(row, v); });
}

void to_file_units(Settings& s) {
  convert_units(s, [](const PrefRow& row, double v) { return pref_to_file(row, v, true); });
}

void read_preferences(const std::string& path, const SearchDirs& dirs, Settings& s, UiSink& sink) {
  if (!path.empty()) {
    sink.diag("Read preferences '" + path + "'...\n");
    read_pref_file(path, s, sink);
  }
  if (const double q = whole_quarter_hours(s.hour_offset); q != s.hour_offset) {
    sink.diag(strprintf("Hour_Offset %.2f is no whole quarter hour: %.2f is used\n", static_cast<double>(s.hour_offset), q));
    s.hour_offset = static_cast<float>(q);
  }
  to_internal_units(s);
  for (KeplerFileSlot& slot : s.kepler_slots)
    slot.path = cut_to_capacity(resolve_data_file(slot.name, dirs), kPathCap);
}

int save_preferences(Settings& s, const SatList& sats, bool store_sat_list,
                     const std::string& path, UiSink& sink) {
  if (store_sat_list) {
    // What was read, and what the person set: an entry the list made itself ("SUN",
    // "MOON", "FIXED") with neither flag is no choice of anyone's; every other one was
    // read or chosen.
    std::vector<PrefEntry> read = std::move(s.satellite_entries);
    const auto was_read = [&read](const std::string& name) {
      for (const PrefEntry& e : read)
        if (e.value == name) return true;
      return false;
    };
    s.satellite_entries.clear();
    for (const Satellite& sat : sats)
      if (sat.sel || sat.vis || was_read(sat.name) ||
          (sat.kind != SAT_SUN && sat.kind != SAT_MOON && sat.kind != SAT_FIXED))
        s.satellite_entries.push_back(
            PrefEntry{"Satellite", sat.name, std::to_string(sat.sel) + " " + std::to_string(sat.vis)});
  }
  // The file is written from a converted copy, so the values in use never pass
  // through a degree-radian round trip.
  Settings file = s;
  to_file_units(file);
  std::vector<std::string> refused;
  if (write_pref_file(path, file, kPrefSeparator, &refused) != 0) {
    sink.message_box("Error", "Can't open pref-file " + path + " for write.");
    return 1;
  }
  if (!refused.empty()) {
    std::string list;
    for (const std::string& r : refused) list += "\n  " + r;
    sink.message_box("Warning", "Saved " + path + " without these values, which hold a line break:" + list);
  }
  return 0;
}

}  // namespace tarvex
