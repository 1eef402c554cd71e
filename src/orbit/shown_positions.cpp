#include "orbit/shown_positions.h"

namespace tarvex {
namespace {

bool batched(const Satellite& sat) {
  return sat.vis && (sat.kind == SAT_NORMAL || sat.kind == SAT_GEO) && sat.kepler.sgp4_coef &&
         sgp4_batch_covers(sat.kepler.sgp4_in, *sat.kepler.sgp4_coef);
}

}  // namespace

void ShownPositions::propagate(const SatList& sats, double jd) {
  held_ = 0;
  cursor_ = 0;
  // The batch is built again only when the shown sets are not those it holds, in order
  // (an element reload gives new coefficient blocks, a list change new records).
  std::size_t n = 0;
  bool same = true;
  for (const Satellite& sat : sats) {
    if (!batched(sat)) continue;
    const Entry e{&sat, sat.kepler.sgp4_coef.get(), sat.kepler.sgp4_in.epoch_jd};
    same = same && n < entries_.size() && entries_[n].sat == e.sat && entries_[n].coef == e.coef &&
           entries_[n].epoch_jd == e.epoch_jd;
    ++n;
  }
  if (n < kMinSets) return;
  if (!same || n != entries_.size()) {
    entries_.clear();
    batch_.clear();
    for (const Satellite& sat : sats) {
      if (!batched(sat)) continue;
      entries_.push_back({&sat, sat.kepler.sgp4_coef.get(), sat.kepler.sgp4_in.epoch_jd});
      batch_.add(sat.kepler.sgp4_in, sat.kepler.sgp4_coef);
    }
    tsince_.resize(n);
    x_.resize(n);
    y_.resize(n);
    z_.resize(n);
    status_.resize(n);
    out_.resize(n);
  }
  // The time from the epoch as sgp4()'s callers compute it.
  for (std::size_t i = 0; i < n; ++i) tsince_[i] = (jd - entries_[i].epoch_jd) * 24.0 * 60.0;
  batch_.propagate(tsince_.data(), {x_.data(), y_.data(), z_.data(), status_.data()});
  for (std::size_t i = 0; i < n; ++i) {
    out_[i].km[0] = x_[i];
    out_[i].km[1] = y_[i];
    out_[i].km[2] = z_[i];
    out_[i].status = status_[i];
  }
  held_ = n;
}

const PropagatedPosition* ShownPositions::find(const Satellite& sat) {
  // Out of order (never in a tick) the answer is null: the satellite is computed alone.
  if (cursor_ < held_ && entries_[cursor_].sat == &sat) return &out_[cursor_++];
  return nullptr;
}

}  // namespace tarvex
