// List operations on the satellite, element-file and pass lists, and the element
// initialisation that derives the model input and the orbit summary from a set.
#include "orbit/records.h"

#include <atomic>
#include <utility>

#include "platform/capacity.h"
#include "platform/name_text.h"

namespace tarvex {

// Copies every listed field, the id included, so a copy names the same satellite; the external
// file handle is not copied and stays empty in the copy.
Satellite::Satellite(const Satellite& o)
    : id(o.id), name(o.name), moon_phase(o.moon_phase), kepler(o.kepler),
      kepler_orig(o.kepler_orig), orbit(o.orbit), subsat(o.subsat), look(o.look),
      sel_pass_maxelev(o.sel_pass_maxelev), vis(o.vis), sel(o.sel), kind(o.kind),
      freq_high(o.freq_high), freq_low(o.freq_low), freq_mark(o.freq_mark), pass(o.pass),
      extpos_path(o.extpos_path) {}  // an open external position file is not shared

// Copy-then-move, because the defaulted copy assignment cannot copy the unique_ptr; the move
// replaces this record's handle, and FileCloser closes any file it held.
Satellite& Satellite::operator=(const Satellite& o) {
  if (this != &o) {
    Satellite copy(o);
    *this = std::move(copy);
  }
  return *this;
}

void Satellite::set_name(std::string_view n) { name = clean_name(n, kNameCap - 1); }

// Counting starts at 1, so kNoSat is not handed out; relaxed order suffices because only distinct
// values matter.
SatId new_sat_id() {
  static std::atomic<SatId> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

Satellite& sat_append(SatList& list) { return list.emplace_back(); }

// Linear scan with exact name match; with duplicate names the earliest record wins.
Satellite* sat_find(SatList& list, std::string_view name) {
  for (auto& s : list)
    if (s.name == name) return &s;
  return nullptr;
}

const Satellite* sat_find(const SatList& list, std::string_view name) {
  for (const auto& s : list)
    if (s.name == name) return &s;
  return nullptr;
}

Satellite* sat_by_id(SatList& list, SatId id) {
  if (id == kNoSat) return nullptr;
  for (auto& s : list)
    if (s.id == id) return &s;
  return nullptr;
}

const Satellite* sat_by_id(const SatList& list, SatId id) {
  if (id == kNoSat) return nullptr;
  for (const auto& s : list)
    if (s.id == id) return &s;
  return nullptr;
}

// Matches by address: a pointer not in the list leaves the list unchanged and still gets the head
// back.
Satellite* sat_unlink(SatList& list, Satellite* sat) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (&*it == sat) {
      list.erase(it);
      break;
    }
  }
  return list.empty() ? nullptr : &list.front();
}

// Returns only the missing entries, SUN before MOON; when both exist the result is empty.
SatList add_sun_moon(const SatList& list) {
  SatList front;
  if (!sat_find(list, "SUN")) {
    Satellite& s = sat_append(front);
    s.set_name("SUN");
    s.kind = SAT_SUN;
    s.orbit.height = kSunHeightInitial;
  }
  if (!sat_find(list, "MOON")) {
    Satellite& s = sat_append(front);
    s.set_name("MOON");
    s.kind = SAT_MOON;
    s.orbit.height = kMoonHeightInitial;
  }
  return front;
}

// An existing record keeps its place, but its kind and height are reset on every call.
Satellite& add_fixed(SatList& list) {
  Satellite* s = sat_find(list, "FIXED");
  if (!s) {
    s = &list.emplace_front();
    s->set_name("FIXED");
  }
  s->kind = SAT_FIXED;
  s->orbit.height = kFixedHeight;
  return *s;
}

// Main records with no namesake in fresh are dropped. For duplicate names in main, the last one's
// vis, sel, kind and id win. Example: main [SUN, A(id 7)], fresh [A, B] gives [SUN, A(id 7), B].
void replace_elements(SatList& main, SatList&& fresh) {
  for (auto it = main.begin(); it != main.end();) {
    if (it->kind == SAT_NORMAL || it->kind == SAT_GEO) {
      if (Satellite* n = sat_find(fresh, it->name)) {
        n->vis = it->vis;
        n->sel = it->sel;
        n->kind = it->kind;
        n->id = it->id;  // whoever follows or predicted it still finds it
      }
      it = main.erase(it);
    } else {
      ++it;
    }
  }
  // Splice moves the nodes without copying and leaves fresh empty.
  main.splice(main.end(), fresh);
}

KeplerFile& file_append(KeplerFileList& list) { return list.emplace_back(); }

void file_list_free(KeplerFileList& list) { list.clear(); }

PassInfo& pass_append(PassList& list) { return list.emplace_back(); }

}  // namespace tarvex
