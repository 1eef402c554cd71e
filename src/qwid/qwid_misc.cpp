// Widget identity and lookup, typed argument lists, colours, fonts, the pointer
// cursor, key polling and float byte order for the GUI layer.
#include "qwid/qwid_misc.h"

#include <bit>
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "qwid/qwid_args.h"
#include "qwid/windows.h"

// ==== typed argument lists ===========================================================

namespace {

// Kind names in enum order; each reader below reports through this and then returns its type's
// zero.
void report_kind(const char* what, const QArg& a) {
  static const char* const names[] = {"null", "int", "double", "string", "pointer", "callback"};
  std::fprintf(stderr, "qwid: argument list: expected %s, got %s\n", what,
               names[static_cast<int>(a.kind)]);
}

}  // namespace

// Int passes through, Double is truncated (7.8 gives 7) and Null gives 0 silently; strings,
// pointers and callbacks are reported.
long long QArgs::next_int(const char* what) {
  if (at_end()) return 0;
  const QArg& a = a_[pos_++];
  if (a.kind == QArg::Kind::Int) return a.i;
  if (a.kind == QArg::Kind::Double) return static_cast<long long>(a.d);
  if (a.kind == QArg::Kind::Null) return 0;
  report_kind(what, a);
  return 0;
}

// An Int widens to double, e.g. 3 reads as 3.0, so callers may write whole numbers in double
// positions.
double QArgs::next_double(const char* what) {
  if (at_end()) return 0.0;
  const QArg& a = a_[pos_++];
  if (a.kind == QArg::Kind::Double) return a.d;
  if (a.kind == QArg::Kind::Int) return static_cast<double>(a.i);
  if (a.kind == QArg::Kind::Null) return 0.0;
  report_kind(what, a);
  return 0.0;
}

const char* QArgs::next_str(const char* what) {
  if (at_end()) return nullptr;
  const QArg& a = a_[pos_++];
  if (a.kind == QArg::Kind::Str) return a.s;
  if (a.is_null()) return nullptr;
  report_kind(what, a);
  return nullptr;
}

// Only Ptr entries come back non-null; the cursor moves on even when an entry is rejected.
void* QArgs::next_ptr(const char* what) {
  if (at_end()) return nullptr;
  const QArg& a = a_[pos_++];
  if (a.kind == QArg::Kind::Ptr) return a.p;
  if (a.is_null()) return nullptr;
  report_kind(what, a);
  return nullptr;
}

// QArg stores function pointers as GCallback, so they come back in that form for the caller to
// cast.
GCallback QArgs::next_func(const char* what) {
  if (at_end()) return nullptr;
  const QArg& a = a_[pos_++];
  if (a.kind == QArg::Kind::Func) return a.f;
  if (a.is_null()) return nullptr;
  report_kind(what, a);
  return nullptr;
}

// Each conversion is rebuilt as a small printf format and fed the next list value of the kind its
// letter needs, so a length modifier in frmt never decides how a value is read; cap 0 means no
// limit, otherwise at most cap - 1 characters are kept.
std::string qwid_format(const char* frmt, QArgs& args, std::size_t cap) {
  std::string out;
  if (!frmt) return out;
  char piece[512];
  const char* p = frmt;
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    // One conversion: flags, width, precision, length, letter.
    std::string fmt_piece = "%";
    const char* q = p + 1;
    while (*q && std::strchr("-+ #0'", *q)) fmt_piece += *q++;
    // A '*' width or precision takes an int from the list, e.g. "%*d" with 4 and 7 becomes "%4lld"
    // and gives "   7".
    auto take_number = [&]() {
      if (*q == '*') {
        fmt_piece += std::to_string(static_cast<int>(args.next_int("int (field width)")));
        ++q;
      } else {
        while (std::isdigit(static_cast<unsigned char>(*q))) fmt_piece += *q++;
      }
    };
    take_number();
    if (*q == '.') {
      fmt_piece += *q++;
      take_number();
    }
    while (*q && std::strchr("hlLqjzt", *q)) ++q;  // the value's own type decides
    const char conv = *q;
    // A '%' left unfinished at the end of frmt stops the output there.
    if (!conv) break;
    ++q;
    int n = 0;
    switch (conv) {
      // Integers always go through "ll" because next_int yields long long, e.g. "%ld" becomes
      // "%lld".
      case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
        fmt_piece += "ll";
        fmt_piece += conv;
        n = std::snprintf(piece, sizeof piece, fmt_piece.c_str(), args.next_int());
        break;
      case 'c':
        fmt_piece += 'c';
        n = std::snprintf(piece, sizeof piece, fmt_piece.c_str(), static_cast<int>(args.next_int()));
        break;
      case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
        fmt_piece += conv;
        // Example: "%5.2f" with 3.14159 gives " 3.14".
        n = std::snprintf(piece, sizeof piece, fmt_piece.c_str(), args.next_double());
        break;
      case 's': {
        fmt_piece += 's';
        const char* s = args.next_str();
        // A long string must not be cut by the piece buffer: format it directly.
        int need = std::snprintf(nullptr, 0, fmt_piece.c_str(), s ? s : "(null)");
        // need is the full length, so the exact-size buffer holds the whole string plus its
        // terminator; n stays 0 because the text is already appended.
        if (need > 0) {
          std::vector<char> big(static_cast<std::size_t>(need) + 1);
          std::snprintf(big.data(), big.size(), fmt_piece.c_str(), s ? s : "(null)");
          out.append(big.data(), static_cast<std::size_t>(need));
        }
        n = 0;
        break;
      }
      case 'p':
        fmt_piece += 'p';
        n = std::snprintf(piece, sizeof piece, fmt_piece.c_str(), args.next_ptr());
        break;
      default:  // unknown or "%n": copied as text, consumes nothing
        out.append(p, static_cast<std::size_t>(q - p));
        n = 0;
        break;
    }
    // snprintf returns the untruncated length, but piece holds at most 511 characters, so the
    // append is clamped to what was written.
    if (n > 0) out.append(piece, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof piece - 1));
    p = q;
    // The cap is checked only after a conversion; literal runs may overshoot until the trim below.
    if (cap && out.size() >= cap) break;
  }
  // Example: cap 5 and output "abcdefg" leave "abcd", one place being kept back as if for a C
  // terminator.
  if (cap && out.size() > cap - 1) out.resize(cap - 1);
  return out;
}

// vsnprintf writes at most cap - 1 characters, e.g. cap 4 with "hello" gives "hel"; cap 0 or a
// null format gives an empty string, and the va_list is consumed by this call.
std::string qwid_vformat(const char* frmt, va_list ap, std::size_t cap) {
  if (!frmt || cap == 0) return {};
  std::vector<char> buf(cap);
  std::vsnprintf(buf.data(), cap, frmt, ap);
  return std::string(buf.data());
}

// ==== identifiers ===================================================================

namespace {

// Shared across calls: Add_WidgetID with a null name reattaches this copy, and Remove_WidgetID
// clears it when it frees that same copy.
char* last_copy = nullptr;  // most recent Add_WidgetID copy, for the two-step use

// Returns a new[] copy ending in two terminators, to be released with delete[] as delete_text and
// Remove_WidgetID do.
char* copy_text(const char* name) {
  const std::size_t len = std::strlen(name);
  char* c = new char[len + 2];
  std::memcpy(c, name, len + 1);
  c[len + 1] = '\0';
  return c;
}

// Destroy notifier for the copies made by qwid_keep_copy.
void delete_text(gpointer p) { delete[] static_cast<char*>(p); }

const char* data_text(GtkWidget* w, const char* key) {
  return static_cast<const char*>(gtk_object_get_data(GTK_OBJECT(w), key));
}

}  // namespace

// A non-null name makes a fresh copy, while a null name reuses the previous one, so a copy can be
// made first with a null widget and attached later; returns the copy, or null when none exists.
char* Add_WidgetID(GtkWidget* widget, const char* name) {
  if (name) last_copy = copy_text(name);
  if (widget && last_copy) {
    gtk_object_set_data(GTK_OBJECT(widget), QWID_ID, last_copy);
    // After the application's own destroy handlers, which may still read the name.
    g_signal_connect_after(widget, "destroy", G_CALLBACK(Remove_WidgetID), last_copy);
  }
  return last_copy;
}

// The destroy signal hands over the widget and the user data given at connection time, which is
// the copy.
void Remove_WidgetID(GtkWidget* widget, char* copy) {
  if (!copy) return;
  if (widget) {
    // Leave no dangling identifier on a widget that is still being torn down.
    if (data_text(widget, QWID_ID) == copy) gtk_object_remove_data(GTK_OBJECT(widget), QWID_ID);
    // The same copy may also be stored under "TOGGLAB"; a key that now holds other text is left
    // alone.
    if (data_text(widget, "TOGGLAB") == copy) gtk_object_remove_data(GTK_OBJECT(widget), "TOGGLAB");
  }
  // The copy is forgotten before it is freed, so a later null-name Add_WidgetID cannot reattach
  // freed memory.
  if (last_copy == copy) last_copy = nullptr;
  delete[] copy;
}

// Unlike Add_WidgetID, the copy belongs to the widget's data table: GLib frees it through
// delete_text when the key is replaced or the widget is finalized; stores nothing and returns null
// if any argument is null.
char* qwid_keep_copy(GtkWidget* widget, const char* key, const char* text) {
  if (!widget || !key || !text) return nullptr;
  char* c = copy_text(text);
  g_object_set_data_full(G_OBJECT(widget), key, c, delete_text);
  return c;
}

// Returns the QWID_ID name, or null for a null pointer or an object that is not a GtkObject.
const char* qwid_get_id(GtkWidget* widget) {
  return (widget && GTK_IS_OBJECT(widget)) ? data_text(widget, QWID_ID) : nullptr;
}

// A leading '^' puts the text, without the caret, top-left in a vertical box with padding 1; other
// names sit right-aligned and vertically centred in a horizontal box with padding 10; null or "!"
// names give no label. The label is shown but the returned box is not.
GtkWidget* add_label(const char* name) {
  if (!name || name[0] == '!') return nullptr;
  GtkWidget* box;
  GtkWidget* label;
  if (name[0] == '^') {
    box = gtk_vbox_new(FALSE, 0);
    label = gtk_label_new(name + 1);
    gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.0);
    gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 1);
  } else {
    box = gtk_hbox_new(FALSE, 0);
    label = gtk_label_new(name);
    gtk_misc_set_alignment(GTK_MISC(label), 1.0, 0.5);
    gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 10);
  }
  gtk_widget_show(label);
  return box;
}

// ==== lookup ========================================================================

namespace {

// These four ids match by GTK type instead of by stored name, so e.g. "GTK_DRAWING_AREA" finds the
// first drawing area.
bool type_matches(GtkWidget* w, const char* id) {
  if (!std::strcmp(id, "GTK_DRAWING_AREA")) return GTK_IS_DRAWING_AREA(w);
  if (!std::strcmp(id, "GTK_VBOX")) return GTK_IS_VBOX(w);
  if (!std::strcmp(id, "GTK_HBOX")) return GTK_IS_HBOX(w);
  if (!std::strcmp(id, "GTK_BOX")) return GTK_IS_BOX(w);
  return false;
}

}  // namespace

// Depth-first search among the descendants of wdgt, not wdgt itself, in container child order; the
// first match wins. With top set, a widget's QWID_TOP_ID name is compared in place of its QWID_ID
// name when it has one.
GtkWidget* Find_Widget1(GtkWidget* wdgt, const char* id, gboolean top) {
  if (!wdgt || !GTK_IS_CONTAINER(wdgt)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(wdgt));
  GtkWidget* found = nullptr;
  for (GList* l = children; l && !found; l = l->next) {
    GtkWidget* child = GTK_WIDGET(l->data);
    const char* key = nullptr;
    if (top) key = data_text(child, QWID_TOP_ID);
    if (!key) key = data_text(child, QWID_ID);
    if (key) {
      // A null id matches nothing: the whole tree is walked and every named widget is printed with
      // its address.
      if (!id) {
        std::printf("ID=0! Debug-mode! name=%s (%lx)\n", key,
                    static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(child)));
      } else if (!std::strcmp(id, key)) {
        found = child;
        break;
      }
    }
    if (id && type_matches(child, id)) {
      found = child;
      break;
    }
    if (GTK_IS_CONTAINER(child)) {
      found = Find_Widget1(child, id, top);
      if (found) break;
    }
    // A submenu is not a container child of its item, so it is searched explicitly, and only below
    // items that carry a name.
    if (key && GTK_IS_MENU_ITEM(child)) {
      GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(child));
      if (sub) found = Find_Widget1(sub, id, top);
    }
  }
  // Frees the list only; the widgets stay owned by their containers.
  g_list_free(children);
  return found;
}

GtkWidget* Find_Local_Widget(GtkWidget* wdgt, const char* id) { return Find_Widget1(wdgt, id, FALSE); }

GtkWidget* Find_Top_Widget(GtkWidget* wdgt, const char* id) { return Find_Widget1(wdgt, id, TRUE); }

// An adjustment stands in for the object stored under its "ADJ" data, and a menu item climbs
// through each menu's attach widget because a menu lives in its own toplevel;
// gtk_widget_get_toplevel then gives the window.
GtkWidget* Find_Parent_Window(gpointer widget) {
  if (!widget || !GTK_IS_OBJECT(widget)) return nullptr;
  GtkObject* obj = GTK_OBJECT(widget);
  if (GTK_IS_ADJUSTMENT(obj)) {
    obj = static_cast<GtkObject*>(gtk_object_get_data(obj, "ADJ"));
    if (!obj || !GTK_IS_OBJECT(obj)) return nullptr;
  }
  while (GTK_IS_MENU_ITEM(obj)) {
    GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(obj));
    if (!parent || !GTK_IS_MENU(parent)) break;
    GtkWidget* attach = gtk_menu_get_attach_widget(GTK_MENU(parent));
    if (!attach) break;
    obj = GTK_OBJECT(attach);
  }
  if (!GTK_IS_WIDGET(obj)) return nullptr;
  return gtk_widget_get_toplevel(GTK_WIDGET(obj));
}

GtkWidget* Find_Widget(GtkWidget* wdgt, const char* id) {
  // Example: "/speed" searches below wdgt itself for "speed", while "speed" searches the whole
  // window that contains wdgt.
  if (id && id[0] == '/') return Find_Widget1(wdgt, id + 1, FALSE);
  return Find_Widget1(Find_Parent_Window(wdgt), id, FALSE);
}

GtkWidget* Find_cw_Widget(GtkWidget* wdgt, const char* id) { return Find_Widget(wdgt, id); }

// Tries the caller's own window first, then each window that First_window and Next_window step
// through, until one holds a match.
GtkWidget* Find_aw_Widget(GtkWidget* iwdgt, const char* id) {
  if (GtkWidget* w = Find_Widget(iwdgt, id)) return w;
  for (GtkWidget* wnd = First_window(Find_Parent_Window(iwdgt)); wnd; wnd = Next_window(wnd)) {
    if (GtkWidget* w = Find_Widget(wnd, id)) return w;
  }
  return nullptr;
}

// Finds the window named idw, then idb inside it; null if either is missing.
GtkWidget* Find_iw_Widget(GtkWidget* iwdgt, const char* idw, const char* idb) {
  GtkWidget* wnd = Find_Window(iwdgt, idw);
  return wnd ? Find_Widget(wnd, idb) : nullptr;
}

// ==== units =========================================================================

int qwid_first_number(const char* s, int dflt) {
  // Returns the first run of digits in s, e.g. "ef12" gives 12; a null string or one without
  // digits gives dflt. Reading stops once the value reaches 100000, so "1234567" gives 123456.
  if (!s) return dflt;
  while (*s && !std::isdigit(static_cast<unsigned char>(*s))) ++s;
  if (!*s) return dflt;
  int v = 0;
  while (std::isdigit(static_cast<unsigned char>(*s)) && v < 100000) v = v * 10 + (*s++ - '0');
  return v;
}

// name picks a box in w's window through Find_Widget, or w itself when null, and the padding is
// the first number in option. Returns 1 when packed, and 0 when the target is missing or not a box
// or w_add is null.
int Add_Widget(GtkWidget* w, GtkWidget* w_add, const char* name, const char* option) {
  const gboolean expand = option && std::strchr(option, 'f');
  const gboolean fill = option && std::strchr(option, 'e');
  const int pad = qwid_first_number(option, 0);
  GtkWidget* box = name ? Find_Widget(w, name) : w;
  if (!box || !GTK_IS_BOX(box) || !w_add) return 0;
  gtk_box_pack_start(GTK_BOX(box), w_add, expand, fill, pad);
  return 1;
}

int Remove_Widget(GtkWidget* w, const char* name) {
  // The top lookup finds a packer's outermost unit, so its frame and scrolled window are destroyed
  // with it; returns 0 when nothing matches.
  GtkWidget* unit = Find_Top_Widget(w, name);
  if (!unit) return 0;
  gtk_widget_destroy(unit);
  return 1;
}

// ==== colours =======================================================================

GdkColor qwid_color8(int r, int g, int b) {
  // Scales 0..255 to 0..65535 by 257, e.g. 128 becomes 32896; only the low 8 bits of each argument
  // count.
  GdkColor c{};
  c.red = static_cast<guint16>((r & 0xff) * 257);
  c.green = static_cast<guint16>((g & 0xff) * 257);
  c.blue = static_cast<guint16>((b & 0xff) * 257);
  return c;
}

GdkColor qwid_color12(int rgb) {
  // 0xRGB with one nibble per channel scaled by 0x1111, e.g. 0xf80 gives red 0xffff, green 0x8888,
  // blue 0.
  GdkColor c{};
  c.red = static_cast<guint16>(((rgb >> 8) & 0xf) * 0x1111);
  c.green = static_cast<guint16>(((rgb >> 4) & 0xf) * 0x1111);
  c.blue = static_cast<guint16>((rgb & 0xf) * 0x1111);
  return c;
}

int qwid_darker12(int rgb) {
  // Lowers each nibble by 2, stopping at 0, e.g. 0xf80 gives 0xd60 and 0x123 gives 0x001.
  int out = 0;
  for (int shift = 8; shift >= 0; shift -= 4) {
    int nib = ((rgb >> shift) & 0xf) - 2;
    if (nib < 0) nib = 0;
    out |= nib << shift;
  }
  return out;
}

namespace {

// A letter picks one field: f foreground, b background, t text, B base; any other value is read as
// a bit mask of those four, e.g. 3 sets foreground and background.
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
  // A null colour leaves that state as it is; the caller receives the new style's reference.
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
    // flag must be exactly one GTK_RC_ constant; any other value sets nothing.
    switch (flag) {
      case GTK_RC_FG: rc->fg[s] = *colours[k]; break;
      case GTK_RC_BG: rc->bg[s] = *colours[k]; break;
      case GTK_RC_TEXT: rc->text[s] = *colours[k]; break;
      case GTK_RC_BASE: rc->base[s] = *colours[k]; break;
      default: continue;
    }
    // Without the matching color_flags bit GTK ignores the colour in an rc style.
    rc->color_flags[s] = static_cast<GtkRcFlags>(rc->color_flags[s] | flag);
  }
  return rc;
}

void Set_Color2(GtkWidget* widget, int fb, GdkColor* normal, GdkColor* prelight, GdkColor* active,
                GdkColor* selected, GdkColor* insensitive) {
  if (!widget) return;
  GtkStyle* style = Create_Style(fb, normal, prelight, active, selected, insensitive);
  // The widget keeps its own reference, so the creation reference is dropped right after.
  gtk_widget_set_style(widget, style);
  g_object_unref(style);
}

// Merges colour overrides into the widget's style through an rc style, where Set_Color2 replaces
// the whole style.
void Set_Color(GtkWidget* widget, int flag, GdkColor* normal, GdkColor* prelight, GdkColor* active,
               GdkColor* selected, GdkColor* insensitive) {
  if (!widget) return;
  GtkRcStyle* rc = Create_RcStyle(flag, normal, prelight, active, selected, insensitive);
  gtk_widget_modify_style(widget, rc);
  g_object_unref(rc);
}

// One colour for all five states.
void Set_Widgetcolor(GtkWidget* widget, int fb, int r, int g, int b) {
  GdkColor c = qwid_color8(r, g, b);
  Set_Color2(widget, fb, &c, &c, &c, &c, &c);
}

void Set_Widgetcolor1(GtkWidget* widget, int fb, int r, int g, int b) {
  GdkColor c = qwid_color8(r, g, b);
  // Any letter other than B, b or t selects the foreground.
  const int flag = fb == 'B' ? GTK_RC_BASE : fb == 'b' ? GTK_RC_BG : fb == 't' ? GTK_RC_TEXT : GTK_RC_FG;
  Set_Color(widget, flag, &c, &c, &c, &c, &c);
}

// gtkrc is passed on as Set_Color2's field letter or bit mask.
void Set_Widgetcolor4(GtkWidget* widget, int gtkrc, int rgb) {
  GdkColor c = qwid_color12(rgb);
  Set_Color2(widget, gtkrc, &c, &c, &c, &c, &c);
}

// Background for the normal, prelight and insensitive states and the darker shade for active and
// selected, e.g. 0xf80 shows as 0xd60 when pressed.
void Set_Buttoncolor(GtkWidget* widget, int rgb) {
  GdkColor c = qwid_color12(rgb);
  GdkColor d = qwid_color12(qwid_darker12(rgb));
  Set_Color2(widget, 'b', &c, &c, &d, &d, &c);
}

void Set_Buttoncolor1(GtkWidget* widget, int rgb) {
  GdkColor c = qwid_color12(rgb);
  GdkColor d = qwid_color12(qwid_darker12(rgb));
  Set_Color(widget, GTK_RC_BG, &c, &c, &d, &d, &c);
}

// ==== fonts, cursor, keys ============================================================

GdkFont* get_font(int size) {
  // The size fills the XLFD point-size field, counted in tenths of a point, so 120 asks for
  // 12-point Helvetica; gdk_font_load returns null when no font matches.
  char name[128];
  std::snprintf(name, sizeof name, "-adobe-helvetica-medium-r-normal-*-*-%d-*-*-p-*-iso8859-1", size);
  return gdk_font_load(name);
}

int set_fontsize(int size) {
  // 0 gives the default 120 without probing, and a negative size is probed as 120; a size that
  // loads no font gives 0.
  if (size == 0) return 120;
  if (size < 0) size = 120;
  GdkFont* f = get_font(size);
  if (!f) return 0;
  gdk_font_unref(f);
  return size;
}

namespace {
// One cursor shared by every window; each Create_Cursor call releases the previous one, so a
// returned cursor is valid only until the next call.
GdkCursor* current_cursor = nullptr;
}

GdkCursor* Create_Cursor(GtkWidget* window, GdkCursorType type) {
  // The widget must be realized and own a GdkWindow, or nothing changes and null is returned.
  if (!window || !GTK_WIDGET_REALIZED(window) || !window->window) return nullptr;
  if (current_cursor) gdk_cursor_unref(current_cursor);
  current_cursor = gdk_cursor_new(type);
  gdk_window_set_cursor(window->window, current_cursor);
  return current_cursor;
}

gboolean CheckKeyPressed(guint val) {
  // Looks only at the first pending event: a matching key press is consumed, anything else is put
  // back as a copy and the taken event freed.
  if (!gdk_events_pending()) return FALSE;
  GdkEvent* ev = gdk_event_get();
  if (!ev) return FALSE;
  if (ev->type == GDK_KEY_PRESS && ev->key.keyval == val) {
    gdk_event_free(ev);
    return TRUE;
  }
  gdk_event_put(ev);
  gdk_event_free(ev);
  return FALSE;
}

// ==== byte order ====================================================================

namespace {
float swap_if_big(float f) {
  // On little-endian hosts the float is already in stored order; elsewhere its four bytes are
  // reversed, e.g. 0x11223344 becomes 0x44332211.
  if constexpr (std::endian::native == std::endian::little) return f;
  std::uint32_t l = std::bit_cast<std::uint32_t>(f);
  l = (l >> 24) | ((l >> 8) & 0xff00u) | ((l << 8) & 0xff0000u) | (l << 24);
  return std::bit_cast<float>(l);
}
}  // namespace

float float32_to_le(float f) { return swap_if_big(f); }
// Reversing bytes is its own inverse, so one helper serves both directions.
float float32_from_le(float f) { return swap_if_big(f); }
