// Widget colours and fonts.
#pragma once

#include <gtk/gtk.h>

// ---- colours -------------------------------------------------------------------------
// `fb`: 'f' foreground, 'b' background, 't' text, 'B' base, or a mask of 1 (fg),
// 2 (bg), 4 (text), 8 (base) for the style-replacement path.
void Set_Widgetcolor(GtkWidget* widget, int fb, int r, int g, int b);   // replacement
void Set_Widgetcolor1(GtkWidget* widget, int fb, int r, int g, int b);  // modification
void Set_Widgetcolor4(GtkWidget* widget, int gtkrc, int rgb);           // 12-bit 0xRGB
void Set_Buttoncolor(GtkWidget* widget, int rgb);
void Set_Buttoncolor1(GtkWidget* widget, int rgb);
// Colours for the states normal, prelight, active, selected, insensitive; NULL skips.
void Set_Color(GtkWidget* widget, int flag, GdkColor* normal, GdkColor* prelight,
               GdkColor* active, GdkColor* selected, GdkColor* insensitive);
void Set_Color2(GtkWidget* widget, int fb, GdkColor* normal, GdkColor* prelight,
                GdkColor* active, GdkColor* selected, GdkColor* insensitive);
GtkStyle* Create_Style(int fb, GdkColor* normal, GdkColor* prelight, GdkColor* active,
                       GdkColor* selected, GdkColor* insensitive);
GtkRcStyle* Create_RcStyle(int flag, GdkColor* normal, GdkColor* prelight, GdkColor* active,
                           GdkColor* selected, GdkColor* insensitive);
// 8-bit components widened to GDK's 16 bits (× 257) and 12-bit 0xRGB (nibble × 0x1111).
GdkColor qwid_color8(int r, int g, int b);
GdkColor qwid_color12(int rgb);
// The darker 12-bit colour of a pressed button: each nibble minus 2, floored at 0.
int qwid_darker12(int rgb);

// ---- fonts ---------------------------------------------------------------------------
// Sizes in tenths of a point.
GdkFont* get_font(int size);
int set_fontsize(int size);
