// Labels, buttons, check and toggle buttons, radio groups, entries, LEDs and the
// table builder Create_ButtonArray, with their setters and getters by identifier.
//
// Every control carries its identifier (the name given at creation, marks included)
// and passes it to its callback as user data, so one callback can serve many controls.
#pragma once

#include <gtk/gtk.h>

#include "qwid/qwid_args.h"

// Widget kinds of Create_ButtonArray (also used by the menus).
typedef enum {
  UNDEF_BUTTON = 0,
  LABEL = 1,
  TOGGLE = 2,
  NTOGGLE = 3,
  BUTTON = 4,
  NBUTTON = 5,
  CHECK = 6,
  CHECKI = 7,
  RADIO = 8,
  LED = 9,
  RADIOs = 10,
  RADIOn = 11,
  ENTRY = 12,
  ENTRY_NOFUNC = 13,
  NENTRY = 14,
  HSCALE = 15,
  VSCALE = 16,
  NSCALE = 17,
  SPIN = 18,
  NSPIN = 19
} TYPE_BUT;

GtkWidget* Create_Label(const char* frmt, ...) G_GNUC_PRINTF(1, 2);
GtkWidget* Create_Button(const char* name, QwidCallback func);
GtkWidget* Create_Check(const char* name, QwidCallback func, gboolean clicked);
// "A/B" names show A while released and B while pressed (see Update_Togglelabel).
GtkWidget* Create_Toggle(const char* name, QwidCallback func, gboolean clicked);
gboolean Update_Togglelabel(GtkWidget* button);
GtkWidget* Create_Radio(const char* name, gboolean reset, QwidCallback func);
// The format sets the initial text and the width (its length + 2 characters);
// without `func` the entry is a read-only display field.
GtkWidget* Create_Entry(const char* name, QwidCallback func, const char* frmt, ...) G_GNUC_PRINTF(3, 4);
// The same with the text already formatted.
GtkWidget* Create_Entry_text(const char* name, QwidCallback func, const char* text);
GtkWidget* Create_Entry_compl(const char* name, QwidCallback func, const char* const* lijst, int len,
                              const char* frmt, ...) G_GNUC_PRINTF(5, 6);
void Add_To_Compllist(GtkWidget* w, const char* name, const char* str);

// Advances `ap` past the values that the conversions d, x, c, s and f of `s` take.
void adjust_valist(QArgs* ap, const char* s);

GtkWidget* Create_ButtonArray_v(const char* frame_name, QwidCallback func, int nh, QArgs entries);
// Create_ButtonArray(frame, func, nh, kind, name, extras..., kind, name, ..., 0):
// nh controls per row (per column for negative nh; 0 means 100).
template <class... A>
GtkWidget* Create_ButtonArray(const char* frame_name, QwidCallback func, int nh, A... entries) {
  const QArg list[] = {QArg(entries)..., QArg(nullptr)};
  return Create_ButtonArray_v(frame_name, func, nh, QArgs(list, sizeof...(A)));
}

int Set_Button(GtkWidget* button, const char* id, int state);
void Set_All_Buttons(GtkWidget* iwdgt, int state);
int Get_Button(GtkWidget* button, const char* id);
int Set_Local_Button(GtkWidget* wdgt, const char* id, int state);
int Get_Local_Button(GtkWidget* button, const char* id);
int Sense_Button(GtkWidget* widget, const char* id, int state);
int Show_Button(GtkWidget* widget, const char* id, int state);
gboolean Get_Options(GtkWidget* widget, const char* name, const char* id);
gboolean Get_Option(GtkWidget* widget, const char* name, const char* id, const char* req_name);

int Set_Entry(GtkWidget* wdgt, const char* id, const char* frmt, ...) G_GNUC_PRINTF(3, 4);
int Set_Local_Entry(GtkWidget* wdgt, const char* id, const char* frmt, ...) G_GNUC_PRINTF(3, 4);
int Set_Entry1(GtkWidget* wdgt, const char* id, const char* str);
const char* Get_Entry(GtkWidget* wdgt, const char* id);

// `rgb` is a 12-bit 0xRGB colour (0x0F0 green, 0xF00 red).
GtkWidget* Create_Led(const char* name, int rgb);
void Set_Led(GtkWidget* widget, const char* name, int rgb);
