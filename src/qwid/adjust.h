// Adjustable numeric controls: scales, spin buttons (also with a hexadecimal entry),
// scroll bars, the scroll-bar frame of a canvas, and colour buttons.
//
// Every numeric control keeps its adjustment under "ADJ", and the adjustment keeps the
// control under "ADJ" and "PARENT_IS", so callbacks (which get the adjustment) can
// start lookups from it. Ranges come from a compact number format such as "%3d%d%d"
// (value, lower, upper) or "%3.1f%f%f%f" (step, value, lower, upper).
#pragma once

#include <gtk/gtk.h>

#include "qwid/identity.h"
#include "qwid/qwid_args.h"

#define QWID_ADJ "ADJ"
#define QWID_PARENT_IS "PARENT_IS"

// Scans the next conversion of a number format from `p`: after "%", a leading number
// sets *width and ".n" sets *decimals (both persist across calls); "d" and "x" set
// *decimals to 0. Returns the position of the conversion letter ("d", "x", "f", "?"),
// or of the terminator when there is none.
const char* get_frmt(const char* p, int* width, int* decimals);

// The values a number format and its numbers give a control (see the step rules).
struct AdjustSpec {
  double value = 0, lower = 0, upper = 0;
  double step = 1, page = 10;
  int width = 5;      // field width of the last conversion
  int decimals = 2;   // decimals shown (0 for integer formats)
  bool floating = false;
  bool hex = false;
};
// `spin` selects the spin-button step rules, else the scale rules.
AdjustSpec read_adjust_spec(const char* frmt, QArgs numbers, bool spin);

// Horizontal ("h") or vertical ("v") scale with its label; NULL for any other `hv`.
GtkWidget* Create_Scale_v(const char* name, const char* hv, QwidCallback func, const char* frmt, QArgs numbers);
template <class... A>
GtkWidget* Create_Scale(const char* name, const char* hv, QwidCallback func, const char* frmt, A... numbers) {
  const QArg list[] = {QArg(numbers)..., QArg(nullptr)};
  return Create_Scale_v(name, hv, func, frmt, QArgs(list, sizeof...(A)));
}

// Spin button (with a hexadecimal entry for "x" formats), or its label box.
GtkWidget* Create_Spin_v(const char* name, QwidCallback func, const char* frmt, QArgs numbers);
template <class... A>
GtkWidget* Create_Spin(const char* name, QwidCallback func, const char* frmt, A... numbers) {
  const QArg list[] = {QArg(numbers)..., QArg(nullptr)};
  return Create_Spin_v(name, func, frmt, QArgs(list, sizeof...(A)));
}

// Vertical bar for `hv` "v", else horizontal, over min..max with the page size given.
GtkWidget* Create_Scrollbar(const char* name, const char* hv, double min, double max, double page_size,
                            QwidCallback func);

// Frames `wi` with the named scroll bars (or a plain scrolled window without names).
GtkWidget* Add_Scrollbars(GtkWidget* wi, const char* hname, const char* vname, QwidCallback func);

// The adjustment of a control, or NULL.
GtkAdjustment* qwid_get_adjustment(GtkWidget* control);

float Get_Adjust(GtkWidget* wdgt, const char* id);
float Get_Adjustc(GtkWidget* control);
// Sets the value (running the control's value callback); `frmt` only tells whether the
// caller meant a floating value ("%f") and is kept for the callers' sake.
int Set_Adjust(GtkWidget* wdgt, const char* id, const char* frmt, double value);
int Set_Adjustc(GtkWidget* control, const char* frmt, double value);

// Conversions of `frmt` in order set: lower, upper, step increment, page size, page
// increment; further ones are ignored.
int Set_Adjustbndc_v(GtkWidget* control, const char* frmt, QArgs numbers);
template <class... A>
int Set_Adjustbndc(GtkWidget* control, const char* frmt, A... numbers) {
  const QArg list[] = {QArg(numbers)..., QArg(nullptr)};
  return Set_Adjustbndc_v(control, frmt, QArgs(list, sizeof...(A)));
}
template <class... A>
int Set_Adjustbnd(GtkWidget* wdgt, const char* id, const char* frmt, A... numbers);

// Scroll bars of a view `width` x `height` units shown at zoom zx, zy from offset ox,
// oy: the offsets are clamped to the visible range and written back.
void Set_Scroll(GtkWidget* wnd, const char* idh, int width, int* ox, float* zx, const char* idv, int height,
                int* oy, float* zy);
void Set_Scrollc(GtkWidget* hadj, int width, int* ox, float* zx, GtkWidget* vadj, int height, int* oy,
                 float* zy);

// Colour button (8-bit components in `color`), or its label box.
GtkWidget* Create_Colorsel(const char* name, const GdkColor* color, QwidCallback func);
// 8-bit components widened to 16 bits (x 257), pixel 0.
GdkColor gdkclr_8216(GdkColor color);

// ---- template bodies ------------------------------------------------------------------
template <class... A>
int Set_Adjustbnd(GtkWidget* wdgt, const char* id, const char* frmt, A... numbers) {
  GtkWidget* w = Find_Widget(wdgt, id);
  if (!w) return 0;
  return Set_Adjustbndc(w, frmt, numbers...);
}
