// Element files into KeplerFile lists, and the main satellite list filled from them by
// name. The main list never holds file records itself: it copies element data, so a
// reload can free the files without touching what the user shows and follows.
#include "elements/keplerfile.h"

#include <filesystem>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "elements/omm_reader.h"
#include "elements/tle_reader.h"
#include "elements/weather_table.h"
#include "orbit/elements_init.h"
#include "platform/capacity.h"
#include "prefs/pref_load.h"

namespace tarvex {
namespace {

constexpr int kFileMessagesShown = 10;     // messages about one element file, then a count
constexpr std::size_t kPatternsMax = 90;   // characters of a pattern list that are used
constexpr float kGeoLowKm = 33000.0f;      // mean heights strictly between these two
constexpr float kGeoHighKm = 39000.0f;     // mark an orbit geostationary

std::vector<std::string_view> split_patterns(std::string_view patterns) {
  patterns = patterns.substr(0, kPatternsMax);
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t semi = patterns.find(';');
    out.push_back(patterns.substr(0, semi));
    if (semi == std::string_view::npos) break;
    patterns.remove_prefix(semi + 1);
  }
  return out;
}

bool same_slot_name_earlier(const Settings& settings, std::size_t slot, const std::array<bool, 4>& taken) {
  for (std::size_t j = 0; j < slot; ++j)
    if (taken[j] && settings.kepler_slots[j].name == settings.kepler_slots[slot].name) return true;
  return false;
}

// The character after the first '.' of the file's own name; 0 when there is none.
char duplicate_mark(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.find('.', base);
  if (dot == std::string::npos || dot + 1 >= path.size()) return 0;
  return path[dot + 1];
}

}  // namespace

Satellite& make_sat(SatList& list, const KeplerSet& set, std::string_view name, std::int64_t now_unix) {
  Satellite& s = sat_append(list);
  s.kepler = set;
  s.kepler_orig = set;
  init_elements(s, now_unix);
  s.set_name(name);
  const float km = s.orbit.height / 1000.0f;
  if (km > kGeoLowKm && km < kGeoHighKm) s.kind = SAT_GEO;
  apply_weather_params(s);
  return s;
}

bool name_matches(std::string_view name, std::string_view pat) {
  // Greedy match with one backtrack point at the last '*': linear in practice and never
  // exponential, whatever a pattern holds.
  std::size_t n = 0, p = 0;
  std::size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    // '*' first: in a pattern it always stands for a run, even where the name holds a
    // '*' itself (taken as a letter, it made "*" miss the name "*NOAA 19").
    if (p < pat.size() && pat[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pat.size() && (pat[p] == '?' || pat[p] == name[n])) {
      ++n;
      ++p;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

void read_sets(std::FILE* f, std::string_view patterns, SatList& list, SetFormat fmt, std::int64_t now_unix,
               UiSink* messages) {
  const std::vector<std::string_view> pats = split_patterns(patterns);
  std::rewind(f);
  try {
    std::string name;
    KeplerSet set;
    auto take = [&] {
      for (std::string_view p : pats)
        if (name_matches(name, p)) make_sat(list, set, name, now_unix);
    };
    if (fmt == SetFormat::Omm) {
      OmmCursor c = omm_first(xml_parse(f, messages));
      c.messages = messages;
      while (omm_next(c, name, set)) take();
    } else {
      while (read_tle_set(f, name, set, messages)) take();
    }
  } catch (const std::bad_alloc&) {
    // Out of memory: the file ends here; what was read so far stays.
  }
}

KeplerFile* read_keplerfile(KeplerFileList& files, const std::string& path, std::int64_t now_unix,
                            UiSink& sink) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return nullptr;
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "r"));
  if (!f) return nullptr;
  KeplerFile& node = file_append(files);
  sink.diag("Reading " + path + "...\n");
  const SetFormat fmt = path.find(".xml") != std::string::npos ? SetFormat::Omm : SetFormat::Tle;
  // A damaged file could say something about every set: the first few are enough.
  MessageCap capped(sink, kFileMessagesShown, path);
  read_sets(f.get(), "*", node.sats, fmt, now_unix, &capped);
  node.path = path;
  return node.sats.empty() ? nullptr : &node;
}

void load_enabled_files(KeplerFileList& files, const Settings& settings, std::int64_t now_unix, UiSink& sink) {
  file_list_free(files);
  std::array<bool, 4> used{};
  for (std::size_t i = 0; i < settings.kepler_slots.size(); ++i) used[i] = settings.kepler_slots[i].use;
  for (std::size_t i = 0; i < settings.kepler_slots.size(); ++i) {
    if (!used[i] || same_slot_name_earlier(settings, i, used)) continue;
    read_keplerfile(files, settings.kepler_slots[i].path, now_unix, sink);
  }
}

void refresh_from_files(const KeplerFileList& files, SatList& sats) {
  // Every match is copied in file order, so the last occurrence of a name is what
  // stays: take that one directly.
  std::unordered_map<std::string_view, const Satellite*> last;
  for (const KeplerFile& file : files)
    for (const Satellite& s : file.sats) last[s.name] = &s;
  for (Satellite& m : sats) {
    if (auto it = last.find(m.name); it != last.end()) {
      const Satellite& s = *it->second;
      m.kepler = s.kepler;
      m.kepler_orig = s.kepler_orig;
      m.pass_searched_from = 0;  // the pass held came from the old elements
      m.orbit = s.orbit;
      m.freq_high = s.freq_high;
      m.freq_low = s.freq_low;
      m.kind = s.kind;
    }
  }
}

void load_element_files(KeplerFileList& files, SatList& sats, const Settings& settings, std::int64_t now_unix,
                        UiSink& sink) {
  load_enabled_files(files, settings, now_unix, sink);
  refresh_from_files(files, sats);
}

void read_selected_files(KeplerFileList& files, Settings& settings, const std::array<bool, 4>& selected,
                         const PathResolver& resolve, std::int64_t now_unix, UiSink& sink) {
  file_list_free(files);
  for (std::size_t i = 0; i < settings.kepler_slots.size(); ++i) {
    if (!selected[i] || same_slot_name_earlier(settings, i, selected)) continue;
    KeplerFileSlot& slot = settings.kepler_slots[i];
    slot.path = resolve(slot.name);
    read_keplerfile(files, slot.path, now_unix, sink);
  }
  mark_duplicate_names(files);
}

void read_selected_files(KeplerFileList& files, Settings& settings, const std::array<bool, 4>& selected,
                         const SearchDirs& dirs, std::int64_t now_unix, UiSink& sink) {
  const PathResolver resolve = [&dirs](const std::string& name) {
    return cut_to_capacity(resolve_data_file(name, dirs), kPathCap);
  };
  read_selected_files(files, settings, selected, resolve, now_unix, sink);
}

void mark_duplicate_names(KeplerFileList& files) {
  std::unordered_set<std::string> earlier;  // names of the files before the current one
  for (KeplerFile& f : files) {
    const char mark = duplicate_mark(f.path);
    if (mark)
      for (Satellite& s : f.sats)
        if (earlier.count(s.name)) s.set_name(s.name + mark);
    for (const Satellite& s : f.sats) earlier.insert(s.name);
  }
}

void refresh_elements_only(const KeplerFileList& files, SatList& sats) {
  // The first satellite of a name in each file, the last file winning.
  std::unordered_map<std::string_view, const Satellite*> pick;
  for (const KeplerFile& file : files) {
    std::unordered_set<std::string_view> in_file;
    for (const Satellite& s : file.sats)
      if (in_file.insert(s.name).second) pick[s.name] = &s;
  }
  for (Satellite& m : sats) {
    if (auto it = pick.find(m.name); it != pick.end()) {
      m.kepler = it->second->kepler;
      m.kepler_orig = it->second->kepler_orig;
      m.pass_searched_from = 0;  // the pass held came from the old elements
    }
  }
}

}  // namespace tarvex
