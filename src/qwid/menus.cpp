// Menu bars from menu paths, option menus, the toolbar and notebooks.
#include "qwid/menus.h"

#include <cstdio>
#include <cstring>

#include "qwid/identity.h"

namespace {

// The most recent radio menu item, cleared by GTK when that item goes away.
GtkWidget* last_radio = nullptr;
// Whether the next RADIO entry continues the current group: one flag for menu bars and
// one for menus.
bool bar_group_continues = false;
// Any entry other than RADIO clears a flag, and a call with a NULL menu (for bars, a NULL bar or
// name) clears it too.
bool menu_group_continues = false;

// Text after the last '/', e.g. "File/Quit" gives "Quit"; a name without '/' is returned whole.
const char* label_of(const char* name) {
  const char* slash = std::strrchr(name, '/');
  return slash ? slash + 1 : name;
}

// The copy serves as identifier and as callback data, and is freed with the item.
char* keep_id(GtkWidget* item, const char* name) { return qwid_keep_copy(item, QWID_ID, name); }

// The weak pointer sets last_radio to NULL when the item is finalized; the old one is removed
// first so the previous item's death cannot clear the newer value.
void remember_radio(GtkWidget* item) {
  if (last_radio) g_object_remove_weak_pointer(G_OBJECT(last_radio), reinterpret_cast<gpointer*>(&last_radio));
  last_radio = item;
  g_object_add_weak_pointer(G_OBJECT(last_radio), reinterpret_cast<gpointer*>(&last_radio));
}

void delete_options(gpointer p) { delete static_cast<OPT_LIST*>(p); }

// Falls back to `widget` itself when `name` is NULL or not found, so callers may pass the combo
// box directly.
GtkWidget* find_combo(GtkWidget* widget, const char* name) {
  GtkWidget* w = name ? Find_Widget(widget, name) : nullptr;
  return w ? w : widget;
}

// Adds one text to an option menu: stored and shown while there is room, else shown
// as "(too much items)" with a message.
void add_option(GtkWidget* combo, OPT_LIST* list, QwidCallback func, const char* text) {
  const char* data;
  // `n` counts refused items too, so every item after QWID_OPT_ITEMS is refused; the combo still
  // gets a row, so row numbers match item numbers.
  if (list->n >= QWID_OPT_ITEMS) {
    gtk_combo_box_append_text(GTK_COMBO_BOX(combo), "(too much items)");
    std::fprintf(stderr, "ERROR: TOO MUCH Option items! Ignored %s\n", text);
    list->refused.emplace_back(text);
    data = list->refused.back().c_str();
  } else {
    // Longer texts are cut to QWID_OPT_TEXT_CAP - 1 bytes, e.g. a 60-byte text is stored and shown
    // as its first 49.
    std::snprintf(list->s[list->n], QWID_OPT_TEXT_CAP, "%s", text);
    gtk_combo_box_append_text(GTK_COMBO_BOX(combo), list->s[list->n]);
    data = list->s[list->n];
  }
  list->n++;
  // Each item connects its own "changed" handler on the whole combo box, so one change calls
  // `func` once per connected item, each with that item's text.
  if (func) g_signal_connect(combo, "changed", func.f, const_cast<char*>(data));
}

}  // namespace

// ---- menus ---------------------------------------------------------------------------

int menu_hrchy_count(const char* str) {
  // Counts every '/', e.g. "/File/Open" gives 2 and "Zoom/In (I)" gives 1; NULL gives 0.
  int n = 0;
  for (const char* p = str; p && *p; ++p) n += *p == '/';
  return n;
}

GtkWidget* CreateMenuButton(const char* name, QwidCallback func) {
  GtkWidget* item = gtk_menu_item_new_with_label(label_of(name));
  char* id = keep_id(item, name);
  if (func) g_signal_connect(item, "activate", func.f, id);
  gtk_widget_show(item);
  return item;
}

GtkWidget* CreateMenuCheck(const char* name, QwidCallback func) {
  GtkWidget* item = gtk_check_menu_item_new_with_label(label_of(name));
  char* id = keep_id(item, name);
  if (func) g_signal_connect(item, "toggled", func.f, id);
  gtk_widget_show(item);
  return item;
}

GtkWidget* CreateMenuRadio(const char* name, gboolean reset, QwidCallback func) {
  // Joins the last radio item's group unless `reset` is set or none is alive; the new item is then
  // the one the next call joins.
  GSList* group = (!reset && last_radio) ? gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(last_radio)) : nullptr;
  GtkWidget* item = gtk_radio_menu_item_new_with_label(group, label_of(name));
  char* id = keep_id(item, name);
  if (func) g_signal_connect(item, "activate", func.f, id);
  remember_radio(item);
  gtk_widget_show(item);
  return item;
}

namespace {

// The item of one entry for a menu or a menu bar, with that container's grouping flag.
GtkWidget* make_item(int type, const char* name, QwidCallback func, bool& continues, bool in_bar) {
  GtkWidget* item = nullptr;
  if (!in_bar && (!name || !*name || name[std::strlen(name) - 1] == '/')) {
    item = gtk_separator_menu_item_new();
    gtk_widget_show(item);
    continues = false;
  } else if (!in_bar && std::strcmp(name, "tearoff") == 0) {
    item = gtk_tearoff_menu_item_new();
    gtk_widget_show(item);
    continues = false;
  } else if (type == CHECK) {
    item = CreateMenuCheck(name, func);
    continues = false;
  } else if (type == RADIO) {
    item = CreateMenuRadio(name, !continues, func);
    continues = true;
  } else if (type == TOGGLE && !in_bar) {
    return nullptr;
  } else {
    item = CreateMenuButton(name ? name : "", func);
    continues = false;
  }
  return item;
}

}  // namespace

GtkWidget* CreateSubMenuItem(GtkWidget* menu, int type, const char* name, QwidCallback func) {
  // A NULL menu only resets grouping, so the next RADIO entry starts a new group.
  if (!menu) {
    menu_group_continues = false;
    return nullptr;
  }
  GtkWidget* item = make_item(type, name, func, menu_group_continues, false);
  if (item) gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  return item;
}

GtkWidget* CreateMenuItem(GtkWidget* menubar, int type, const char* name, QwidCallback func) {
  if (!menubar || !name) {
    bar_group_continues = false;
    return nullptr;
  }
  GtkWidget* item = make_item(type, name, func, bar_group_continues, true);
  if (item) gtk_menu_shell_append(GTK_MENU_SHELL(menubar), item);
  return item;
}

GtkWidget* CreateBarSubMenu(GtkWidget* menu, const char* name, QwidCallback) {
  // The callback is ignored. Returns the new submenu; its item is labelled with the last path part
  // and identified by the full name.
  if (!menu || !name) return nullptr;
  GtkWidget* item = gtk_menu_item_new_with_label(label_of(name));
  keep_id(item, name);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  gtk_widget_show(item);
  GtkWidget* sub = gtk_menu_new();
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
  // Every submenu can be torn off.
  GtkWidget* tear = gtk_tearoff_menu_item_new();
  gtk_menu_shell_append(GTK_MENU_SHELL(sub), tear);
  gtk_widget_show(tear);
  return sub;
}

GtkWidget* Create_Menu_v(GtkWidget*, QArgs entries) {
  GtkWidget* bar = gtk_menu_bar_new();
  gtk_widget_show(bar);
  // current[d] takes entries of depth d, current[0] being the bar: "/File" opens current[1] under
  // the bar, "File/Open" goes into it, "/File/Recent" opens current[2] under it.
  GtkWidget* current[QWID_MENU_DEPTH + 1] = {bar};
  for (;;) {
    const char* name = entries.next_str("menu name");
    if (!name) break;
    const QwidCallback func = entries.next_func("menu callback");
    const int type = static_cast<int>(entries.next_int("menu item type"));
    const int d = menu_hrchy_count(name);
    if (d > QWID_MENU_DEPTH) {
      std::fprintf(stderr, "ERROR in CreateMenu: Too deep: %s!\n", name);
      // Sinks the unparented bar so destroy and unref free it with every item built so far.
      g_object_ref_sink(bar);
      gtk_widget_destroy(bar);
      g_object_unref(bar);
      return nullptr;
    }
    if (name[0] == '/') {
      // A leading '/' means depth 1 or more, so d - 1 is a valid slot; a missing menu above leaves
      // current[d] NULL.
      GtkWidget* sub = current[d - 1] ? CreateBarSubMenu(current[d - 1], name + 1, func) : nullptr;
      if (!sub) std::fprintf(stderr, "qwid: Create_Menu: no menu above %s\n", name);
      current[d] = sub;
      // Deeper slots are cleared so later entries cannot land in a submenu of an earlier branch.
      for (int k = d + 1; k <= QWID_MENU_DEPTH; ++k) current[k] = nullptr;
    } else if (d > 0) {
      if (!current[d]) {
        // No submenu of this depth has been opened yet: there is no place for it.
        std::fprintf(stderr, "qwid: Create_Menu: no menu for %s\n", name);
        continue;
      }
      CreateSubMenuItem(current[d], type, name, func);
    } else {
      CreateMenuItem(bar, type, name, func);
    }
  }
  return bar;
}

// ---- option menus ----------------------------------------------------------------------

OPT_LIST* qwid_options_list(GtkWidget* omenu) {
  if (!omenu || !GTK_IS_COMBO_BOX(omenu)) return nullptr;
  return static_cast<OPT_LIST*>(g_object_get_data(G_OBJECT(omenu), QWID_OPTIONS_LIST));
}

void qwid_combo_set_active(GtkWidget* combo, int index) {
  if (!combo || !GTK_IS_COMBO_BOX(combo)) return;
  GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
  const int n = model ? gtk_tree_model_iter_n_children(model, nullptr) : 0;
  // Only -1 or an existing row; e.g. with 3 items, index 3 is ignored and the previous choice
  // stays.
  if (index < -1 || index >= n) return;
  gtk_combo_box_set_active(GTK_COMBO_BOX(combo), index);
}

GtkWidget* Create_Optionmenu_v(const char* name, QwidCallback func, int set, QArgs texts) {
  GtkWidget* lbox = add_label(name);
  GtkWidget* combo = gtk_combo_box_new_text();
  auto* list = new OPT_LIST();
  g_object_set_data_full(G_OBJECT(combo), QWID_OPTIONS_LIST, list, delete_options);
  if (lbox) gtk_box_pack_start(GTK_BOX(lbox), combo, FALSE, FALSE, 0);
  // The identifier goes on the combo box, not the label box, so lookups by name reach the combo.
  if (name) Add_WidgetID(combo, name);
  for (;;) {
    const char* text = texts.next_str("option text");
    if (!text) break;
    add_option(combo, list, func, text);
  }
  qwid_combo_set_active(combo, set);
  if (lbox) {
    gtk_widget_show(lbox);
    return lbox;
  }
  return combo;
}

void Add_Options(GtkWidget* widget, const char* name, QwidCallback func, int set, const void* lab, int nrs,
                 int lens) {
  GtkWidget* combo = find_combo(widget, name);
  OPT_LIST* list = qwid_options_list(combo);
  if (!list || !lab) return;
  for (int i = 0; i < nrs; ++i) {
    if (lens > 0) {
      // Records are read only up to `lens` bytes, e.g. with lens 4 a record "Blue" without
      // terminator gives "Blue"; add_option copies the temporary string.
      const char* rec = static_cast<const char*>(lab) + static_cast<std::size_t>(i) * lens;
      add_option(combo, list, func, std::string(rec, strnlen(rec, static_cast<std::size_t>(lens))).c_str());
    } else {
      const char* text = static_cast<const char* const*>(lab)[i];
      if (text) add_option(combo, list, func, text);
    }
  }
  qwid_combo_set_active(combo, set);
}

gboolean Has_Option(GtkWidget* widget, const char* m_name, const char* o_name) {
  OPT_LIST* list = qwid_options_list(find_combo(widget, m_name));
  if (!list || !o_name) return FALSE;
  // Only stored texts are searched, so a refused text is never found and a cut text matches only
  // its stored part.
  for (int i = 0; i < list->n && i < QWID_OPT_ITEMS; ++i)
    if (std::strcmp(list->s[i], o_name) == 0) return TRUE;
  return FALSE;
}

void Remove_Options(GtkWidget* omenu, int start) {
  OPT_LIST* list = qwid_options_list(omenu);
  if (!list) return;
  if (start < 0) start = 0;
  if (start >= list->n) return;
  for (int i = start; i < list->n; ++i) {
    // Always row `start`, since each removal moves later rows down; e.g. n 5 and start 2 remove
    // rows 2, 3 and 4 and leave n at 2.
    gtk_combo_box_remove_text(GTK_COMBO_BOX(omenu), start);
    if (i < QWID_OPT_ITEMS) list->s[i][0] = '\0';
  }
  list->n = start;
}

const char* soption_menu_get_history(GtkWidget* omenu) {
  OPT_LIST* list = qwid_options_list(omenu);
  if (!list) return nullptr;
  const int i = gtk_combo_box_get_active(GTK_COMBO_BOX(omenu));
  // NULL when nothing is chosen or the chosen row is a refused item.
  if (i < 0 || i >= QWID_OPT_ITEMS || i >= list->n) return nullptr;
  return list->s[i];
}

void Set_Optionsmenu(GtkWidget* widget, const char* label, int nr) {
  GtkWidget* combo = Find_Widget(widget, label);
  qwid_combo_set_active(combo, nr);
}

int Get_Optionsmenu(GtkWidget* widget, const char* label) {
  if (!widget) return 0;
  GtkWidget* combo = Find_Widget(widget, label);
  if (!combo || !GTK_IS_COMBO_BOX(combo)) return 0;
  return gtk_combo_box_get_active(GTK_COMBO_BOX(combo));
}

// ---- toolbar and notebooks ---------------------------------------------------------------

GtkWidget* Create_Toolbar_v(QwidCallback func, QArgs pairs) {
  GtkWidget* toolbar = gtk_toolbar_new();
  // Pairs are read until a NULL text; a NULL tooltip still appends its button, then ends the list.
  for (;;) {
    const char* text = pairs.next_str("toolbar text");
    if (!text) break;
    const char* tip = pairs.next_str("toolbar tooltip");
    GtkWidget* button = gtk_toolbar_append_item(GTK_TOOLBAR(toolbar), text, tip, nullptr, nullptr, nullptr, nullptr);
    // Each button's copy of its text is its callback data, so one `func` can tell the buttons
    // apart.
    char* data = qwid_keep_copy(button, "qwid_toolbar_text", text);
    if (func) g_signal_connect(button, "clicked", func.f, data);
    if (!tip) break;
  }
  gtk_widget_show(toolbar);
  return toolbar;
}

GtkWidget* Create_Notebook_v(QwidCallback func, int tab_pos, QArgs pairs) {
  GtkWidget* nb = gtk_notebook_new();
  gtk_notebook_set_tab_pos(GTK_NOTEBOOK(nb), static_cast<GtkPositionType>(tab_pos));
  for (;;) {
    const char* text = pairs.next_str("tab text");
    if (!text) break;
    auto* page = static_cast<GtkWidget*>(pairs.next_ptr("page"));
    if (!page) break;
    // A list from Create_Clist sits in a scrolled window; that window becomes the page.
    if (GTK_IS_CLIST(page) && gtk_widget_get_parent(page)) page = gtk_widget_get_parent(page);
    GtkWidget* tab = gtk_label_new(text);
    gtk_notebook_append_page(GTK_NOTEBOOK(nb), page, tab);
  }
  if (func) g_signal_connect(nb, "switch-page", func.f, nullptr);
  gtk_widget_show(nb);
  return nb;
}

int Notebook_Get_Tabnr(GtkWidget* nb, const char* label) {
  if (!nb || !GTK_IS_NOTEBOOK(nb) || !label) return -1;
  // Returns the first page whose tab text equals `label`; the scan stops at the first page without
  // a tab text and never looks past page 1000.
  for (int i = 0; i <= 1000; ++i) {
    GtkWidget* page = gtk_notebook_get_nth_page(GTK_NOTEBOOK(nb), i);
    if (!page) break;
    const char* text = gtk_notebook_get_tab_label_text(GTK_NOTEBOOK(nb), page);
    if (!text) break;
    if (std::strcmp(text, label) == 0) return i;
  }
  return -1;
}

gboolean Notebook_Current_Is(GtkWidget* nb, const char* label) {
  const int n = Notebook_Get_Tabnr(nb, label);
  return n >= 0 && gtk_notebook_get_current_page(GTK_NOTEBOOK(nb)) == n;
}

void Notebook_Current_Set(GtkWidget* nb, const char* label) {
  const int n = Notebook_Get_Tabnr(nb, label);
  if (n >= 0) gtk_notebook_set_current_page(GTK_NOTEBOOK(nb), n);
}

void Notebook_Remove_Tab(GtkWidget* nb, const char* label) {
  const int n = Notebook_Get_Tabnr(nb, label);
  if (n >= 0) gtk_notebook_remove_page(GTK_NOTEBOOK(nb), n);
}
