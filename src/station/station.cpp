/*
 * Loads a station for a run without a window: named files are checked first, then the start-up's
 * defaults, search directories and preferences are repeated, and Station::chosen is filled. With
 * no element files named, the preference slots load through a loader that can also look beside the
 * preference file, and the chosen satellites are those with Sel or Vis. With element files named,
 * their sets replace the ordinary and geostationary entries.
 */
#include "station/station.h"

#include "elements/keplerfile.h"
#include "platform/capacity.h"
#include "platform/fs.h"
#include "station/startup.h"

namespace tarvex {
namespace {

// Directory part of a path: "a/b.ini" gives "a", "/b.ini" gives "/", and "b.ini" gives ".".
std::string directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string load_station(const StationFiles& files, std::int64_t now_unix, Station& st, UiSink& sink) {
  // These checks come before any state is touched, so a failure leaves `st` as it was.
  if (!files.ini.empty() && !is_regular_file(files.ini)) return "no preference file '" + files.ini + "'";
  for (const std::string& e : files.elements)
    if (!is_regular_file(e)) return "no element file '" + e + "'";

  StartupHooks hooks;  // no downloader probe: a batch job downloads nothing
  init_defaults(st.app, st.settings, hooks);
  st.app.dirs = determine_search_dirs(files.program);
  ElementFileLoader loader;
  const std::string ini_dir = files.search_beside_ini && !files.ini.empty() ? directory_of(files.ini) : std::string();
  if (files.elements.empty())
    loader = [now_unix, &ini_dir](AppState& app, Settings& s, UiSink& out) {
      for (KeplerFileSlot& slot : s.kepler_slots) {
        // Only a slot whose name the search directories did not resolve gets the path beside the
        // preference file, so those directories keep priority.
        if (!slot.use || slot.name.empty() || !slot.path.empty() || ini_dir.empty()) continue;
        const std::string beside = join_path(ini_dir, slot.name);
        if (is_regular_file(beside)) slot.path = cut_to_capacity(beside, kPathCap);
      }
      load_element_files(app.kepler_files, app.sats, s, now_unix, out);
    };
  if (files.ini.empty())
    load_preferences(st.app, st.settings, sink, loader);
  else
    load_preferences_from(files.ini, st.app, st.settings, sink, loader);

  if (files.search_beside_ini && files.elements.empty()) {
    for (const KeplerFileSlot& slot : st.settings.kepler_slots) {
      if (!slot.use || slot.name.empty() || is_regular_file(slot.path)) continue;
      // A slot with a path that is not a regular file was resolved but is gone; a slot with no
      // path was found nowhere, and its message lists every place searched.
      if (!slot.path.empty()) {
        sink.diag("element file " + slot.path + " not found\n");
        continue;
      }
      std::string where;
      for (const std::string& d : st.app.dirs.in_order()) where += (where.empty() ? "" : ", ") + d;
      if (!ini_dir.empty()) where += ", " + ini_dir;
      sink.diag("element file " + slot.name + " not found in: " + where + "\n");
    }
  }

  st.chosen.clear();
  if (files.elements.empty()) {
    for (const Satellite& s : st.app.sats)
      if ((s.sel || s.vis) && (s.kind == SAT_NORMAL || s.kind == SAT_GEO)) st.chosen.push_back(s.id);
    return {};
  }
  // Every set of the named files, in file order, instead of the preference slots.
  file_list_free(st.app.kepler_files);
  for (const std::string& path : files.elements) {
    KeplerFile* f = read_keplerfile(st.app.kepler_files, path, now_unix, sink);
    if (!f || f->sats.empty()) return "no element sets in '" + path + "'";
  }
  SatList fresh;
  for (const KeplerFile& f : st.app.kepler_files) {
    for (const Satellite& s : f.sats) {
      Satellite& copy = fresh.emplace_back(s);
      copy.sel = 1;
      st.chosen.push_back(copy.id);
    }
  }
  // Sun, Moon and fixed entries stay; the fresh copies go after them.
  for (auto it = st.app.sats.begin(); it != st.app.sats.end();) {
    if (it->kind == SAT_NORMAL || it->kind == SAT_GEO) it = st.app.sats.erase(it);
    else ++it;
  }
  st.app.sats.splice(st.app.sats.end(), fresh);
  return {};
}

}  // namespace tarvex
