// Scales, spin buttons, scroll bars, canvas scroll frames and colour buttons.
//
// Identifiers are kept as private copies even where callers traditionally passed
// string literals: rows of controls are named from formatted buffers ("%s%d"), and a
// copy cannot dangle when such a buffer is reused.
#include "qwid/adjust.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/numbers.h"
#include "qwid/identity.h"
#include "qwid/packing.h"

namespace {

// Links control and adjustment both ways. A value callback receives only the adjustment, so its
// QWID_ADJ and QWID_PARENT_IS links lead back to the control; qwid_get_adjustment follows the
// control's link.
void link_adjustment(GtkWidget* control, GtkObject* adj) {
  gtk_object_set_data(GTK_OBJECT(control), QWID_ADJ, adj);
  gtk_object_set_data(adj, QWID_ADJ, control);
  gtk_object_set_data(adj, QWID_PARENT_IS, control);
}

void connect_value(GtkObject* adj, QwidCallback func, const char* id) {
  // The user data is the identifier copy stored on the control, or null; without a callback
  // nothing is connected.
  if (func) g_signal_connect(adj, "value-changed", func.f, const_cast<char*>(id));
}


// ---- hexadecimal spin buttons ----------------------------------------------------------

void hex_show(GtkAdjustment* adj, gpointer entry) {
  char text[32];
  // Cut to a whole number and shown in lowercase hexadecimal: 255.7 shows as "ff".
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(static_cast<long long>(gtk_adjustment_get_value(adj))));
  gtk_entry_set_text(GTK_ENTRY(entry), text);
}

void hex_enter(GtkWidget* entry, gpointer adj) {
  // Runs on Enter in the entry; the text is read in base 16.
  const std::optional<long> v = tarvex::parse_long(gtk_entry_get_text(GTK_ENTRY(entry)), 16);
  if (!v) {
    // Nothing hexadecimal typed: show the value again rather than jump to 0.
    hex_show(GTK_ADJUSTMENT(adj), entry);
    return;
  }
  gtk_adjustment_set_value(GTK_ADJUSTMENT(adj), static_cast<double>(*v));
  // Shown again because setting an unchanged value emits no "value-changed": a retyped "0FF" for
  // 255 would otherwise stay as typed rather than "ff".
  hex_show(GTK_ADJUSTMENT(adj), entry);
}

}  // namespace

// Reads from the next '%' to its conversion letter and returns there, so the caller takes the
// letter and resumes after it. Example: "%3.1f%f" sets width 3 and decimals 1, and returns at the
// first 'f'.
const char* get_frmt(const char* p, int* width, int* decimals) {
  if (!p) return p;
  while (*p && *p != '%') ++p;
  if (!*p) return p;
  ++p;
  if (*p >= '0' && *p <= '9') {
    int w = 0;
    while (*p >= '0' && *p <= '9') {
      // Digits past the cap still advance but stop growing the number: "%12345d" gives width 1234.
      if (w < 1000) w = w * 10 + (*p - '0');
      ++p;
    }
    if (width) *width = w;
  }
  while (*p && !std::strchr("dxf?", *p)) {
    if (*p == '.') {
      ++p;
      int d = 0;
      while (*p >= '0' && *p <= '9') {
        if (d < 100) d = d * 10 + (*p - '0');
        ++p;
      }
      if (decimals) *decimals = d;
      continue;
    }
    ++p;
  }
  // Only integer conversions reset decimals; in "%3.1f%f%f" every conversion keeps the one
  // decimal.
  if ((*p == 'd' || *p == 'x') && decimals) *decimals = 0;
  return p;
}

// Each conversion but '?' takes one number, and the last three taken become value, lower and
// upper. A number pushed out of that window sets the step of spin buttons and integer formats. The
// last conversion decides step and page. Example, spin, "%3.1f%f%f%f" with 0.5, 2, 0, 10: value 2,
// range 0..10, step 0.5, page 50. With fewer numbers the front stays 0: "%d" with 7 gives value 0,
// range 0..7.
AdjustSpec read_adjust_spec(const char* frmt, QArgs numbers, bool spin) {
  AdjustSpec s;
  double window[3] = {0, 0, 0};
  const char* p = frmt;
  while (p && *p) {
    p = get_frmt(p, &s.width, &s.decimals);
    if (!*p) break;
    const char conv = *p++;
    if (conv == '?') continue;
    const bool f = conv == 'f';
    const double n = f ? numbers.next_double("number") : static_cast<double>(numbers.next_int("number"));
    const double pushed = window[0];
    window[0] = window[1];
    window[1] = window[2];
    window[2] = n;
    // The finest step the decimals allow: 2 gives 0.01; 0, left by an earlier integer conversion,
    // gives 0.1.
    const double fine = s.decimals == 0 ? 0.1 : std::pow(10.0, -s.decimals);
    if (f) {
      s.floating = true;
      if (spin) {
        s.step = pushed != 0 ? pushed : fine;
        s.page = s.step * 100;
      } else {
        s.step = fine;
        s.page = 1;
      }
    } else {
      // At least 1: "%d%d%d" with 5, 0, 100 steps by 1, while "%d%d%d%d" with 5, 50, 0, 100 steps
      // by 5.
      s.step = pushed < 1 ? 1 : pushed;
      s.page = 10;
      if (conv == 'x' && spin) s.hex = true;
    }
  }
  s.value = window[0];
  s.lower = window[1];
  s.upper = window[2];
  return s;
}

GtkWidget* Create_Scale_v(const char* name, const char* hv, QwidCallback func, const char* frmt, QArgs numbers) {
  // Only exactly "h" or "v" is accepted; anything else, null included, creates nothing.
  if (!hv || (std::strcmp(hv, "h") != 0 && std::strcmp(hv, "v") != 0)) return nullptr;
  const bool horizontal = hv[0] == 'h';
  const AdjustSpec s = read_adjust_spec(frmt, numbers, false);
  GtkWidget* box = horizontal ? gtk_hbox_new(FALSE, 0) : gtk_vbox_new(FALSE, 0);
  GtkWidget* label = gtk_label_new(name ? name : "");
  gtk_misc_set_alignment(GTK_MISC(label), 0.5, 0.5);
  gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 10);
  // The page increment equals the step: clicking beside the knob moves one step.
  GtkObject* adj = gtk_adjustment_new(s.value, s.lower, s.upper, s.step, s.step, 0);
  GtkWidget* scale = horizontal ? gtk_hscale_new(GTK_ADJUSTMENT(adj)) : gtk_vscale_new(GTK_ADJUSTMENT(adj));
  // With the delayed policy the value, and so the callback, changes once the slider comes to rest,
  // not at each motion.
  gtk_range_set_update_policy(GTK_RANGE(scale), GTK_UPDATE_DELAYED);
  gtk_widget_set_size_request(scale, 70, 0);
  gtk_scale_set_digits(GTK_SCALE(scale), s.floating ? s.decimals : 0);
  gtk_box_pack_start(GTK_BOX(box), scale, TRUE, TRUE, 0);
  const char* id = nullptr;
  if (name) {
    // The scale, which holds the adjustment, keeps the identifier that the callback receives; the
    // returned box gets the name as its top identifier.
    id = qwid_keep_copy(scale, QWID_ID, name);
    qwid_keep_copy(box, QWID_TOP_ID, name);
  }
  link_adjustment(scale, adj);
  connect_value(adj, func, id);
  gtk_widget_show_all(box);
  return box;
}

GtkWidget* Create_Spin_v(const char* name, QwidCallback func, const char* frmt, QArgs numbers) {
  const AdjustSpec s = read_adjust_spec(frmt, numbers, true);
  GtkWidget* lbox = add_label(name);
  GtkObject* adj = gtk_adjustment_new(s.value, s.lower, s.upper, s.step, s.page, 0);
  const int digits = s.floating ? s.decimals : 0;
  GtkWidget* spin = gtk_spin_button_new(GTK_ADJUSTMENT(adj), 1, static_cast<guint>(digits));
  gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(spin), TRUE);
  gtk_spin_button_set_wrap(GTK_SPIN_BUTTON(spin), FALSE);
  // Room for the format width, the decimals and five more characters: "%3.1f" gives 9.
  gtk_entry_set_width_chars(GTK_ENTRY(spin), s.width + digits + 5);
  const char* id = name ? Add_WidgetID(spin, name) : nullptr;
  GtkWidget* unit = spin;
  // An 'x' format puts a three-character hexadecimal entry before a narrowed spin button. The two
  // signals keep entry and adjustment in step, and the first hex_show fills the entry before any
  // change has happened.
  if (s.hex) {
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 3);
    gtk_widget_set_size_request(spin, 20, 0);
    unit = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(unit), entry, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(unit), spin, FALSE, FALSE, 0);
    g_signal_connect(adj, "value-changed", G_CALLBACK(hex_show), entry);
    g_signal_connect(entry, "activate", G_CALLBACK(hex_enter), adj);
    hex_show(GTK_ADJUSTMENT(adj), entry);
  }
  link_adjustment(spin, adj);
  connect_value(adj, func, id);
  // With a label, the label box is returned under the top identifier; without one, the spin, or
  // the box holding it with the hexadecimal entry, is returned.
  if (lbox) {
    if (name) qwid_keep_copy(lbox, QWID_TOP_ID, name);
    gtk_box_pack_start(GTK_BOX(lbox), unit, FALSE, FALSE, 0);
    gtk_widget_show_all(lbox);
    return lbox;
  }
  gtk_widget_show_all(unit);
  return unit;
}

GtkWidget* Create_Scrollbar(const char* name, const char* hv, double min, double max, double page_size,
                            QwidCallback func) {
  // The bar moves over min to max less one page, in tenths of a page; Add_Scrollbars' 0, 10, 10
  // leaves it no movement until Set_Scrollc sets real bounds.
  GtkObject* adj = gtk_adjustment_new(min, min, max, page_size / 10, page_size, page_size);
  GtkWidget* bar = (hv && std::strcmp(hv, "v") == 0) ? gtk_vscrollbar_new(GTK_ADJUSTMENT(adj))
                                                     : gtk_hscrollbar_new(GTK_ADJUSTMENT(adj));
  const char* id = name ? qwid_keep_copy(bar, QWID_ID, name) : nullptr;
  link_adjustment(bar, adj);
  connect_value(adj, func, id);
  gtk_widget_show(bar);
  return bar;
}

GtkWidget* Add_Scrollbars(GtkWidget* wi, const char* hname, const char* vname, QwidCallback func) {
  if (!wi) return nullptr;
  GtkWidget* result = nullptr;
  GtkWidget* hbar = nullptr;
  GtkWidget* vbar = nullptr;
  // Without names, a scrolled window moves `wi` itself; named bars are only packed beside it and
  // report their values to `func`.
  if (!hname && !vname) {
    result = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(result), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(result), wi);
    gtk_widget_show(result);
  } else {
    if (hname) hbar = Create_Scrollbar(hname, "h", 0, 10, 10, func);
    if (vname) vbar = Create_Scrollbar(vname, "v", 0, 10, 10, func);
    if (vbar) {
      result = SPack(nullptr, "h", wi, "ef1", vbar, "1", nullptr);
      if (hbar) {
        // The blank label fills the corner under the vertical bar.
        GtkWidget* corner = gtk_label_new("    ");
        gtk_widget_show(corner);
        result = SPack(nullptr, "v", result, "ef1", SPack(nullptr, "h", hbar, "ef1", corner, "1", nullptr), "1",
                       nullptr);
      }
    } else {
      result = SPack(nullptr, "v", wi, "ef1", hbar, "1", nullptr);
    }
  }
  // Bar to frame, `wi` to its bars (null where absent), frame to `wi`: a bar's callback can reach
  // the view, and the view its bars.
  if (hbar) gtk_object_set_data(GTK_OBJECT(hbar), QWID_PARENT_IS, result);
  if (vbar) gtk_object_set_data(GTK_OBJECT(vbar), QWID_PARENT_IS, result);
  gtk_object_set_data(GTK_OBJECT(wi), "hbar", hbar);
  gtk_object_set_data(GTK_OBJECT(wi), "vbar", vbar);
  gtk_object_set_data(GTK_OBJECT(result), "CHILD_IS", wi);
  return result;
}

GtkAdjustment* qwid_get_adjustment(GtkWidget* control) {
  if (!control) return nullptr;
  // Callbacks receive the adjustment itself, so that is tried first, then the link_adjustment
  // link, then the adjustment a spin button or range owns.
  if (GTK_IS_ADJUSTMENT(control)) return GTK_ADJUSTMENT(control);
  gpointer adj = gtk_object_get_data(GTK_OBJECT(control), QWID_ADJ);
  if (adj && GTK_IS_ADJUSTMENT(adj)) return GTK_ADJUSTMENT(adj);
  if (GTK_IS_SPIN_BUTTON(control)) return gtk_spin_button_get_adjustment(GTK_SPIN_BUTTON(control));
  if (GTK_IS_RANGE(control)) return gtk_range_get_adjustment(GTK_RANGE(control));
  return nullptr;
}

float Get_Adjustc(GtkWidget* control) {
  GtkAdjustment* adj = qwid_get_adjustment(control);
  return adj ? static_cast<float>(gtk_adjustment_get_value(adj)) : 0.0f;
}

float Get_Adjust(GtkWidget* wdgt, const char* id) { return Get_Adjustc(Find_Widget(wdgt, id)); }

int Set_Adjustc(GtkWidget* control, const char* frmt, double value) {
  GtkAdjustment* adj = qwid_get_adjustment(control);
  if (!adj) return 0;
  // Integer formats carry whole numbers.
  if (!(frmt && std::strstr(frmt, "%f"))) value = std::trunc(value);
  gtk_adjustment_set_value(adj, value);
  return 1;
}

int Set_Adjust(GtkWidget* wdgt, const char* id, const char* frmt, double value) {
  return Set_Adjustc(Find_Widget(wdgt, id), frmt, value);
}

// Fields are written directly and one "changed" follows, so the control redraws once with all the
// new bounds. '?' takes no number, and a format with fewer than five conversions leaves the
// remaining fields as they were.
int Set_Adjustbndc_v(GtkWidget* control, const char* frmt, QArgs numbers) {
  GtkAdjustment* adj = qwid_get_adjustment(control);
  if (!adj) return 0;
  int width = 5, decimals = 2, k = 0;
  const char* p = frmt;
  while (p && *p) {
    p = get_frmt(p, &width, &decimals);
    if (!*p) break;
    const char conv = *p++;
    if (conv == '?') continue;
    const double v = conv == 'f' ? numbers.next_double("bound") : static_cast<double>(numbers.next_int("bound"));
    switch (++k) {
      case 1: adj->lower = v; break;
      case 2: adj->upper = v; break;
      case 3: adj->step_increment = v; break;
      case 4: adj->page_size = v; break;
      case 5: adj->page_increment = v; break;
      default: break;
    }
  }
  gtk_adjustment_changed(adj);
  return 1;
}

void Set_Scrollc(GtkWidget* hadj, int width, int* ox, float* zx, GtkWidget* vadj, int height, int* oy,
                 float* zy) {
  if (!ox || !zx || !oy || !zy) return;
  // A zoom below 1 is raised to 1 and written back.
  if (*zx < 1) *zx = 1;
  if (*zy < 1) *zy = 1;
  // Visible units less one, at least 1: width 360 at zoom 2 gives 179, so the offset is clamped to
  // 0..181, the range the bar reaches with page size 179.
  const int e = std::max(1, static_cast<int>(width / *zx - 1));
  const int f = std::max(1, static_cast<int>(height / *zy - 1));
  *ox = std::max(0, std::min(*ox, width - e));
  *oy = std::max(0, std::min(*oy, height - f));
  // The bars' callbacks may run while the bounds change and write the offsets back;
  // the clamped values are the ones to show.
  const int keep_x = *ox, keep_y = *oy;
  // The step is a tenth of the visible part, and page size and page increment are all of it: 17
  // and 179 in the example above.
  Set_Adjustbndc(hadj, "%d%d%d%d%d", 0, width, e / 10, e, e);
  Set_Adjustbndc(vadj, "%d%d%d%d%d", 0, height, f / 10, f, f);
  *ox = keep_x;
  *oy = keep_y;
  // The values go in after the bounds, so the clamped offsets fit the new range.
  Set_Adjustc(hadj, "%d", keep_x);
  Set_Adjustc(vadj, "%d", keep_y);
}

void Set_Scroll(GtkWidget* wnd, const char* idh, int width, int* ox, float* zx, const char* idv, int height,
                int* oy, float* zy) {
  // A bar not found has no adjustment, so its bounds and value are left alone.
  Set_Scrollc(Find_Widget(wnd, idh), width, ox, zx, Find_Widget(wnd, idv), height, oy, zy);
}

GdkColor gdkclr_8216(GdkColor color) {
  GdkColor c{};
  // Only the low byte counts: 0xff widens to 0xffff and 0x80 to 0x8080, so full intensity stays
  // full.
  c.red = static_cast<guint16>((color.red & 0xFF) * 257);
  c.green = static_cast<guint16>((color.green & 0xFF) * 257);
  c.blue = static_cast<guint16>((color.blue & 0xFF) * 257);
  return c;
}

GtkWidget* Create_Colorsel(const char* name, const GdkColor* color, QwidCallback func) {
  GtkWidget* lbox = add_label(name);
  GtkWidget* button;
  if (color) {
    GdkColor c = gdkclr_8216(*color);
    button = gtk_color_button_new_with_color(&c);
  } else {
    button = gtk_color_button_new();
  }
  if (name) gtk_color_button_set_title(GTK_COLOR_BUTTON(button), name[0] == '!' ? name + 1 : name);
  const char* id = name ? Add_WidgetID(button, name) : nullptr;
  // "color-set" fires when the user picks a colour; the button's identifier is the user data.
  if (func) g_signal_connect(button, "color-set", func.f, const_cast<char*>(id));
  gtk_widget_show(button);
  if (lbox) {
    gtk_box_pack_start(GTK_BOX(lbox), button, FALSE, FALSE, 0);
    gtk_widget_show(lbox);
    return lbox;
  }
  return button;
}
