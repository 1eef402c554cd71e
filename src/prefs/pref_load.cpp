// Loading and saving the preferences, with the unit conversions between file and
// program.
#include "prefs/pref_load.h"

#include <climits>
#include <cstdlib>
#include <unordered_set>

#include "app/message_sink.h"
#include "orbit/angles.h"
#include "platform/capacity.h"
#include "platform/fs.h"
#include "prefs/pref_table.h"
#include "rotor/link.h"

namespace tarvex {

namespace {

// Elevation thresholds get a hundredth of a degree so that a pass reaching exactly the
// configured angle still counts after the float conversions.
constexpr double kElevMargin = 0.01;

float rad(double deg) { return static_cast<float>(deg_to_rad(deg)); }
float deg(double r) { return static_cast<float>(rad_to_deg(r)); }

// The two flags of a "Satellite" entry: two integers at the start of its rest text.
void read_sel_vis(std::string_view rest, std::int32_t& sel, std::int32_t& vis) {
  std::string text(rest.substr(0, 20));
  const char* p = text.c_str();
  std::int32_t* out[2] = {&sel, &vis};
  for (std::int32_t* o : out) {
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p) return;
    *o = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(v);
    p = end;
  }
}

void derive_link_params(Settings& s) {
  s.link = link_params_from_settings(s);
  // The clock reads its offsets from its own record.
  s.clock.hour_offset = s.hour_offset;
  s.clock.sec_offset = s.sec_offset;
}

void sats_from_entries(AppState& app, const Settings& s) {
  // A set keeps a file with very many entries from costing quadratic time.
  std::unordered_set<std::string> known;
  for (const Satellite& sat : app.sats) known.insert(sat.name);
  for (const PrefEntry& e : s.satellite_entries) {
    if (e.rest.empty() || e.value == "ext") continue;
    std::string name = cut_to_capacity(e.value, kNameCap);
    if (!known.insert(name).second) continue;
    Satellite& sat = sat_append(app.sats);
    sat.set_name(name);
    read_sel_vis(e.rest, sat.sel, sat.vis);
    sat.orbit.age_days = -1;  // no elements yet
  }
}

void add_pseudo_entries(AppState& app) {
  SatList front = add_sun_moon(app.sats);
  app.sats.splice(app.sats.begin(), front);
}

void finish_sun_moon(AppState& app) {
  if (Satellite* sun = sat_find(app.sats, "SUN")) {
    sun->kind = SAT_SUN;
    sun->orbit.height = kSunHeight;
  }
  if (Satellite* moon = sat_find(app.sats, "MOON")) {
    moon->kind = SAT_MOON;
    moon->orbit.height = kMoonHeight;
  }
}

}  // namespace

void determine_search_dirs(AppState& app, std::string_view argv0) {
  app.dir_current = current_dir();
  app.dir_program = program_dir(argv0);
  app.dir_home = home_dir();
}

std::array<std::string, 3> search_dirs(const AppState& app) {
  return {app.dir_current, app.dir_home, app.dir_program};
}

std::string resolve_data_file(std::string_view name, const AppState& app) {
  if (name.empty() || name[0] == '/' || name[0] == '.') return std::string(name);
  return find_in_dirs(name, search_dirs(app));
}

void to_internal_units(Settings& s) {
  s.observer.lon = rad(s.observer.lon);
  s.observer.lat = rad(s.observer.lat);
  for (float* a : {&s.elev_detect, &s.elev_horizon, &s.passflip_start_elev, &s.passflip_if_maxelev})
    *a = rad(static_cast<double>(*a) + kElevMargin);
  s.portnr -= 1;
}

void to_file_units(Settings& s) {
  s.observer.lon = deg(s.observer.lon);
  s.observer.lat = deg(s.observer.lat);
  for (float* a : {&s.elev_detect, &s.elev_horizon, &s.passflip_start_elev, &s.passflip_if_maxelev})
    *a = deg(*a);
  s.portnr += 1;
}

void load_preferences(AppState& app, Settings& s, MessageSink& sink,
                      const ElementFileLoader& load_element_files) {
  std::string path = find_in_dirs(kPrefFileName, search_dirs(app));
  if (!path.empty()) {
    sink.diag("Read preferences '" + path + "'...\n");
    app.pref_path = cut_to_capacity(path, kPathCap);
    read_pref_file(path, s, sink);
  }

  to_internal_units(s);
  derive_link_params(s);

  app.map_path = cut_to_capacity(resolve_data_file(s.map_file, app), kPathCap);
  app.places_path = cut_to_capacity(resolve_data_file(s.places_file, app), kPathCap);
  for (KeplerFileSlot& slot : s.kepler_slots)
    slot.path = cut_to_capacity(resolve_data_file(slot.name, app), kPathCap);

  sats_from_entries(app, s);

  add_pseudo_entries(app);
  app.run_at_start = s.run_at_start;
  app.output_on = s.output_pos ? 1 : 0;
  app.rep_time = s.rep_time;
  add_fixed(app.sats);
  finish_sun_moon(app);

  // Element files: filled in by the element-file module.
  if (load_element_files) load_element_files(app, s);
}

int save_preferences(Settings& s, const SatList& sats, bool store_sat_list,
                     const std::string& path, MessageSink& sink) {
  if (store_sat_list) {
    s.satellite_entries.clear();
    for (const Satellite& sat : sats)
      s.satellite_entries.push_back(
          PrefEntry{"Satellite", sat.name, std::to_string(sat.sel) + " " + std::to_string(sat.vis)});
  }
  // The file is written from a converted copy, so the values in use never pass
  // through a degree-radian round trip.
  Settings file = s;
  to_file_units(file);
  if (write_pref_file(path, file, kPrefSeparator) != 0) {
    sink.show("Error", "Can't open pref-file " + path + " for write.");
    return 1;
  }
  return 0;
}

}  // namespace tarvex
