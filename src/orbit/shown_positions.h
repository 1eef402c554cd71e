// The positions of every shown satellite at one tick, propagated together: the batched
// SGP4 (orbit/sgp4_batch.h) takes the near-earth sets side by side, where one call per
// satellite would compute them one after the other. With a catalogue on the map that is
// most of a tick's propagations.
//
// A position from here lies within a millimetre of sgp4()'s (the batch's own bound),
// far below what the map or the list shows: single-precision coordinates are 0.5 m
// apart at a low orbit's radius, and the shown angles are rounded to a tenth of a
// degree. The followed satellite, whose numbers drive the rotor and the status fields,
// is left to sgp4() itself.
#pragma once

#include <cstddef>
#include <vector>

#include "orbit/look.h"
#include "orbit/records.h"
#include "orbit/sgp4_batch.h"

namespace tarvex {

class ShownPositions {
 public:
  // Propagates the shown satellites of `sats` that the batch takes to Julian date `jd`,
  // when there are enough of them to be worth it; otherwise holds none. Allocates only
  // when the shown sets change.
  void propagate(const SatList& sats, double jd);

  // The position of `sat` from the last propagate(), or null. To be asked in list
  // order, as the tick goes through the list: each answer costs one comparison, and a
  // satellite asked out of order gets null.
  const PropagatedPosition* find(const Satellite& sat);

  // How many positions the last propagate() gave.
  std::size_t size() const { return held_; }

  // Fewer shown sets than this are left to sgp4() one by one.
  static constexpr std::size_t kMinSets = 8;

 private:
  struct Entry {
    const Satellite* sat;
    const Sgp4Coef* coef;
    double epoch_jd;
  };
  std::vector<Entry> entries_;
  Sgp4Batch batch_;
  std::vector<double> tsince_, x_, y_, z_;
  std::vector<int> status_;
  std::vector<PropagatedPosition> out_;
  std::size_t held_ = 0;    // entries with a position from the last propagate()
  std::size_t cursor_ = 0;  // where find() looks first
};

}  // namespace tarvex
