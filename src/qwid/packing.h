// The two packers that lay out every window.
//
// Each call makes one box (or paned container), packs the children given to it, wraps
// the box in a titled frame and, for SPack with "s", in a scrolled window, and returns
// the outermost widget, so a whole dialog is one nested expression:
//   SPack("Rotor", "v", Pack(NULL, 'h', a, 1, b, -1, NULL), "ef1", c, "E1", NULL);
// The child lists end at the first NULL child.
#pragma once

#include <gtk/gtk.h>

#include "qwid/qwid_args.h"

// hv: 'H'/'V' homogeneous horizontal/vertical, 'v' vertical, anything else horizontal.
// Child options: negative = expand and fill with padding |n|, else natural size with
// padding n; drawing areas and scrolled windows always expand and fill.
GtkWidget* Pack_v(const char* label, char hv, QArgs children);
// hv letters: h/v direction, H homogeneous, digits spacing, p paned, s scrolled
// (placement TR/BL/BR). Child options: e expand, f fill, digits padding, E from the
// end, a automatic.
GtkWidget* SPack_v(const char* label, const char* hv, QArgs children);

template <class... A>
GtkWidget* Pack(const char* label, char hv, A... children) {
  const QArg list[] = {QArg(children)..., QArg(nullptr)};
  return Pack_v(label, hv, QArgs(list, sizeof...(A)));
}

template <class... A>
GtkWidget* SPack(const char* label, const char* hv, A... children) {
  const QArg list[] = {QArg(children)..., QArg(nullptr)};
  return SPack_v(label, hv, QArgs(list, sizeof...(A)));
}
