// SGP4 for many element sets at once, or for one set at many times: the coefficients
// side by side, one array per quantity, and the propagation written as loops over
// them that the compiler turns into vector instructions. Near-earth sets only (period
// below 225 minutes); every other set, and every value the loops cannot vouch for (a
// failed or nearly failed propagation, a Kepler solution that does not settle, an
// angle too large for their trigonometry), is computed by sgp4() itself.
//
// Agreement with sgp4(): the status is the same, and a position differs by less than
// a millimetre (the two differ only in the rounding of their sines and cosines and
// where they stop Kepler's iteration; the tests hold them to 1 mm over every set of the
// test fixture).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "orbit/sgp4.h"

namespace tarvex {

// Whether the loops take the set; sgp4() does the others.
bool sgp4_batch_covers(const Sgp4Input& in, const Sgp4Coef& coef);

// Where the positions go: x, y, z in km as sgp4 gives them, and its status, for each
// entry.
struct Sgp4Out {
  double* x;
  double* y;
  double* z;
  int* status;
};

// Many element sets, each propagated to its own time.
class Sgp4Batch {
 public:
  void clear();
  // Adds a set (copied; the coefficient block is shared) and returns its index.
  std::size_t add(const Sgp4Input& in, std::shared_ptr<const Sgp4Coef> coef);
  std::size_t size() const { return inputs_.size(); }

  // Set i at tsince[i] minutes from its epoch, for every set.
  void propagate(const double* tsince, const Sgp4Out& out) const;

  // The quantities the loops read, one array each.
  enum Field : int;
  static constexpr int kFieldCount = 32;

 private:
  std::vector<double> fields_[kFieldCount];
  std::vector<unsigned char> covered_;
  std::vector<Sgp4Input> inputs_;
  std::vector<std::shared_ptr<const Sgp4Coef>> coefs_;
};

// One element set, prepared once, at many times.
class Sgp4Series {
 public:
  Sgp4Series(const Sgp4Input& in, const Sgp4Coef& coef);  // both copied
  // The set at tsince[0..n) minutes from its epoch.
  void propagate(const double* tsince, std::size_t n, const Sgp4Out& out) const;

 private:
  Sgp4Input in_;
  Sgp4Coef coef_;
  bool covered_;
  double values_[Sgp4Batch::kFieldCount] = {};  // the quantities the loops read
};

// One element set at n times (minutes from its epoch).
void sgp4_times(const Sgp4Input& in, const Sgp4Coef& coef, const double* tsince, std::size_t n,
                const Sgp4Out& out);

}  // namespace tarvex
