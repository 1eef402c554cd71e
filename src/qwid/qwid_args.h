// Typed argument lists for the layer's list-taking operations.
//
// Several operations take open-ended lists whose shape is only known at run time
// (Pack's child/option pairs ending with NULL, Create_ButtonArray's kind/name/extras
// entries ending with 0, Create_Choice's labels followed by a format and its values).
// C varargs would read such lists blindly: a wrong type or a missing terminator is
// undefined behaviour. Here the call sites keep their familiar shape, e.g.
//   Pack("Connection", 'v', entry, 1, button, -1, NULL);
// but a variadic template turns every argument into a tagged QArg first, and the
// operation walks them with a QArgs cursor that checks each type and reports the end
// of the list as a terminator instead of running past it.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <type_traits>
#include <utility>

struct QArg {
  enum class Kind { Null, Int, Double, Str, Ptr, Func };
  Kind kind = Kind::Null;
  long long i = 0;
  double d = 0.0;
  const char* s = nullptr;
  void* p = nullptr;
  GCallback f = nullptr;

  QArg(std::nullptr_t) {}
  template <class T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>)
  QArg(T v) : kind(Kind::Int), i(static_cast<long long>(v)) {}
  template <class T>
    requires std::is_floating_point_v<T>
  QArg(T v) : kind(Kind::Double), d(static_cast<double>(v)) {}
  QArg(const char* v) : kind(v ? Kind::Str : Kind::Null), s(v) {}
  QArg(char* v) : kind(v ? Kind::Str : Kind::Null), s(v) {}
  template <class T>
    requires(!std::is_same_v<std::remove_cv_t<T>, char> && !std::is_function_v<T>)
  QArg(T* v) : kind(v ? Kind::Ptr : Kind::Null), p(const_cast<void*>(static_cast<const void*>(v))) {}
  template <class R, class... P>
  QArg(R (*fn)(P...)) : kind(fn ? Kind::Func : Kind::Null), f(reinterpret_cast<GCallback>(fn)) {}

  // A literal 0 or NULL in a pointer position ends a list just as a null pointer does.
  bool is_null() const { return kind == Kind::Null || (kind == Kind::Int && i == 0); }
};

// Cursor over a typed list. Reading past the end yields the "null" of each type, so a
// list whose terminator was forgotten ends there instead of reading stray memory. A
// value of the wrong kind is reported on standard error and read as null/zero.
class QArgs {
 public:
  QArgs(const QArg* a, std::size_t n) : a_(a), n_(n) {}
  QArgs() = default;

  bool at_end() const { return pos_ >= n_; }
  std::size_t remaining() const { return pos_ < n_ ? n_ - pos_ : 0; }
  const QArg* peek() const { return at_end() ? nullptr : &a_[pos_]; }
  void skip(std::size_t k = 1) { pos_ = (pos_ + k < n_) ? pos_ + k : n_; }

  long long next_int(const char* what = "int");
  double next_double(const char* what = "double");
  const char* next_str(const char* what = "string");
  void* next_ptr(const char* what = "pointer");
  GCallback next_func(const char* what = "callback");

 private:
  const QArg* a_ = nullptr;
  std::size_t n_ = 0;
  std::size_t pos_ = 0;
};

// Callback parameter: any plain function pointer (GTK hands callbacks of several
// signatures to the layer), a GCallback, or NULL.
struct QwidCallback {
  GCallback f = nullptr;
  QwidCallback() = default;
  QwidCallback(GCallback g) : f(g) {}
  template <class R, class... P>
  QwidCallback(R (*g)(P...)) : f(reinterpret_cast<GCallback>(g)) {}
  // A lambda without captures, through its function pointer.
  template <class L>
    requires(std::is_class_v<L> && requires(L l) { +l; } &&
             std::is_function_v<std::remove_pointer_t<decltype(+std::declval<L>())>>)
  QwidCallback(L l) : QwidCallback(+l) {}
  explicit operator bool() const { return f != nullptr; }
};
