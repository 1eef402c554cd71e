// Toplevel windows and ready-made dialogs.
//
// Every window made by Create_Window is entered in a doubly linked window list, so a
// second request for an open window raises it instead of making a duplicate, and other
// windows can be found by title. On top sit the modal message and choice boxes, text
// windows, a progress window and a one-line display window.
#pragma once

#include <gtk/gtk.h>

#include <ctime>
#include <string>

#include "qwid/qwid_args.h"
#include "raster/rgbdraw.h"

#define QWID_TITLE_CAP 100  // window titles keep at most 99 characters

typedef struct Wnd_data {
  struct Wnd_data* prev;   // previous record in the window list, NULL for the first
  struct Wnd_data* next;   // next record, NULL for the last
  GtkWidget* window;
  int default_width, default_height;  // 0 when no default size was set
  GdkPixmap* pixmap;       // backing pixmap of the window's canvas
  tarvex::RGBI rgbi;       // kept with the window; each drawing area has its own
  GdkGC** gc;              // drawing-colour palette
  int gc_size;             // entries in gc
  char title[QWID_TITLE_CAP];
  gboolean maximized;      // enlarged by window_toggle_size
  gboolean enable_update;
  gboolean state_fullscreen;
} WINDOW_DATA;

typedef enum {
  deflt_wndpos = 0,
  abs_wndpos = 1,
  center_wndpos = 2,
  smart_wndpos = 3,
  relfrst_wndpos = 4,
  left_top = 5,
  right_top = 6,
  left_bottom = 7,
  right_bottom = 8
} WND_POS;

typedef struct {
  gboolean cancel;  // the Cancel button was pressed
  int pct_prev;     // last whole percentage shown; -1 after a restart
} PROGR_DAT;

// ---- window list ------------------------------------------------------------------
GtkWidget* Create_Window(GtkWidget* window, int width, int height, const char* title,
                         QwidCallback func);
void Close_Window(GtkWidget* widget);
void destroy_window(GtkWidget* widget);
WINDOW_DATA* Create_Window_Info(GtkWidget* window, GtkWidget* new_window, const char* title);
void Remove_Window_Info(GtkWidget* window);
WINDOW_DATA* Get_Window_Info(GtkWidget* widget);  // record of `widget`'s toplevel
GtkWidget* Find_Window(GtkWidget* window, const char* title);
GtkWidget* First_window(GtkWidget* wnd);  // first window of `wnd`'s list
GtkWidget* Next_window(GtkWidget* wnd);   // the one after `wnd`, or NULL
const char* get_wndtitle(GtkWidget* window);
GdkPixmap* Get_Pixmap(GtkWidget* window);
void Put_Pixmap(GtkWidget* window, GdkPixmap* pixmap);
GdkGC** Get_Gc(GtkWidget* window);

// ---- placement and geometry ----------------------------------------------------------
void place_window(GtkWidget* wnd, int x, int y, WND_POS how);
void freespace(GtkWidget* wnd, int* xe, int* ye);
int overlap_wndarea(int x1, int y1, int w1, int h1, GtkWidget* wnd2);
void window_get_border_size(GtkWidget* window, int* w, int* h);
void window_get_root_size(GtkWidget* window, int* w, int* h);
void window_toggle_size(GtkWidget* widget);

// ---- modal boxes -----------------------------------------------------------------------
void Create_Message(const char* title, const char* frmt, ...) G_GNUC_PRINTF(2, 3);
int Create_Choice_v(const char* title, int nrch, QArgs args);
// Create_Choice(title, nrch, label1, ..., label_nrch, frmt, values...): the 1-based
// number of the button pressed. Only the first five labels get buttons.
template <class... A>
int Create_Choice(const char* title, int nrch, A... args) {
  const QArg list[] = {QArg(args)..., QArg(nullptr)};
  return Create_Choice_v(title, nrch, QArgs(list, sizeof...(A)));
}
void Close_Dialog(GtkWidget* button);
void Close_Dialog_and_catch(GtkWidget* button);
void Close_Dialog_cont(GtkWidget* button);

// ---- text windows ----------------------------------------------------------------------
GtkWidget* Create_Text(const char* name, gboolean editable, const char* font);
void Add_Text(GtkWidget* text, int fontsize, const char* frmt, ...) G_GNUC_PRINTF(3, 4);
void Clear_Text(GtkWidget* text);
std::string Get_Text(GtkWidget* text);
GtkWidget* Create_Info2(GtkWidget* widget, const char* name, int w, int h, QwidCallback func,
                        GtkWidget* ebut, const char* font);
GtkWidget* Create_Info(GtkWidget* widget, const char* name, int w, int h, QwidCallback func,
                       GtkWidget* ebut);
void Close_Info(GtkWidget* button);

// ---- progress ------------------------------------------------------------------------
GtkWidget* Create_Progress(GtkWidget* window, const char* title, gboolean may_cancel);
gboolean Update_Progress(GtkWidget* progressbar, int pos, int len);
gboolean Get_Progress_state(GtkWidget* progressbar);
void Close_Progress(GtkWidget* widget);
void Cancel_Progress(GtkWidget* button);
void Abort_Progress(GtkWidget* window);
// Whole seconds for the remaining-time estimate; the system clock unless replaced.
extern time_t (*qwid_progress_clock)();

GtkWidget* Create_Oneliner(const char* label, const char* str);
