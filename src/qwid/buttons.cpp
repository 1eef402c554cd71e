// Labels, buttons, toggles, radios, entries, LEDs and Create_ButtonArray.
#include "qwid/buttons.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qwid/adjust.h"
#include "qwid/colours_fonts.h"
#include "qwid/gtk_led.h"
#include "qwid/identity.h"
#include "qwid/menus.h"
#include "qwid/packing.h"
#include "qwid/text_format.h"

// Builds the library's small GTK controls and the setters and getters that find them again later
// by the name they were created with, which Add_WidgetID registers and hands to every callback as
// user data. A leading mark in the name picks a variant: "!" leaves out the visible label, and for
// check buttons and LEDs "^" places the control in the box that add_label builds. Toggle buttons
// keep their full "A/B" identifier under TOGGLAB_KEY so Update_Togglelabel can swap labels, and
// radio buttons join groups through the file-level last_radio. Create_ButtonArray_v reads a flat
// list of kind, name and extras and attaches each control to the next table cell.
#define TOGGLAB_KEY "TOGGLAB"

namespace {

// Lets every creator treat a null name as an empty one, so the mark tests on name[0] read the
// terminator instead of dereferencing null.
const char* safe_name(const char* name) { return name ? name : ""; }

// The "/" that separates the two labels of a toggle: the first one, unless another
// "/" follows it directly.
const char* toggle_separator(const char* name) {
  // Only the first "/" is checked: "On/Off" splits after "On", while "a//b" has no separator at
  // all, so its whole name becomes the label.
  const char* slash = std::strchr(name, '/');
  if (!slash || slash[1] == '/') return nullptr;
  return slash;
}

// The most recently created radio button, whose group the next Create_Radio joins unless that call
// asks for a reset.
GtkWidget* last_radio = nullptr;

// Destroy handler of every radio: clears last_radio only when the destroyed widget is the one it
// holds.
void forget_radio(GtkWidget* w, gpointer) {
  if (last_radio == w) last_radio = nullptr;
}

}  // namespace

// ==== controls ======================================================================

GtkWidget* Create_Label(const char* frmt, ...) {
  // A null format gives an empty, visible label that is never registered under any identifier.
  if (!frmt) {
    GtkWidget* l = gtk_label_new("");
    gtk_widget_show(l);
    return l;
  }
  va_list ap;
  va_start(ap, frmt);
  const std::string text = qwid_vformat(frmt, ap, 199);
  va_end(ap);
  GtkWidget* l = gtk_label_new(text.c_str());
  // The formatted text, not the format, becomes the identifier, so a label made with "%d" and 5 is
  // found as "5".
  Add_WidgetID(l, text.c_str());
  gtk_widget_show(l);
  return l;
}

GtkWidget* Create_Button(const char* name, QwidCallback func) {
  name = safe_name(name);
  // A "!" name gives a button with no label, but the full name including the "!" is still its
  // identifier and its callback data.
  GtkWidget* b = name[0] == '!' ? gtk_button_new() : gtk_button_new_with_label(name);
  char* id = Add_WidgetID(b, name);
  if (func) g_signal_connect(b, "clicked", func.f, id);
  gtk_widget_show(b);
  return b;
}

GtkWidget* Create_Check(const char* name, QwidCallback func, gboolean clicked) {
  name = safe_name(name);
  // Both marks suppress GTK's own label; with "^" the name is shown instead through the add_label
  // box, which is returned in place of the button.
  const bool bare = name[0] == '!' || name[0] == '^';
  GtkWidget* b = bare ? gtk_check_button_new() : gtk_check_button_new_with_label(name);
  char* id = Add_WidgetID(b, name);
  GtkWidget* box = name[0] == '^' ? add_label(name) : nullptr;
  if (box) gtk_box_pack_start(GTK_BOX(box), b, FALSE, FALSE, 0);
  if (clicked) gtk_button_clicked(GTK_BUTTON(b));  // before the callback is connected
  // The callback hangs on "released", not "clicked" or "toggled", so only a real release or the
  // explicit emit in set_toggle_and_notify reaches it.
  if (func) g_signal_connect(b, "released", func.f, id);
  if (box) {
    gtk_widget_show_all(box);
    return box;
  }
  gtk_widget_show(b);
  return b;
}

GtkWidget* Create_Toggle(const char* name, QwidCallback func, gboolean clicked) {
  name = safe_name(name);
  const char* slash = toggle_separator(name);
  // The button shows only the text before the separator: "On/Off" starts as "On" but is registered
  // and reported to its callback as "On/Off".
  const std::string label = slash ? std::string(name, static_cast<std::size_t>(slash - name)) : name;
  GtkWidget* b = gtk_toggle_button_new_with_label(label.c_str());
  char* id = Add_WidgetID(b, name);
  // Only two-label toggles get this data, and it is what Update_Togglelabel checks for, so plain
  // toggles are left untouched there.
  if (slash) gtk_object_set_data(GTK_OBJECT(b), TOGGLAB_KEY, id);
  if (clicked) gtk_button_clicked(GTK_BUTTON(b));
  if (func) g_signal_connect(b, "released", func.f, id);
  gtk_widget_show(b);
  return b;
}

// Returns TRUE only for an active two-label toggle; every other case, including an active plain
// toggle, returns FALSE. Example: "On/Off" shows "Off" while active and "On" while released.
gboolean Update_Togglelabel(GtkWidget* button) {
  if (!button || !GTK_IS_TOGGLE_BUTTON(button)) return FALSE;
  const char* text = static_cast<const char*>(gtk_object_get_data(GTK_OBJECT(button), TOGGLAB_KEY));
  if (!text) return FALSE;
  const char* slash = std::strchr(text, '/');
  const std::string a = slash ? std::string(text, static_cast<std::size_t>(slash - text)) : text;
  const std::string b = slash ? std::string(slash + 1) : std::string();
  if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button))) {
    if (slash) gtk_button_set_label(GTK_BUTTON(button), b.c_str());
    return TRUE;
  }
  gtk_button_set_label(GTK_BUTTON(button), a.c_str());
  return FALSE;
}

GtkWidget* Create_Radio(const char* name, gboolean reset, QwidCallback func) {
  name = safe_name(name);
  // A new group starts when reset is set or no earlier radio is still alive; otherwise the button
  // joins the group of the previous radio, wherever in the program that one was made.
  GSList* group = (!reset && last_radio) ? gtk_radio_button_get_group(GTK_RADIO_BUTTON(last_radio)) : nullptr;
  GtkWidget* b = name[0] == '!' ? gtk_radio_button_new(group) : gtk_radio_button_new_with_label(group, name);
  char* id = Add_WidgetID(b, name);
  if (func) g_signal_connect(b, "clicked", func.f, id);
  // A destroyed radio must not be offered as the group of the next one.
  g_signal_connect(b, "destroy", G_CALLBACK(forget_radio), nullptr);
  last_radio = b;
  gtk_widget_show(b);
  return b;
}

GtkWidget* Create_Entry_text(const char* name, QwidCallback func, const char* text) {
  name = safe_name(name);
  std::string shown = text ? text : "";
  GtkWidget* entry = gtk_entry_new();
  // The width is taken before trailing spaces are removed, so padding the text with spaces widens
  // the field. Example: "12   " gives a width of 7 characters and the text "12".
  gtk_entry_set_width_chars(GTK_ENTRY(entry), static_cast<gint>(shown.size() + 2));
  const std::size_t end = shown.find_last_not_of(' ');
  // An all-space or empty text has no non-space character, so npos erases everything and the entry
  // starts empty.
  shown.erase(end == std::string::npos ? 0 : end + 1);
  gtk_entry_set_text(GTK_ENTRY(entry), shown.c_str());
  GtkWidget* box = add_label(name);
  if (box) gtk_box_pack_start(GTK_BOX(box), entry, FALSE, FALSE, 0);
  char* id = Add_WidgetID(entry, name);
  // With a callback every edit fires "changed"; without one the field cannot be edited by the
  // user.
  if (func) {
    g_signal_connect(entry, "changed", func.f, id);
  } else {
    gtk_editable_set_editable(GTK_EDITABLE(entry), FALSE);
  }
  gtk_widget_show(entry);
  if (box) {
    // Records the name on the surrounding box under QWID_TOP_ID, so lookups of whole units can
    // find the box, not only the entry inside it.
    qwid_keep_copy(box, QWID_TOP_ID, name);
    gtk_widget_show(box);
    return box;
  }
  return entry;
}

GtkWidget* Create_Entry(const char* name, QwidCallback func, const char* frmt, ...) {
  va_list ap;
  va_start(ap, frmt);
  const std::string text = qwid_vformat(frmt, ap, 200);
  va_end(ap);
  return Create_Entry_text(name, func, text.c_str());
}

GtkWidget* Create_Entry_compl(const char* name, QwidCallback func, const char* const* lijst, int len,
                              const char* frmt, ...) {
  name = safe_name(name);
  va_list ap;
  va_start(ap, frmt);
  const std::string text = qwid_vformat(frmt, ap, 290);
  va_end(ap);
  // Built without a callback, so the entry never gets a "changed" handler; func is used only for
  // "match-selected" below.
  GtkWidget* unit = Create_Entry_text(name, nullptr, text.c_str());
  // With "!" the unit returned is taken to be the entry itself; otherwise the entry is searched
  // inside the box by its name, and the unit is returned unchanged if none is found.
  GtkWidget* entry = name[0] == '!' ? unit : Find_Widget1(unit, name, FALSE);
  if (!entry || !GTK_IS_ENTRY(entry)) return unit;
  gtk_editable_set_editable(GTK_EDITABLE(entry), TRUE);
  GtkEntryCompletion* compl_ = gtk_entry_completion_new();
  GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
  // A null list or null items are skipped, so len may count holes.
  for (int i = 0; lijst && i < len; i++) {
    if (!lijst[i]) continue;
    GtkTreeIter it;
    gtk_list_store_append(store, &it);
    gtk_list_store_set(store, &it, 0, lijst[i], -1);
  }
  gtk_entry_completion_set_model(compl_, GTK_TREE_MODEL(store));
  // The completion keeps its own reference to the store (and the entry to the completion below),
  // so these unrefs leave each object alive exactly as long as its owner.
  g_object_unref(store);
  gtk_entry_completion_set_text_column(compl_, 0);
  // Unlike the other controls, this handler gets no identifier as user data.
  if (func) g_signal_connect(compl_, "match-selected", func.f, nullptr);
  gtk_entry_set_completion(GTK_ENTRY(entry), compl_);
  g_object_unref(compl_);
  return unit;
}

// Appends one suggestion to the list built by Create_Entry_compl; silently does nothing if the
// widget is not an entry, has no completion, or its model is not a list store.
void Add_To_Compllist(GtkWidget* w, const char* name, const char* str) {
  GtkWidget* entry = Find_Widget(w, name);
  if (!entry || !GTK_IS_ENTRY(entry) || !str) return;
  GtkEntryCompletion* c = gtk_entry_get_completion(GTK_ENTRY(entry));
  if (!c) return;
  GtkTreeModel* model = gtk_entry_completion_get_model(c);
  if (!model || !GTK_IS_LIST_STORE(model)) return;
  GtkTreeIter it;
  gtk_list_store_append(GTK_LIST_STORE(model), &it);
  gtk_list_store_set(GTK_LIST_STORE(model), &it, 0, str, -1);
}

// ==== LEDs ==========================================================================

namespace {
// Accepts either the LED itself or a widget whose GTK user data points at one; anything else gives
// null, which makes Set_Led a no-op.
GtkWidget* led_of(GtkWidget* w) {
  if (!w) return nullptr;
  if (GTK_IS_LED(w)) return w;
  gpointer ud = gtk_object_get_user_data(GTK_OBJECT(w));
  if (ud && GTK_IS_LED(ud)) return GTK_WIDGET(ud);
  return nullptr;
}
}  // namespace

GtkWidget* Create_Led(const char* name, int rgb) {
  GtkWidget* unit;
  GtkWidget* ledbox;
  // A plain name gets the labelled LED, whose parent is returned as the unit; "^" uses the
  // add_label box; "!" or a null name gives a bare LED.
  if (name && name[0] != '!' && name[0] != '^') {
    ledbox = gtk_led_new_with_label(name);
    unit = gtk_widget_get_parent(ledbox);
  } else if (name && name[0] == '^') {
    ledbox = gtk_led_new();
    unit = add_label(name);
    gtk_box_pack_start(GTK_BOX(unit), ledbox, FALSE, FALSE, 0);
  } else {
    ledbox = gtk_led_new();
    unit = ledbox;
  }
  GtkWidget* led = led_of(ledbox);
  // The identifier goes on the LED, not on the unit, so Set_Led by name finds the LED itself.
  if (name) Add_WidgetID(led, name);
  gtk_widget_show_all(unit);
  // A null name makes Set_Led work on the given widget directly, setting the starting colour.
  Set_Led(led, nullptr, rgb);
  return unit;
}

void Set_Led(GtkWidget* widget, const char* name, int rgb) {
  GtkWidget* led = led_of(name ? Find_Widget(widget, name) : widget);
  if (!led) return;
  GdkColor c = qwid_color12(rgb);
  // The same colour is passed for every colour slot Set_Color takes, so the LED looks the same
  // whatever its state.
  Set_Color(led, GTK_RC_FG, &c, &c, &c, &c, &c);
}

// ==== setters and getters ===========================================================

namespace {

void set_toggle_and_notify(GtkWidget* w, int state) {
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), state);
  // Emits "released" by hand because the callbacks of toggles and checks are connected there; the
  // label swap follows the new state.
  g_signal_emit_by_name(w, "released");
  Update_Togglelabel(w);
}

}  // namespace

// Returns 1 whenever the widget is found, even if its type makes the call do nothing (a plain menu
// item, or an unknown widget).
int Set_Button(GtkWidget* button, const char* id, int state) {
  GtkWidget* w = id ? Find_Widget(button, id) : button;
  if (!w) return 0;
  if (GTK_IS_MENU_ITEM(w)) {
    if (GTK_IS_CHECK_MENU_ITEM(w)) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), state);
  } else if (GTK_IS_OPTION_MENU(w)) {
    // For an option menu, state is an item index: the item is selected and then activated so its
    // own handlers run; an index past the end selects nothing to activate.
    gtk_option_menu_set_history(GTK_OPTION_MENU(w), static_cast<guint>(state));
    GtkWidget* menu = gtk_option_menu_get_menu(GTK_OPTION_MENU(w));
    if (menu) {
      GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
      GList* item = g_list_nth(items, static_cast<guint>(state));
      if (item && GTK_IS_MENU_ITEM(item->data)) gtk_menu_item_activate(GTK_MENU_ITEM(item->data));
      g_list_free(items);
    }
    return 1;
  } else if (GTK_IS_TOGGLE_BUTTON(w)) {
    set_toggle_and_notify(w, state);
  } else if (GTK_IS_BUTTON(w)) {
    // A plain button is clicked whatever state is passed.
    gtk_button_clicked(GTK_BUTTON(w));
  }
  return 1;
}

void Set_All_Buttons(GtkWidget* iwdgt, int state) {
  if (!iwdgt || !GTK_IS_CONTAINER(iwdgt)) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(iwdgt));
  for (GList* l = children; l; l = l->next) {
    GtkWidget* c = GTK_WIDGET(l->data);
    // Check and radio buttons are toggle buttons too, so every one of them in the tree is set and
    // notified; buttons are containers as well, so the search also descends into them.
    if (GTK_IS_TOGGLE_BUTTON(c)) set_toggle_and_notify(c, state);
    if (GTK_IS_CONTAINER(c)) Set_All_Buttons(c, state);
  }
  g_list_free(children);
}

int Get_Button(GtkWidget* button, const char* id) {
  GtkWidget* w = id ? Find_Widget(button, id) : button;
  if (!w) return 0;
  if (GTK_IS_MENU_ITEM(w)) {
    return GTK_IS_CHECK_MENU_ITEM(w) ? gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(w)) : 0;
  }
  if (GTK_IS_BUTTON(w)) {
    return GTK_IS_TOGGLE_BUTTON(w) ? gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w)) : 0;
  }
  // Reached only for widgets that are neither buttons nor menu items; a diagnostic with the
  // identifier is printed and 0 returned.
  const char* shown = id ? id : qwid_get_id(w);
  std::printf("buttons:  gtk_is_button verwacht... id=>%s<\n", shown ? shown : "");
  return 0;
}

// Unlike Set_Button, no "released" is emitted, no toggle label is updated and option menus are not
// handled.
int Set_Local_Button(GtkWidget* wdgt, const char* id, int state) {
  GtkWidget* w = id ? Find_Local_Widget(wdgt, id) : wdgt;
  if (!w) return 0;
  if (GTK_IS_CHECK_MENU_ITEM(w)) {
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), state);
  } else if (GTK_IS_TOGGLE_BUTTON(w)) {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), state);
  } else if (GTK_IS_BUTTON(w)) {
    gtk_button_clicked(GTK_BUTTON(w));
  }
  return 1;
}

int Get_Local_Button(GtkWidget* button, const char* id) {
  GtkWidget* w = id ? Find_Local_Widget(button, id) : button;
  // Check menu items and plain buttons both read as 0 here.
  if (!w || !GTK_IS_TOGGLE_BUTTON(w)) return 0;
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w));
}

namespace {
GtkWidget* find_unit(GtkWidget* widget, const char* id) {
  // Lookup order: a unit found by Find_Top_Widget under the widget, then under its parent window,
  // and only then the plain Find_Widget result.
  GtkWidget* w = Find_Top_Widget(widget, id);
  if (!w) w = Find_Top_Widget(Find_Parent_Window(widget), id);
  if (!w) w = Find_Widget(widget, id);
  return w;
}
}  // namespace

int Sense_Button(GtkWidget* widget, const char* id, int state) {
  GtkWidget* w = find_unit(widget, id);
  if (!w) return 0;
  gtk_widget_set_sensitive(w, state);
  // Disabling an active toggle sets it active again through Set_Button, which emits "released" so
  // its callback runs once more.
  if (!state && GTK_IS_TOGGLE_BUTTON(w) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w))) {
    Set_Button(widget, id, TRUE);
  }
  return 1;
}

int Show_Button(GtkWidget* widget, const char* id, int state) {
  GtkWidget* w = find_unit(widget, id);
  if (!w) return 0;
  if (state) gtk_widget_show(w);
  else gtk_widget_hide(w);
  return 1;
}

namespace {
const char* option_text(GtkWidget* widget, const char* id) {
  GtkWidget* combo = Find_Widget(widget, id);
  if (!combo || !GTK_IS_COMBO_BOX(combo)) return nullptr;
  // Returns the current text of the combo box, or null if the identifier does not name a combo
  // box.
  return soption_menu_get_history(combo);
}
}  // namespace

gboolean Get_Options(GtkWidget* widget, const char* name, const char* id) {
  const char* now = option_text(widget, id);
  // A null current text or null name gives FALSE, never a crash in strcmp.
  return now && name && !std::strcmp(now, name);
}

gboolean Get_Option(GtkWidget* widget, const char* name, const char* id, const char* req_name) {
  // TRUE only when the combo shows name and name is also the one requested; e.g. a combo showing
  // "Fast" with name and req_name both "Fast".
  return Get_Options(widget, name, id) && req_name && !std::strcmp(name, req_name);
}

namespace {
// Returns 0, without touching anything, when the target is missing or not an entry.
int put_entry(GtkWidget* w, const std::string& text) {
  if (!w || !GTK_IS_ENTRY(w)) return 0;
  gtk_entry_set_text(GTK_ENTRY(w), text.c_str());
  return 1;
}
}  // namespace

int Set_Entry(GtkWidget* wdgt, const char* id, const char* frmt, ...) {
  va_list ap;
  va_start(ap, frmt);
  const std::string text = qwid_vformat(frmt, ap, 290);
  va_end(ap);
  return put_entry(id ? Find_Widget(wdgt, id) : wdgt, text);
}

int Set_Local_Entry(GtkWidget* wdgt, const char* id, const char* frmt, ...) {
  va_list ap;
  va_start(ap, frmt);
  const std::string text = qwid_vformat(frmt, ap, 290);
  va_end(ap);
  return put_entry(id ? Find_Local_Widget(wdgt, id) : wdgt, text);
}

int Set_Entry1(GtkWidget* wdgt, const char* id, const char* str) {
  return put_entry(id ? Find_Widget(wdgt, id) : wdgt, str ? str : "");
}

const char* Get_Entry(GtkWidget* wdgt, const char* id) {
  GtkWidget* w = id ? Find_Widget(wdgt, id) : wdgt;
  if (!w || !GTK_IS_ENTRY(w)) return nullptr;
  // The text is owned by the entry; the pointer is for reading only and goes stale once the
  // entry's text changes.
  return gtk_entry_get_text(GTK_ENTRY(w));
}

// ==== Create_ButtonArray ===========================================================

void adjust_valist(QArgs* ap, const char* s) {
  if (!ap || !s) return;
  // Everything between "%" and the first conversion letter (flags, width, precision, "l") is
  // passed over. Example: "%5.2f %%" skips one value, since "%%" takes none.
  for (const char* p = s; *p; p++) {
    if (*p != '%') continue;
    const char* q = p + 1;
    while (*q && !std::strchr("fdxcs%", *q)) q++;
    // A trailing "%" without a conversion letter ends the scan.
    if (!*q) break;
    if (*q != '%') ap->skip();
    p = q;
  }
}

namespace {

// The numbers a scale or spin format takes: each "d" (and for spin buttons "x") an
// int, each "f" a double. With any "f" they are all passed on as doubles.
std::vector<QArg> read_numbers(QArgs& args, const char* frmt, bool spin) {
  std::vector<QArg> n;
  bool floating = false;
  for (const char* p = frmt ? frmt : ""; *p; p++) {
    if (*p != '%') continue;
    const char* q = p + 1;
    while (*q && !std::strchr("dxf?", *q)) q++;
    if (!*q) break;
    if (*q == 'f') {
      floating = true;
      n.emplace_back(args.next_double("number"));
    } else if (*q == 'd' || (*q == 'x' && spin)) {
      n.emplace_back(static_cast<int>(args.next_int("number")));
    }
    p = q;
  }
  if (floating) {
    for (QArg& a : n) {
      if (a.kind == QArg::Kind::Int) a = QArg(static_cast<double>(a.i));
    }
  }
  return n;
}

}  // namespace

GtkWidget* Create_ButtonArray_v(const char* frame_name, QwidCallback func, int nh, QArgs entries) {
  // Example: nh = 3 puts entries 0..4 at (column, row) (0,0), (1,0), (2,0), (0,1), (1,1); nh = -3
  // puts them at (0,0), (0,1), (0,2), (1,0), (1,1).
  if (nh == 0) nh = 100;
  const bool by_column = nh < 0;
  if (nh < 0) nh = -nh;
  // Starts with one column; gtk_table_attach grows the table whenever a cell lies beyond its size.
  GtkWidget* table = gtk_table_new(static_cast<guint>(nh), 1, FALSE);
  int k = 0, line = 0;
  long long prev = UNDEF_BUTTON;
  for (;;) {
    const long long kind = entries.next_int("entry kind");
    if (kind == UNDEF_BUTTON) break;
    const char* name = entries.next_str("name");
    GtkWidget* w = nullptr;
    switch (kind) {
      case LABEL:
        if (name) w = Create_Label("%s", name);
        break;
      // The "N" kinds read the same extras as their counterparts but create nothing, so the
      // argument list stays aligned and their cell stays empty.
      case TOGGLE: w = Create_Toggle(name, func, static_cast<gboolean>(entries.next_int())); break;
      case NTOGGLE: entries.skip(); break;
      case BUTTON: w = Create_Button(name, func); break;
      case NBUTTON: break;
      case CHECK: w = Create_Check(name, func, FALSE); break;
      case CHECKI: w = Create_Check(name, func, static_cast<gboolean>(entries.next_int())); break;
      // RADIO starts a new group unless the entry directly before it was also RADIO, so a run of
      // RADIO entries forms one group.
      case RADIO: w = Create_Radio(name, prev != RADIO, func); break;
      case RADIOs: w = Create_Radio(name, TRUE, func); break;
      case RADIOn: w = Create_Radio(name, FALSE, func); break;
      case LED: w = Create_Led(name, static_cast<int>(entries.next_int("colour"))); break;
      case ENTRY:
      case ENTRY_NOFUNC:
      case NENTRY: {
        const char* frmt = entries.next_str("format");
        if (kind != NENTRY) {
          // The format is applied to a copy so that reading values does not move entries;
          // adjust_valist then moves entries past those same values.
          QArgs values = entries;
          const std::string text = qwid_format(frmt, values, 200);
          w = Create_Entry_text(name, kind == ENTRY ? func : QwidCallback(), text.c_str());
        }
        adjust_valist(&entries, frmt);
        break;
      }
      case HSCALE:
      case VSCALE:
      case NSCALE:
      case SPIN:
      case NSPIN: {
        const char* frmt = entries.next_str("number format");
        const bool spin = kind == SPIN || kind == NSPIN;
        const std::vector<QArg> n = read_numbers(entries, frmt, spin);
        const QArgs numbers(n.data(), n.size());
        // The scale and spin creators get only the numbers read here, not the rest of the list;
        // NSCALE and NSPIN just consume them.
        if (kind == SPIN) w = Create_Spin_v(name, func, frmt, numbers);
        if (kind == HSCALE) w = Create_Scale_v(name, "h", func, frmt, numbers);
        if (kind == VSCALE) w = Create_Scale_v(name, "v", func, frmt, numbers);
        break;
      }
      default:
        // The arguments of an unknown kind cannot be told apart: stop reading here.
        std::fprintf(stderr, "qwid: Create_ButtonArray: unknown kind %lld (%s)\n", kind, safe_name(name));
        entries.skip(entries.remaining());
        break;
    }
    if (w) {
      const guint col = static_cast<guint>(by_column ? line : k);
      const guint row = static_cast<guint>(by_column ? k : line);
      gtk_table_attach(GTK_TABLE(table), w, col, col + 1, row, row + 1, GTK_FILL, GTK_FILL, 1, 1);
    }
    prev = kind;
    // The position advances for every entry, including placeholders and labels without a name,
    // which therefore leave an empty cell.
    if (++k == nh) {
      k = 0;
      line++;
    }
  }
  gtk_widget_show(table);
  if (frame_name) return Pack(frame_name, 'h', table, 10, NULL);
  return table;
}
