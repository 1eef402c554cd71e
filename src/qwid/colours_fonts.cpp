// Widget colours (styles and rc styles, 8- and 12-bit colour values) and fonts.
#include "qwid/colours_fonts.h"

#include <cstdio>

// Multiplying by 257 repeats the byte in both halves of GDK's 16-bit component, so 0 maps to 0 and
// 255 to 65535 exactly; 128 becomes 32896 (0x8080). Each input is masked to its low byte first, so
// 256 acts as 0.
GdkColor qwid_color8(int r, int g, int b) {
  GdkColor c{};
  c.red = static_cast<guint16>((r & 0xff) * 257);
  c.green = static_cast<guint16>((g & 0xff) * 257);
  c.blue = static_cast<guint16>((b & 0xff) * 257);
  return c;
}

// The nibbles of 0xRGB are red (bits 8-11), green (4-7) and blue (0-3), and bits above 11 are
// ignored. Multiplying by 0x1111 repeats a nibble four times, so 0xF48 gives red 0xFFFF, green
// 0x4444 and blue 0x8888. The pixel field stays 0.
GdkColor qwid_color12(int rgb) {
  GdkColor c{};
  c.red = static_cast<guint16>(((rgb >> 8) & 0xf) * 0x1111);
  c.green = static_cast<guint16>(((rgb >> 4) & 0xf) * 0x1111);
  c.blue = static_cast<guint16>((rgb & 0xf) * 0x1111);
  return c;
}

int qwid_darker12(int rgb) {
  int out = 0;
  // Each nibble is handled on its own, from red down to blue, so a floored component never borrows
  // from its neighbour. For example 0xF41 becomes 0xD20, because 1 - 2 is floored to 0.
  for (int shift = 8; shift >= 0; shift -= 4) {
    int nib = ((rgb >> shift) & 0xf) - 2;
    if (nib < 0) nib = 0;
    out |= nib << shift;
  }
  return out;
}

namespace {

// A letter maps to the bit of the style field it sets. Any other value counts as a mask of its low
// four bits, so 3 sets fg and bg and 15 sets all four; an unknown letter such as 'x' (0x78) falls
// to its low bits and gives 8.
int letter_mask(int fb) {
  switch (fb) {
    case 'f': return 1;
    case 'b': return 2;
    case 't': return 4;
    case 'B': return 8;
    default: return fb & 0xf;
  }
}

// The argument order normal, prelight, active, selected, insensitive, as GTK states.
constexpr GtkStateType kStateOrder[5] = {GTK_STATE_NORMAL, GTK_STATE_PRELIGHT, GTK_STATE_ACTIVE,
                                         GTK_STATE_SELECTED, GTK_STATE_INSENSITIVE};

}  // namespace

GtkStyle* Create_Style(int fb, GdkColor* normal, GdkColor* prelight, GdkColor* active,
                       GdkColor* selected, GdkColor* insensitive) {
  // The style starts from GTK's defaults, so states and fields left unset keep default colours.
  // The caller owns the returned reference.
  GtkStyle* style = gtk_style_new();
  GdkColor* colours[5] = {normal, prelight, active, selected, insensitive};
  const int mask = letter_mask(fb);
  for (int k = 0; k < 5; k++) {
    if (!colours[k]) continue;
    const GtkStateType s = kStateOrder[k];
    if (mask & 1) style->fg[s] = *colours[k];
    if (mask & 2) style->bg[s] = *colours[k];
    if (mask & 4) style->text[s] = *colours[k];
    if (mask & 8) style->base[s] = *colours[k];
  }
  return style;
}

GtkRcStyle* Create_RcStyle(int flag, GdkColor* normal, GdkColor* prelight, GdkColor* active,
                           GdkColor* selected, GdkColor* insensitive) {
  GtkRcStyle* rc = gtk_rc_style_new();
  GdkColor* colours[5] = {normal, prelight, active, selected, insensitive};
  for (int k = 0; k < 5; k++) {
    if (!colours[k]) continue;
    const GtkStateType s = kStateOrder[k];
    // Only a flag equal to exactly one field sets a colour. Any other value, including a
    // combination of flags, skips every state through the default branch.
    switch (flag) {
      case GTK_RC_FG: rc->fg[s] = *colours[k]; break;
      case GTK_RC_BG: rc->bg[s] = *colours[k]; break;
      case GTK_RC_TEXT: rc->text[s] = *colours[k]; break;
      case GTK_RC_BASE: rc->base[s] = *colours[k]; break;
      default: continue;
    }
    // GTK applies only the colours whose flag bit is set, so without this the colour stored above
    // would be ignored when merging. Flags accumulate per state.
    rc->color_flags[s] = static_cast<GtkRcFlags>(rc->color_flags[s] | flag);
  }
  return rc;
}

void Set_Color2(GtkWidget* widget, int fb, GdkColor* normal, GdkColor* prelight, GdkColor* active,
                GdkColor* selected, GdkColor* insensitive) {
  if (!widget) return;
  GtkStyle* style = Create_Style(fb, normal, prelight, active, selected, insensitive);
  // The widget's style is replaced whole, and GTK takes its own reference, so the one from
  // Create_Style is dropped right after.
  gtk_widget_set_style(widget, style);
  g_object_unref(style);
}

void Set_Color(GtkWidget* widget, int flag, GdkColor* normal, GdkColor* prelight, GdkColor* active,
               GdkColor* selected, GdkColor* insensitive) {
  if (!widget) return;
  GtkRcStyle* rc = Create_RcStyle(flag, normal, prelight, active, selected, insensitive);
  // Only the flagged colours are merged over the widget's theme, and GTK keeps its own copy, so
  // the local reference is released.
  gtk_widget_modify_style(widget, rc);
  g_object_unref(rc);
}

void Set_Widgetcolor(GtkWidget* widget, int fb, int r, int g, int b) {
  GdkColor c = qwid_color8(r, g, b);
  Set_Color2(widget, fb, &c, &c, &c, &c, &c);
}

void Set_Widgetcolor1(GtkWidget* widget, int fb, int r, int g, int b) {
  GdkColor c = qwid_color8(r, g, b);
  // Any value other than 'B', 'b' or 't', including a numeric mask, selects the foreground here,
  // unlike the mask path of Set_Widgetcolor.
  const int flag = fb == 'B' ? GTK_RC_BASE : fb == 'b' ? GTK_RC_BG : fb == 't' ? GTK_RC_TEXT : GTK_RC_FG;
  Set_Color(widget, flag, &c, &c, &c, &c, &c);
}

void Set_Widgetcolor4(GtkWidget* widget, int gtkrc, int rgb) {
  GdkColor c = qwid_color12(rgb);
  Set_Color2(widget, gtkrc, &c, &c, &c, &c, &c);
}

void Set_Buttoncolor(GtkWidget* widget, int rgb) {
  GdkColor c = qwid_color12(rgb);
  GdkColor d = qwid_color12(qwid_darker12(rgb));
  // Active and selected get the darker shade, so a pressed button darkens; normal, prelight and
  // insensitive keep the given colour.
  Set_Color2(widget, 'b', &c, &c, &d, &d, &c);
}

void Set_Buttoncolor1(GtkWidget* widget, int rgb) {
  GdkColor c = qwid_color12(rgb);
  GdkColor d = qwid_color12(qwid_darker12(rgb));
  Set_Color(widget, GTK_RC_BG, &c, &c, &d, &d, &c);
}

// ==== fonts =========================================================================

GdkFont* get_font(int size) {
  char name[128];
  // The size fills the point-size field of the X font name. gdk_font_load gives NULL when no
  // server font matches.
  std::snprintf(name, sizeof name, "-adobe-helvetica-medium-r-normal-*-*-%d-*-*-p-*-iso8859-1", size);
  return gdk_font_load(name);
}

int set_fontsize(int size) {
  // A size of 0 returns 120 at once, without loading a font. A negative size is tested as 120. The
  // font is loaded only to check that it exists and is released at once; 0 means no such font.
  if (size == 0) return 120;
  if (size < 0) size = 120;
  GdkFont* f = get_font(size);
  if (!f) return 0;
  gdk_font_unref(f);
  return size;
}
