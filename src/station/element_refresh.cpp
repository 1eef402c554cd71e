/*
 * Decides which enabled element-file slots to download from the age of the followed satellite's
 * set in each loaded file, and reloads after downloads, re-resolving every slot's path before the
 * files are read again.
 */
#include "station/element_refresh.h"

#include "elements/kepler_age.h"
#include "elements/keplerfile.h"
#include "platform/capacity.h"
#include "platform/strformat.h"
#include "prefs/pref_load.h"

namespace tarvex {

namespace {

// Exact string match; an empty path matches nothing, even a file whose path is empty.
const KeplerFile* file_of_path(const KeplerFileList& files, const std::string& path) {
  if (path.empty()) return nullptr;
  for (const KeplerFile& f : files)
    if (f.path == path) return &f;
  return nullptr;
}

}  // namespace

std::vector<SlotRefresh> plan_element_refresh(AppState& app, const Settings& s, std::int64_t now_unix) {
  const Satellite* followed = followed_sat(app);
  std::vector<SlotRefresh> plan;
  for (std::size_t i = 0; i < s.kepler_slots.size(); ++i) {
    const KeplerFileSlot& slot = s.kepler_slots[i];
    if (!slot.use) continue;
    bool twice = false;
    // Names are compared, not paths: two slots sharing a name give one entry, carrying the first
    // slot's index.
    for (const SlotRefresh& p : plan) twice = twice || p.name == slot.name;
    if (twice) continue;
    SlotRefresh r;
    r.slot = static_cast<int>(i);
    r.name = slot.name;
    const KeplerFile* f = file_of_path(app.kepler_files, slot.path);
    if (f && followed) {
      if (const Satellite* set = sat_find(f->sats, followed->name)) r.age = element_age_days(*set, now_unix);
    }
    // Example: with a max age of 7, age 9 downloads and age 7 does not; no age (nothing followed,
    // file not loaded, set absent) downloads.
    r.download = !r.age || *r.age > s.nor_elem_max_age;
    plan.push_back(std::move(r));
  }
  return plan;
}

std::string up_to_date_text(std::int64_t age, std::int32_t max_age) {
  return strprintf("Up to date: age= %lld < %d days.", static_cast<long long>(age), static_cast<int>(max_age));
}

std::int32_t reload_after_download(AppState& app, Settings& s, std::int64_t now_unix, UiSink& sink) {
  for (KeplerFileSlot& slot : s.kepler_slots)
    slot.path = cut_to_capacity(resolve_data_file(slot.name, app.dirs), kPathCap);
  load_element_files(app.kepler_files, app.sats, s, now_unix, sink);
  // The last slot with use set wins; the returned age is that of the file's first set, not the
  // followed satellite's.
  const KeplerFileSlot* last = nullptr;
  for (const KeplerFileSlot& slot : s.kepler_slots)
    if (slot.use) last = &slot;
  const KeplerFile* f = last ? file_of_path(app.kepler_files, last->path) : nullptr;
  if (!f || f->sats.empty()) return -1;
  return f->sats.front().orbit.age_days;
}

}  // namespace tarvex
