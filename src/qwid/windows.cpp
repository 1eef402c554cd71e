// The window list, Create_Window, the modal message and choice boxes, text windows,
// the progress window, the one-line window and the window geometry helpers.
#include "qwid/windows.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <ctime>

#include "qwid/buttons.h"
#include "qwid/identity.h"
#include "qwid/packing.h"
#include "qwid/text_format.h"

// Object-data key under which each toplevel carries its WINDOW_DATA record; record_of,
// Create_Window_Info and Remove_Window_Info all read or write it.
#define WNDINFO_KEY "wndinfo"
// Key of the PROGR_DAT on a progress window's toplevel, read through progress_of and removed by
// Abort_Progress.
#define PROGRESS_KEY "Progress_id"
// Key on the scrolled window that Create_Text returns, holding the inner view's buffer, so the
// text calls take that outer widget.
#define TEXT_KEY "TEXT_ID"
#define CHOICE_KEY "qwid_choice"  // number of a choice-box button, 1-based

namespace {

// Looks only at the widget itself, not its toplevel; null for a null pointer, a non-object, or a
// widget that never got a record.
WINDOW_DATA* record_of(GtkWidget* w) {
  if (!w || !GTK_IS_OBJECT(w)) return nullptr;
  return static_cast<WINDOW_DATA*>(gtk_object_get_data(GTK_OBJECT(w), WNDINFO_KEY));
}

// Follows prev links to the head of the list; any record of a list leads to the same head, and
// null gives null.
WINDOW_DATA* first_record(WINDOW_DATA* r) {
  while (r && r->prev) r = r->prev;
  return r;
}

// A window whose own destroy handler forgot destroy_window would otherwise leave a
// record pointing at a dead widget in the list.
void drop_stale_record(GtkWidget* window, gpointer) {
  // The check makes this a no-op when destroy_window or Abort_Progress already removed the record;
  // it runs after the window's own destroy handler because Create_Window connects it with
  // g_signal_connect_after.
  if (record_of(window)) Remove_Window_Info(window);
}

}  // namespace

// ==== window list ===================================================================

WINDOW_DATA* Create_Window_Info(GtkWidget* window, GtkWidget* new_window, const char* title) {
  // Value-initialised, so links, pixmap, gc and flags start null or zero; g_strlcpy cuts the title
  // to QWID_TITLE_CAP - 1 characters.
  WINDOW_DATA* rec = new WINDOW_DATA{};
  if (title) g_strlcpy(rec->title, title, sizeof rec->title);
  // The new record joins the list of `window` at its tail. With no `window`, or one carrying no
  // record of its own (a child widget, say), the new record starts a one-element list.
  if (WINDOW_DATA* ref = record_of(window)) {
    while (ref->next) ref = ref->next;
    ref->next = rec;
    rec->prev = ref;
  }
  rec->window = new_window;
  // The record belongs to the new window's object data from here on; Remove_Window_Info unlinks
  // and frees it.
  gtk_object_set_data(GTK_OBJECT(new_window), WNDINFO_KEY, rec);
  return rec;
}

void Remove_Window_Info(GtkWidget* window) {
  WINDOW_DATA* rec = record_of(window);
  if (!rec) return;
  // Neighbours are relinked before the delete; removing the head leaves its next as the head,
  // which first_record finds from any remaining record.
  if (rec->prev) rec->prev->next = rec->next;
  if (rec->next) rec->next->prev = rec->prev;
  gtk_object_remove_data(GTK_OBJECT(window), WNDINFO_KEY);
  delete rec;
}

// Default destroy handler: drops the record of the widget's toplevel and leaves the widget itself
// to GTK.
void destroy_window(GtkWidget* widget) {
  GtkWidget* top = Find_Parent_Window(widget);
  if (top) Remove_Window_Info(top);
}

WINDOW_DATA* Get_Window_Info(GtkWidget* widget) { return record_of(Find_Parent_Window(widget)); }

// Scans the whole list of `window`'s toplevel from its head and returns the first record whose
// title matches exactly; a null title prints every title to stdout and returns null.
GtkWidget* Find_Window(GtkWidget* window, const char* title) {
  WINDOW_DATA* rec = Get_Window_Info(window);
  if (!rec) return nullptr;
  for (WINDOW_DATA* r = first_record(rec); r; r = r->next) {
    if (!title) {
      std::printf("%s\n", r->title);
    } else if (!std::strcmp(r->title, title)) {
      return r->window;
    }
  }
  return nullptr;
}

GtkWidget* First_window(GtkWidget* wnd) {
  WINDOW_DATA* r = first_record(Get_Window_Info(wnd));
  return r ? r->window : nullptr;
}

// Together with First_window this walks a list: start with First_window, then call Next_window on
// each result until it gives null.
GtkWidget* Next_window(GtkWidget* wnd) {
  WINDOW_DATA* r = Get_Window_Info(wnd);
  return (r && r->next) ? r->next->window : nullptr;
}

const char* get_wndtitle(GtkWidget* window) {
  WINDOW_DATA* r = Get_Window_Info(window);
  return r ? r->title : nullptr;
}

GdkPixmap* Get_Pixmap(GtkWidget* window) {
  WINDOW_DATA* r = Get_Window_Info(window);
  return r ? r->pixmap : nullptr;
}

// Only the pointer is stored, and nothing happens when the toplevel has no record.
void Put_Pixmap(GtkWidget* window, GdkPixmap* pixmap) {
  if (WINDOW_DATA* r = Get_Window_Info(window)) r->pixmap = pixmap;
}

GdkGC** Get_Gc(GtkWidget* window) {
  WINDOW_DATA* r = Get_Window_Info(window);
  return r ? r->gc : nullptr;
}

// Returns null, after raising the window, when one with this title is already realized in the
// caller's list, so callers must read null as already open. A negative size means 400 by 300; zero
// in either dimension sets no default size and records 0 for both, e.g. (-1, 0) gives 400 and 0,
// then no default.
GtkWidget* Create_Window(GtkWidget* window, int width, int height, const char* title,
                         QwidCallback func) {
  if (window && title) {
    GtkWidget* open = Find_Window(window, title);
    // An entry whose window is not realized is not reused: a new window is appended, so two
    // records may share a title and Find_Window returns the earlier one.
    if (open && GTK_WIDGET_REALIZED(open)) {
      gdk_window_show(open->window);
      return nullptr;
    }
  }
  GtkWidget* wnd = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (width < 0) width = 400;
  if (height < 0) height = 300;
  if (width > 0 && height > 0) {
    gtk_window_set_default_size(GTK_WINDOW(wnd), width, height);
  } else {
    width = height = 0;
  }
  if (title) gtk_window_set_title(GTK_WINDOW(wnd), title);
  if (func) {
    // A given func takes the place of destroy_window; drop_stale_record, connected after it, still
    // removes a record func left behind.
    g_signal_connect(wnd, "destroy", func.f, nullptr);
  } else {
    g_signal_connect(wnd, "destroy", G_CALLBACK(destroy_window), nullptr);
  }
  g_signal_connect_after(wnd, "destroy", G_CALLBACK(drop_stale_record), nullptr);
  // Create_Window_Info reads a record from `window` itself, so callers pass a toplevel to join its
  // list.
  WINDOW_DATA* rec = Create_Window_Info(window, wnd, title);
  rec->default_width = width;
  rec->default_height = height;
  return wnd;
}

// Destroying the toplevel fires its destroy handlers, which drop the record.
void Close_Window(GtkWidget* widget) {
  if (GtkWidget* top = Find_Parent_Window(widget)) gtk_widget_destroy(top);
}

// ==== placement and geometry =========================================================

void place_window(GtkWidget*, int, int, WND_POS) {
  // The window manager places windows; every request is accepted and left to it.
}

namespace {

// Gives the GdkWindow only for a realized widget that has one; every geometry helper returns zeros
// or skips the window otherwise.
bool window_of(GtkWidget* wnd, GdkWindow** gw) {
  if (!wnd || !GTK_WIDGET_REALIZED(wnd) || !wnd->window) return false;
  *gw = wnd->window;
  return true;
}

// Border-inclusive size plus the allowance for a title bar the window manager adds.
void root_size_lw(GtkWidget* wnd, int* w, int* h) {
  window_get_root_size(wnd, w, h);
  *w += 6;
  *h += 25;
}

}  // namespace

// The border b is the gap between the frame corner (root origin) and the client origin; width
// counts it twice and height adds the top part and one border. Example: root origin 100,50 and
// origin 104,72 give b 4, top 22, so 8 by 26.
void window_get_border_size(GtkWidget* window, int* w, int* h) {
  *w = *h = 0;
  GdkWindow* gw;
  if (!window_of(window, &gw)) return;
  int rx, ry, ox, oy;
  gdk_window_get_root_origin(gw, &rx, &ry);
  gdk_window_get_origin(gw, &ox, &oy);
  const int b = ox - rx;
  const int top = oy - ry;
  *w = 2 * b;
  *h = top + b;
}

// Client size plus the border sizes: a 400 by 300 client with the borders above gives 408 by 326.
void window_get_root_size(GtkWidget* window, int* w, int* h) {
  *w = *h = 0;
  GdkWindow* gw;
  if (!window_of(window, &gw)) return;
  int cw, ch, bw, bh;
  gdk_drawable_get_size(gw, &cw, &ch);
  window_get_border_size(window, &bw, &bh);
  *w = cw + bw;
  *h = ch + bh;
}

// Area shared by the rectangle and wnd2's outer rectangle. Example: 0,0,100,100 against 50,60 of
// size 100 by 100 gives 50 times 40, so 2000; edges that only touch give 0.
int overlap_wndarea(int x1, int y1, int w1, int h1, GtkWidget* wnd2) {
  GdkWindow* gw;
  if (!window_of(wnd2, &gw)) return 0;
  int x2, y2, w2, h2;
  gdk_window_get_root_origin(gw, &x2, &y2);
  root_size_lw(wnd2, &w2, &h2);
  const int ow = std::min(x1 + w1, x2 + w2) - std::max(x1, x2);
  const int oh = std::min(y1 + h1, y2 + h2) - std::max(y1, y2);
  if (ow < 0 || oh < 0) return 0;
  return ow * oh;
}

// Tries, for each other realized window v of the list, x at ox and ox+vw and y at oy and oy+vh,
// each pulled back so wnd's outer size stays within W by H. Each candidate is scored by its summed
// overlap with the rest of the list; the lowest sum wins, the first found on ties. With no other
// realized window the result stays 0,0.
void freespace(GtkWidget* wnd, int* xe, int* ye) {
  *xe = *ye = 0;
  const int W = gdk_screen_width();
  const int H = gdk_screen_height() + 28;
  int w, h;
  root_size_lw(wnd, &w, &h);
  long best = -1;
  for (WINDOW_DATA* v = first_record(Get_Window_Info(wnd)); v; v = v->next) {
    if (v->window == wnd) continue;
    GdkWindow* gw;
    if (!window_of(v->window, &gw)) continue;
    int ox, oy, vw, vh;
    gdk_window_get_root_origin(gw, &ox, &oy);
    root_size_lw(v->window, &vw, &vh);
    // A zero step would never advance the loops; a step of vw gives exactly the two x values.
    if (vw <= 0) vw = 1;
    if (vh <= 0) vh = 1;
    for (int x = ox; x <= ox + vw; x += vw) {
      int cx = x + w > W ? W - w : x;
      for (int y = oy; y <= oy + vh; y += vh) {
        int cy = y + h > H ? H - h : y;
        long sum = 0;
        for (WINDOW_DATA* u = first_record(v); u; u = u->next) {
          if (u->window != wnd) sum += overlap_wndarea(cx, cy, w, h, u->window);
        }
        if (best < 0 || sum < best) {
          best = sum;
          *xe = cx;
          *ye = cy;
        }
        // Once clamped to the bottom, the next y would clamp to the same place.
        if (cy == H - h) break;
      }
      if (cx == W - w) break;
    }
  }
}

namespace {
// One set for the whole program, not per window: each enlargement overwrites x, y, w and h, and
// any restore uses the last values stored.
struct SavedGeometry {
  bool probed = false;
  // Set when moving a window to its own reported root origin shifted it, so later moves must be
  // placed differently.
  bool offset = false;
  int x = 0, y = 0, w = 0, h = 0;
} saved;
}  // namespace

void window_toggle_size(GtkWidget* widget) {
  GtkWidget* top = Find_Parent_Window(widget);
  WINDOW_DATA* rec = record_of(top);
  GdkWindow* gw;
  if (!rec || !window_of(top, &gw)) return;
  if (!saved.probed) {
    saved.probed = true;
    int rx, ry, rx2, ry2;
    gdk_window_get_root_origin(gw, &rx, &ry);
    // Moving to the origin just read, then flushing so the move has happened before reading back,
    // shows whether the position shifts. If rx 100 reads back as 104, the move to 96 brings it
    // back to 100.
    gdk_window_move(gw, rx, ry);
    gdk_flush();
    gdk_window_get_root_origin(gw, &rx2, &ry2);
    if (rx2 != rx || ry2 != ry) {
      saved.offset = true;
      gdk_window_move(gw, 2 * rx - rx2, 2 * ry - ry2);
    }
  }
  // A second call restores the saved geometry.
  if (rec->maximized) {
    gdk_window_move_resize(gw, saved.x, saved.y, saved.w, saved.h);
    rec->maximized = FALSE;
    return;
  }
  int bw, bh;
  window_get_border_size(top, &bw, &bh);
  gdk_drawable_get_size(gw, &saved.w, &saved.h);
  if (saved.offset) {
    // In the offset case the enlarged window keeps its decorations and is inset; otherwise it
    // fills the screen from 0,0 less the borders and loses its decorations.
    gdk_window_get_deskrelative_origin(gw, &saved.x, &saved.y);
    gdk_window_move_resize(gw, 5, 20, gdk_screen_width() - bw - 10, gdk_screen_height() - bh - 25);
  } else {
    gdk_window_get_root_origin(gw, &saved.x, &saved.y);
    gdk_window_move_resize(gw, 0, 0, gdk_screen_width() - bw, gdk_screen_height() - bh);
    gdk_window_set_decorations(gw, static_cast<GdkWMDecoration>(0));
  }
  rec->maximized = TRUE;
}

// ==== modal boxes =====================================================================

namespace {
// Number of the choice button last pressed, set by Close_Dialog_and_catch and read then zeroed by
// Create_Choice_v; stays 0 when a box closes without a button.
long dialog_ret = 0;

// The vbox's first child is the padded label; callers pack their button row below it. The box is
// not entered in any window list.
GtkWidget* dialog_window(const char* title, const std::string& text, GtkWidget** vbox) {
  GtkWidget* wnd = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (title) gtk_window_set_title(GTK_WINDOW(wnd), title);
  *vbox = gtk_vbox_new(FALSE, 0);
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_misc_set_padding(GTK_MISC(label), 10, 10);
  gtk_box_pack_start(GTK_BOX(*vbox), label, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(wnd), *vbox);
  return wnd;
}

#define MODAL_KEY "qwid_modal"  // set while a box's own nested loop runs

// However the box goes (a button, or the window manager's close), its loop ends with
// it; otherwise a box closed by the window manager would leave the caller waiting.
void leave_modal(GtkWidget* wnd, gpointer) {
  if (gtk_object_get_data(GTK_OBJECT(wnd), MODAL_KEY)) {
    gtk_object_remove_data(GTK_OBJECT(wnd), MODAL_KEY);
    gtk_main_quit();
  }
}

// Blocks in a nested gtk_main until leave_modal quits it on destroy, and the grab keeps input on
// the box. MODAL_KEY is set first so Close_Dialog can tell the loop will end by itself.
void run_modal(GtkWidget* wnd) {
  gtk_object_set_data(GTK_OBJECT(wnd), MODAL_KEY, GINT_TO_POINTER(1));
  g_signal_connect(wnd, "destroy", G_CALLBACK(leave_modal), nullptr);
  gtk_grab_add(wnd);
  gtk_widget_show_all(wnd);
  place_window(wnd, 0, 0, deflt_wndpos);
  gtk_main();
}
}  // namespace

void Create_Message(const char* title, const char* frmt, ...) {
  va_list ap;
  va_start(ap, frmt);
  // The message is cut to 989 characters.
  const std::string text = qwid_vformat(frmt, ap, 990);
  va_end(ap);
  GtkWidget* vbox;
  GtkWidget* wnd = dialog_window(title, text, &vbox);
  GtkWidget* row = gtk_hbox_new(FALSE, 0);
  GtkWidget* close = Create_Button("Close", Close_Dialog);
  gtk_box_pack_start(GTK_BOX(row), close, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(vbox), row, FALSE, FALSE, 0);
  GTK_WIDGET_SET_FLAGS(close, GTK_CAN_DEFAULT);
  gtk_widget_grab_default(close);
  run_modal(wnd);
}

// Every one of the nrch labels is read, even past five, so the format is the argument after them.
// Example: Create_Choice("t", 2, "Yes", "No", "Delete %s?", name) shows two buttons and returns 1
// or 2, or 0 when the box is closed without a button.
int Create_Choice_v(const char* title, int nrch, QArgs args) {
  const char* labels[5] = {};
  for (int i = 0; i < nrch; i++) {
    const char* l = args.next_str("button label");
    if (i < 5) labels[i] = l;
  }
  const char* frmt = args.next_str("format");
  const std::string text = qwid_format(frmt, args, 1000);
  GtkWidget* vbox;
  GtkWidget* wnd = dialog_window(title, text, &vbox);
  GtkWidget* outer = gtk_hbox_new(FALSE, 0);
  GtkWidget* row = gtk_hbox_new(TRUE, 2);
  for (int i = 0; i < nrch && i < 5; i++) {
    GtkWidget* b = Create_Button(labels[i] ? labels[i] : "", Close_Dialog_and_catch);
    // The number is kept beside the text identifier, so lookups still read a string.
    gtk_object_set_data(GTK_OBJECT(b), CHOICE_KEY, GINT_TO_POINTER(i + 1));
    gtk_box_pack_start(GTK_BOX(row), b, TRUE, TRUE, 1);
  }
  gtk_box_pack_start(GTK_BOX(outer), row, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(vbox), outer, FALSE, FALSE, 0);
  run_modal(wnd);
  // Zeroed before returning so a later box closed without a button gives 0.
  const long ret = dialog_ret;
  dialog_ret = 0;
  return static_cast<int>(ret);
}

// For a box run by run_modal, destroying it ends its loop through leave_modal, so own_loop is read
// before the destroy removes the mark. For any other box, the running loop is quit here.
void Close_Dialog(GtkWidget* button) {
  GtkWidget* top = gtk_widget_get_toplevel(button);
  const bool own_loop = gtk_object_get_data(GTK_OBJECT(top), MODAL_KEY) != nullptr;
  gtk_grab_remove(top);
  gtk_widget_destroy(top);  // a box of this layer leaves its loop as it goes
  if (!own_loop) gtk_main_quit();
}

void Close_Dialog_and_catch(GtkWidget* button) {
  // Set before the close, so the value is ready when the nested gtk_main returns in
  // Create_Choice_v; a button without CHOICE_KEY gives 0.
  dialog_ret = GPOINTER_TO_INT(gtk_object_get_data(GTK_OBJECT(button), CHOICE_KEY));
  Close_Dialog(button);
}

// Quits no loop itself; a box of this layer still ends its loop through leave_modal.
void Close_Dialog_cont(GtkWidget* button) {
  GtkWidget* top = gtk_widget_get_toplevel(button);
  gtk_grab_remove(top);
  gtk_widget_destroy(top);
}

// ==== text windows ===================================================================

namespace {
// Expects the scrolled window Create_Text returned; the view inside carries no buffer key, so
// passing it makes the text calls do nothing.
GtkTextBuffer* buffer_of(GtkWidget* text) {
  if (!text || !GTK_IS_OBJECT(text)) return nullptr;
  return static_cast<GtkTextBuffer*>(gtk_object_get_data(GTK_OBJECT(text), TEXT_KEY));
}
}  // namespace

// The name is kept on the view while the buffer key sits on the returned scrolled window; lines
// wrap at any character.
GtkWidget* Create_Text(const char* name, gboolean editable, const char* font) {
  GtkWidget* sw = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  GtkWidget* view = gtk_text_view_new();
  if (font) {
    PangoFontDescription* fd = pango_font_description_from_string(font);
    gtk_widget_modify_font(view, fd);
    pango_font_description_free(fd);
  }
  if (name) qwid_keep_copy(view, QWID_ID, name);
  gtk_object_set_data(GTK_OBJECT(sw), TEXT_KEY, gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)));
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_CHAR);
  gtk_text_view_set_editable(GTK_TEXT_VIEW(view), editable);
  gtk_container_add(GTK_CONTAINER(sw), view);
  gtk_widget_show(view);
  gtk_widget_show(sw);
  return sw;
}

// Inserts at the cursor; the size argument is not used, and each call adds at most 999 characters.
void Add_Text(GtkWidget* text, int, const char* frmt, ...) {
  GtkTextBuffer* buf = buffer_of(text);
  if (!buf) return;
  va_list ap;
  va_start(ap, frmt);
  const std::string s = qwid_vformat(frmt, ap, 1000);
  va_end(ap);
  gtk_text_buffer_insert_at_cursor(buf, s.c_str(), -1);
}

void Clear_Text(GtkWidget* text) {
  if (GtkTextBuffer* buf = buffer_of(text)) gtk_text_buffer_set_text(buf, "", -1);
}

// The whole buffer, hidden characters included; an empty string when the widget has no buffer.
std::string Get_Text(GtkWidget* text) {
  GtkTextBuffer* buf = buffer_of(text);
  if (!buf) return {};
  GtkTextIter a, b;
  gtk_text_buffer_get_bounds(buf, &a, &b);
  gchar* s = gtk_text_buffer_get_text(buf, &a, &b, TRUE);
  std::string out = s ? s : "";
  g_free(s);
  return out;
}

void Close_Info(GtkWidget* button) {
  if (GtkWidget* top = Find_Parent_Window(button)) gtk_widget_destroy(top);
}

// Returns the read-only text widget for Add_Text, not the window; null when a window of that name
// is already open and was raised. The window joins the list of widget's toplevel, and a Reload
// button appears only when func is given.
GtkWidget* Create_Info2(GtkWidget* widget, const char* name, int w, int h, QwidCallback func,
                        GtkWidget* ebut, const char* font) {
  GtkWidget* wnd = Create_Window(Find_Parent_Window(widget), w, h, name, nullptr);
  if (!wnd) return nullptr;
  GtkWidget* text = Create_Text(nullptr, FALSE, font);
  GtkWidget* close = Create_Button("Close", Close_Info);
  GtkWidget* reload = func ? Create_Button("Reload", func) : nullptr;
  GtkWidget* row = SPack(nullptr, "h", close, "ef5", reload, "ef5", ebut, "ef5", NULL);
  GtkWidget* content = Pack(nullptr, 'v', text, 5, row, 5, NULL);
  gtk_container_add(GTK_CONTAINER(wnd), content);
  gtk_widget_show(wnd);
  return text;
}

GtkWidget* Create_Info(GtkWidget* widget, const char* name, int w, int h, QwidCallback func,
                       GtkWidget* ebut) {
  return Create_Info2(widget, name, w, h, func, ebut, nullptr);
}

// ==== progress ========================================================================

time_t (*qwid_progress_clock)() = [] { return time(nullptr); };

namespace {
// Set when a progress window is destroyed without Cancel; shared by all progress windows, it stops
// every Update_Progress until the next Create_Progress clears it.
gboolean aborted = FALSE;
// One start time for the program, set when Update_Progress is called with len 0.
time_t progress_start = 0;

// Uses the toplevel of any widget inside the progress window, so both the bar and the Cancel
// button find it.
PROGR_DAT* progress_of(GtkWidget* w) {
  if (!w) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(w);
  if (!top || !GTK_IS_OBJECT(top)) return nullptr;
  return static_cast<PROGR_DAT*>(gtk_object_get_data(GTK_OBJECT(top), PROGRESS_KEY));
}
}  // namespace

void Cancel_Progress(GtkWidget* button) {
  if (PROGR_DAT* p = progress_of(button)) p->cancel = TRUE;
}

// Destroy handler of a progress window: closing it without Cancel pressed counts as an abort. The
// PROGR_DAT is freed before the window's record is dropped.
void Abort_Progress(GtkWidget* window) {
  PROGR_DAT* p = static_cast<PROGR_DAT*>(gtk_object_get_data(GTK_OBJECT(window), PROGRESS_KEY));
  if (p) {
    if (!p->cancel) aborted = TRUE;
    gtk_object_remove_data(GTK_OBJECT(window), PROGRESS_KEY);
    delete p;
  }
  destroy_window(window);
}

// Returns the bar, which is what Update_Progress, Get_Progress_state and Close_Progress take.
GtkWidget* Create_Progress(GtkWidget* window, const char* title, gboolean may_cancel) {
  GtkWidget* wnd = Create_Window(window, 0, 0, title, Abort_Progress);
  if (!wnd) return nullptr;
  gtk_object_set_data(GTK_OBJECT(wnd), PROGRESS_KEY, new PROGR_DAT{});
  GtkWidget* bar = gtk_progress_bar_new();
  GtkWidget* cancel = may_cancel ? Create_Button("Cancel", Cancel_Progress) : nullptr;
  GtkWidget* content = SPack(nullptr, "v", bar, "ef10", cancel, "10", NULL);
  gtk_container_add(GTK_CONTAINER(wnd), content);
  gtk_widget_show(bar);
  gtk_widget_show(wnd);
  place_window(wnd, 0, 0, deflt_wndpos);
  // Cleared before the restart: a window closed earlier must not block this one.
  aborted = FALSE;
  // A len of 0 restarts: pct_prev becomes -1, cancel is cleared and the clock starts.
  Update_Progress(bar, 0, 0);
  return bar;
}

// TRUE means stop: Cancel was pressed or the record is gone.
gboolean Get_Progress_state(GtkWidget* progressbar) {
  PROGR_DAT* p = progress_of(progressbar);
  return !p || p->cancel;
}

// Returns TRUE when the caller should stop. Example: pos 50 of 200 gives 25 percent; after 40 s,
// 40 * 75 / 25 = 120 s remain, shown as the title "2:00".
gboolean Update_Progress(GtkWidget* progressbar, int pos, int len) {
  if (aborted || !progressbar || Get_Progress_state(progressbar)) return TRUE;
  GtkWidget* top = gtk_widget_get_toplevel(progressbar);
  PROGR_DAT* p = progress_of(progressbar);
  if (!top || !p) return TRUE;
  float fraction = 0.0f;
  // Any len of 0 or below clears cancel and pct_prev, but only exactly 0 restarts the clock.
  if (len <= 0) {
    p->pct_prev = -1;
    p->cancel = FALSE;
  } else {
    fraction = std::min(1.0f, static_cast<float>(pos) / static_cast<float>(len));
  }
  const int pct = static_cast<int>(fraction * 100);
  // Nothing is redrawn and no events run until the whole percentage changes.
  if (pct == p->pct_prev) return p->cancel;
  p->pct_prev = pct;
  gtk_progress_set_percentage(GTK_PROGRESS(progressbar), fraction);
  if (len == 0) {
    progress_start = qwid_progress_clock();
  } else {
    const int elapsed = static_cast<int>(difftime(qwid_progress_clock(), progress_start));
    // Waits 30 s before estimating, and pct above 0 keeps the division defined.
    if (elapsed > 30 && pct > 0) {
      const int remaining = elapsed * (100 - pct) / pct;
      char title[32];
      g_snprintf(title, sizeof title, "%d:%02d", remaining / 60, remaining % 60);
      gtk_window_set_title(GTK_WINDOW(top), title);
    }
  }
  // Let the window repaint and Cancel be pressed; the window may go away meanwhile.
  g_object_ref(progressbar);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  PROGR_DAT* after = aborted ? nullptr : progress_of(progressbar);
  const gboolean stop = aborted || !after || after->cancel;
  g_object_unref(progressbar);
  return stop;
}

// After an abort the window is already gone.
void Close_Progress(GtkWidget* widget) {
  if (aborted) return;
  Close_Window(widget);
}

// The window joins no list and skips the already-open check, so each call makes a new one; a null
// str makes nothing.
GtkWidget* Create_Oneliner(const char* label, const char* str) {
  if (!str) return nullptr;
  GtkWidget* wnd = Create_Window(nullptr, 0, 0, "Ladende...", nullptr);
  GtkWidget* row = Pack(nullptr, 'h', Create_Entry(label, nullptr, "%s", str), 1, NULL);
  gtk_container_add(GTK_CONTAINER(wnd), row);
  gtk_widget_show(wnd);
  return wnd;
}
