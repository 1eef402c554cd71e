// The typed argument lists' cursor: each read checks the kind of the value it takes.
#include "qwid/qwid_args.h"

#include <cstdio>

namespace {

// Names are indexed by Kind, so their order must follow the enum: Null, Int, Double, Str, Ptr,
// Func.
void report_kind(const char* what, const QArg& a) {
  static const char* const names[] = {"null", "int", "double", "string", "pointer", "callback"};
  std::fprintf(stderr, "qwid: argument list: expected %s, got %s\n", what,
               names[static_cast<int>(a.kind)]);
}

}  // namespace

// Every read advances the cursor, even on a wrong kind, so later values stay at their positions; a
// Double is truncated toward zero, e.g. 2.9 reads as 2 and -2.9 as -2.
long long QArgs::next_int(const char* what) {
  if (at_end()) return 0;
  const QArg& a = a_[pos_++];
  if (a.kind == QArg::Kind::Int) return a.i;
  if (a.kind == QArg::Kind::Double) return static_cast<long long>(a.d);
  if (a.kind == QArg::Kind::Null) return 0;
  report_kind(what, a);
  return 0;
}

double QArgs::next_double(const char* what) {
  if (at_end()) return 0.0;
  const QArg& a = a_[pos_++];
  if (a.kind == QArg::Kind::Double) return a.d;
  if (a.kind == QArg::Kind::Int) return static_cast<double>(a.i);
  if (a.kind == QArg::Kind::Null) return 0.0;
  report_kind(what, a);
  return 0.0;
}

// A literal 0 counts as null here through is_null, so 0 or NULL ends a string list without a
// report.
const char* QArgs::next_str(const char* what) {
  if (at_end()) return nullptr;
  const QArg& a = a_[pos_++];
  if (a.kind == QArg::Kind::Str) return a.s;
  if (a.is_null()) return nullptr;
  report_kind(what, a);
  return nullptr;
}

// An int other than 0 in a pointer position is reported and read as null.
void* QArgs::next_ptr(const char* what) {
  if (at_end()) return nullptr;
  const QArg& a = a_[pos_++];
  if (a.kind == QArg::Kind::Ptr) return a.p;
  if (a.is_null()) return nullptr;
  report_kind(what, a);
  return nullptr;
}

GCallback QArgs::next_func(const char* what) {
  if (at_end()) return nullptr;
  const QArg& a = a_[pos_++];
  if (a.kind == QArg::Kind::Func) return a.f;
  if (a.is_null()) return nullptr;
  report_kind(what, a);
  return nullptr;
}
