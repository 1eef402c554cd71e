// Menu bars built from menu paths, option menus (drop-down choice lists with a
// fixed-capacity record of their texts), a simple toolbar, and notebooks whose pages
// are addressed by their tab text.
//
// Menu items carry their full path ("File/Quit", "Zoom/In (I)") as identifier and pass
// it to their callback, so one callback serves a whole menu bar.
#pragma once

#include <gtk/gtk.h>

#include <list>
#include <string>

#include "qwid/buttons.h"
#include "qwid/qwid_args.h"

#define QWID_OPTIONS_LIST "options_list"
#define QWID_OPT_ITEMS 50     // texts an option menu keeps
#define QWID_OPT_TEXT_CAP 50  // bytes per text, terminator included
#define QWID_MENU_DEPTH 4     // deepest menu path ("/" characters in a name)

// Item texts of an option menu, attached to its combo box and freed with it.
struct OPT_LIST {
  char s[QWID_OPT_ITEMS][QWID_OPT_TEXT_CAP] = {};
  int n = 0;  // items added, refused ones included
  // Texts of refused items, kept for their callbacks' data.
  std::list<std::string> refused;
};

// ---- menus ---------------------------------------------------------------------------
// Entries are (name, func, type) triples ending with a NULL name; see menu paths. NULL
// when a name is deeper than four levels.
GtkWidget* Create_Menu_v(GtkWidget* window, QArgs entries);
template <class... A>
GtkWidget* Create_Menu(GtkWidget* window, A... entries) {
  const QArg list[] = {QArg(entries)..., QArg(nullptr)};
  return Create_Menu_v(window, QArgs(list, sizeof...(A)));
}
GtkWidget* CreateMenuButton(const char* name, QwidCallback func);
GtkWidget* CreateMenuCheck(const char* name, QwidCallback func);
GtkWidget* CreateMenuRadio(const char* name, gboolean reset, QwidCallback func);
GtkWidget* CreateMenuItem(GtkWidget* menubar, int type, const char* name, QwidCallback func);
GtkWidget* CreateSubMenuItem(GtkWidget* menu, int type, const char* name, QwidCallback func);
GtkWidget* CreateBarSubMenu(GtkWidget* menu, const char* name, QwidCallback func);
int menu_hrchy_count(const char* str);

// ---- option menus ----------------------------------------------------------------------
// Create_Optionmenu(name, func, set, text1, text2, ..., NULL)
GtkWidget* Create_Optionmenu_v(const char* name, QwidCallback func, int set, QArgs texts);
template <class... A>
GtkWidget* Create_Optionmenu(const char* name, QwidCallback func, int set, A... texts) {
  const QArg list[] = {QArg(texts)..., QArg(nullptr)};
  return Create_Optionmenu_v(name, func, set, QArgs(list, sizeof...(A)));
}
// `lab` is an array of `nrs` strings when `lens` is 0, else `nrs` records of `lens`
// bytes each (a record need not be zero-terminated).
void Add_Options(GtkWidget* widget, const char* name, QwidCallback func, int set, const void* lab, int nrs,
                 int lens);
gboolean Has_Option(GtkWidget* widget, const char* m_name, const char* o_name);
void Remove_Options(GtkWidget* omenu, int start);
const char* soption_menu_get_history(GtkWidget* omenu);
void Set_Optionsmenu(GtkWidget* widget, const char* label, int nr);
int Get_Optionsmenu(GtkWidget* widget, const char* label);
OPT_LIST* qwid_options_list(GtkWidget* omenu);
// Selects item `index` of a combo box (-1: none); an index it does not have is ignored.
void qwid_combo_set_active(GtkWidget* combo, int index);

// ---- toolbar and notebooks ---------------------------------------------------------------
// Create_Toolbar(func, text, tooltip, ..., NULL)
GtkWidget* Create_Toolbar_v(QwidCallback func, QArgs pairs);
template <class... A>
GtkWidget* Create_Toolbar(QwidCallback func, A... pairs) {
  const QArg list[] = {QArg(pairs)..., QArg(nullptr)};
  return Create_Toolbar_v(func, QArgs(list, sizeof...(A)));
}
// Create_Notebook(func, tab_pos, text, page, ..., NULL)
GtkWidget* Create_Notebook_v(QwidCallback func, int tab_pos, QArgs pairs);
template <class... A>
GtkWidget* Create_Notebook(QwidCallback func, int tab_pos, A... pairs) {
  const QArg list[] = {QArg(pairs)..., QArg(nullptr)};
  return Create_Notebook_v(func, tab_pos, QArgs(list, sizeof...(A)));
}
int Notebook_Get_Tabnr(GtkWidget* nb, const char* label);
gboolean Notebook_Current_Is(GtkWidget* nb, const char* label);
void Notebook_Current_Set(GtkWidget* nb, const char* label);
void Notebook_Remove_Tab(GtkWidget* nb, const char* label);
