// Windows and dialogs: the window list, duplicate titles, modal boxes driven by a
// timer, text windows, the progress window and the one-line window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gui/gui_support.h"
#include "qwid/qwid.h"

namespace {

// Returns the last visible toplevel whose title matches exactly, or null; hidden windows with that
// title are skipped.
GtkWidget* toplevel_titled(const char* title) {
  GList* all = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* l = all; l; l = l->next) {
    const char* t = gtk_window_get_title(GTK_WINDOW(l->data));
    if (t && !std::strcmp(t, title) && GTK_WIDGET_VISIBLE(l->data)) found = GTK_WIDGET(l->data);
  }
  g_list_free(all);
  return found;
}

// Presses the button `id` of the visible window `title` from inside the dialog's loop.
struct Press {
  const char* title;
  const char* id;
  std::string text;  // the dialog's text label, read before pressing
  int buttons = 0;   // the buttons the dialog showed
};

// Walks the dialog recursively, counting buttons and taking the first label outside any button as
// the text. Buttons are not entered, so their own labels are never read as the text.
void count_buttons(GtkWidget* w, gpointer data) {
  Press* p = static_cast<Press*>(data);
  if (GTK_IS_BUTTON(w)) p->buttons++;
  else if (GTK_IS_LABEL(w) && p->text.empty()) p->text = gtk_label_get_text(GTK_LABEL(w));
  if (GTK_IS_CONTAINER(w) && !GTK_IS_BUTTON(w)) gtk_container_foreach(GTK_CONTAINER(w), count_buttons, data);
}

// Runs as a timeout: it returns TRUE to keep retrying until the dialog is visible, then records
// the dialog's contents, clicks the button if it is found and returns FALSE to end the timer.
gboolean press_later(gpointer data) {
  Press* p = static_cast<Press*>(data);
  GtkWidget* wnd = toplevel_titled(p->title);
  if (!wnd) return TRUE;  // not shown yet: try again
  count_buttons(wnd, p);
  GtkWidget* b = Find_Widget(wnd, p->id);
  if (b) gtk_button_clicked(GTK_BUTTON(b));
  return FALSE;
}

TEST(Windows, DefaultSizes) {
  // Sizes of -1 give a default of 400 by 300, both in GTK and in the window record.
  GtkWidget* a = Create_Window(nullptr, -1, -1, "Sized", nullptr);
  WindowGuard ga(a);
  int w, h;
  gtk_window_get_default_size(GTK_WINDOW(a), &w, &h);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 300);
  EXPECT_EQ(Get_Window_Info(a)->default_width, 400);
  // A zero width leaves both sizes unset (-1 in GTK, 0 in the record) even though a height of 300
  // was given; Create_Window does not show the window.
  GtkWidget* b = Create_Window(nullptr, 0, 300, "Unsized", nullptr);
  WindowGuard gb(b);
  gtk_window_get_default_size(GTK_WINDOW(b), &w, &h);
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(Get_Window_Info(b)->default_width, 0);
  EXPECT_EQ(Get_Window_Info(b)->default_height, 0);
  EXPECT_FALSE(GTK_WIDGET_VISIBLE(b));
}

TEST(Windows, DuplicateTitleRaisesInsteadOfMaking) {
  GtkWidget* main_wnd = Create_Window(nullptr, 100, 100, "Main", nullptr);
  WindowGuard gm(main_wnd);
  GtkWidget* pred = Create_Window(main_wnd, 100, 100, "Predict", nullptr);
  WindowGuard gp(pred);
  gtk_widget_show(pred);
  // A title already in the reference window's list gives null, and Find_Window still returns the
  // existing pred.
  EXPECT_EQ(Create_Window(main_wnd, 100, 100, "Predict", nullptr), nullptr);
  EXPECT_EQ(Find_Window(main_wnd, "Predict"), pred);
  EXPECT_EQ(Find_Window(pred, "Main"), main_wnd);
  EXPECT_STREQ(get_wndtitle(pred), "Predict");
  // A reference that is not itself a listed window leaves the new one on its own.
  GtkWidget* button = Create_Button("b", nullptr);
  gtk_container_add(GTK_CONTAINER(main_wnd), button);
  // button is not a listed window, so lone joins no list and neither side can find the other.
  GtkWidget* lone = Create_Window(button, 100, 100, "Lone", nullptr);
  WindowGuard gl(lone);
  EXPECT_EQ(Find_Window(main_wnd, "Lone"), nullptr);
  EXPECT_EQ(Find_Window(lone, "Main"), nullptr);
  // Walk in creation order.
  EXPECT_EQ(First_window(pred), main_wnd);
  EXPECT_EQ(Next_window(main_wnd), pred);
  EXPECT_EQ(Next_window(pred), nullptr);
  testing::internal::CaptureStdout();
  // A null title prints every title in the list, one per line in creation order, and finds
  // nothing.
  EXPECT_EQ(Find_Window(pred, nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Main\nPredict\n");
}

TEST(Windows, DestroyUnlinksRecord) {
  GtkWidget* a = Create_Window(nullptr, 0, 0, "A", nullptr);
  WindowGuard ga(a);
  GtkWidget* b = Create_Window(a, 0, 0, "B", nullptr);
  GtkWidget* c = Create_Window(a, 0, 0, "C", nullptr);
  WindowGuard gc(c);
  // Destroying b removes its record, so the list now runs from a to c.
  gtk_widget_destroy(b);
  EXPECT_EQ(Next_window(a), c);
  EXPECT_EQ(Find_Window(a, "B"), nullptr);
  // A window with its own destroy handler that forgets destroy_window is still unlinked.
  GtkWidget* d = Create_Window(a, 0, 0, "D", [](GtkWidget*, gpointer) {});
  gtk_widget_destroy(d);
  EXPECT_EQ(Next_window(c), nullptr);
}

TEST(Windows, TitleKeptTo99Characters) {
  const std::string long_title(120, 'T');
  GtkWidget* ref = Create_Window(nullptr, 0, 0, "ref", nullptr);
  WindowGuard gr(ref);
  // The title is stored cut to 99 characters, so only the cut form is found by Find_Window.
  GtkWidget* w = Create_Window(ref, 0, 0, long_title.c_str(), nullptr);
  WindowGuard gw(w);
  EXPECT_EQ(std::strlen(get_wndtitle(w)), 99u);
  EXPECT_EQ(Find_Window(ref, long_title.c_str()), nullptr);
  EXPECT_EQ(Find_Window(ref, long_title.substr(0, 99).c_str()), w);
}

TEST(Windows, FindInOtherWindows) {
  GtkWidget* a = Create_Window(nullptr, 0, 0, "A", nullptr);
  WindowGuard ga(a);
  GtkWidget* b = Create_Window(a, 0, 0, "B", nullptr);
  WindowGuard gb(b);
  GtkWidget* in_a = Create_Button("inA", nullptr);
  GtkWidget* in_b = Create_Button("inB", nullptr);
  gtk_container_add(GTK_CONTAINER(a), in_a);
  gtk_container_add(GTK_CONTAINER(b), in_b);
  // Find_Widget stays inside in_a's own window, Find_aw_Widget searches every listed window, and
  // Find_iw_Widget searches only the window with the given title.
  EXPECT_EQ(Find_Widget(in_a, "inB"), nullptr);
  EXPECT_EQ(Find_aw_Widget(in_a, "inB"), in_b);
  EXPECT_EQ(Find_iw_Widget(in_b, "A", "inA"), in_a);
  EXPECT_EQ(Find_iw_Widget(in_b, "nowhere", "inA"), nullptr);
}

TEST(Dialogs, ChoiceWithSevenLabelsShowsFiveAndReturnsPressedNumber) {
  Press p{"Question", "l3", {}, 0};
  // The timer is set first because Create_Choice runs its own loop and returns only once the box
  // closes; press_later fires inside that loop.
  g_timeout_add(20, press_later, &p);
  // Arguments are the title, the label count, the labels, then a printf format and its values.
  // Seven labels give five buttons, and the result is the 1-based position of the pressed label, 3
  // for "l3".
  const int r = Create_Choice("Question", 7, "l1", "l2", "l3", "l4", "l5", "l6", "l7", "Upload %s to %d?", "AO-7", 3);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(p.buttons, 5);
  EXPECT_EQ(p.text, "Upload AO-7 to 3?");
  EXPECT_EQ(toplevel_titled("Question"), nullptr) << "the box is gone";
  // Runs pending events so that the closed box is fully dealt with before the next test.
  gui_flush();
}

TEST(Dialogs, MessageBlocksUntilClosed) {
  Press p{"Info", "Close", {}, 0};
  g_timeout_add(20, press_later, &p);
  const std::string big(2000, 'x');
  // The message box shows a single "Close" button, and the 2000-character text comes back cut to
  // 989 characters.
  Create_Message("Info", "%s", big.c_str());
  EXPECT_EQ(p.buttons, 1);
  EXPECT_EQ(p.text.size(), 989u) << "long texts are cut";
}

gboolean close_by_window_manager(gpointer title) {
  GtkWidget* wnd = toplevel_titled(static_cast<const char*>(title));
  // Retries until the dialog is both visible and realized, since a delete event needs the dialog's
  // GdkWindow.
  if (!wnd || !GTK_WIDGET_REALIZED(wnd)) return TRUE;
  GdkEvent* ev = gdk_event_new(GDK_DELETE);
  // The event takes its own reference to the GdkWindow because gdk_event_free drops the reference
  // held in any.window.
  ev->any.window = GDK_WINDOW(g_object_ref(wnd->window));
  gtk_main_do_event(ev);
  gdk_event_free(ev);
  return FALSE;
}

TEST(Dialogs, ClosedByWindowManagerReturns) {
  g_timeout_add(20, close_by_window_manager, const_cast<char*>("Warning"));
  Create_Message("Warning", "%s", "closed from outside");
  g_timeout_add(20, close_by_window_manager, const_cast<char*>("Pick"));
  // A box closed by the window manager returns 0, and the next box below still answers normally.
  EXPECT_EQ(Create_Choice("Pick", 2, "A", "B", "%s", "which?"), 0) << "no button: no answer";
  // The next box still gets its answer.
  Press p{"Pick", "B", {}, 0};
  g_timeout_add(20, press_later, &p);
  EXPECT_EQ(Create_Choice("Pick", 2, "A", "B", "%s", "which?"), 2);
}

TEST(TextWindows, TextWidgetAndInfoWindow) {
  // Create_Text returns a floating scrolled window whose text view carries the identifier; TRUE
  // makes the view editable, and wrapping is per character.
  GtkWidget* sw = Create_Text("log", TRUE, "Monospace 9");
  g_object_ref_sink(sw);
  Add_Text(sw, 120, "line %d\n", 1);
  Add_Text(sw, 0, "%s", "two");
  EXPECT_EQ(Get_Text(sw), "line 1\ntwo");
  Clear_Text(sw);
  EXPECT_EQ(Get_Text(sw), "");
  GtkWidget* view = gtk_bin_get_child(GTK_BIN(sw));
  EXPECT_STREQ(qwid_get_id(view), "log");
  EXPECT_EQ(gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(view)), GTK_WRAP_CHAR);
  EXPECT_TRUE(gtk_text_view_get_editable(GTK_TEXT_VIEW(view)));
  gtk_widget_destroy(sw);
  g_object_unref(sw);

  GtkWidget* main_wnd = Create_Window(nullptr, 0, 0, "Main", nullptr);
  WindowGuard gm(main_wnd);
  GtkWidget* extra = Create_Button("Extra", nullptr);
  g_object_ref_sink(extra);
  // With a null reload callback the window has only Close, and the extra button is not packed, so
  // the test sinks it and releases it itself. The return value is the text widget to write into.
  GtkWidget* text = Create_Info2(main_wnd, "Notes", 300, 200, nullptr, extra, nullptr);
  ASSERT_NE(text, nullptr);
  GtkWidget* info = Find_Window(main_wnd, "Notes");
  ASSERT_NE(info, nullptr);
  EXPECT_NE(Find_Widget(info, "Close"), nullptr);
  EXPECT_EQ(Find_Widget(info, "Reload"), nullptr);
  EXPECT_EQ(Find_Widget(info, "Extra"), nullptr) << "without Reload the extra button is left out";
  // A title that is already open in the list gives null instead of a second window.
  EXPECT_EQ(Create_Info(main_wnd, "Notes", 300, 200, nullptr, nullptr), nullptr) << "already open";
  Add_Text(text, 0, "%s", "hello");
  EXPECT_EQ(Get_Text(text), "hello");
  // Clicking Close destroys the window and takes it off the list.
  gtk_button_clicked(GTK_BUTTON(Find_Widget(info, "Close")));
  EXPECT_EQ(Find_Window(main_wnd, "Notes"), nullptr);
  gtk_widget_destroy(extra);
  g_object_unref(extra);

  // With a callback the window gets a Reload button and also packs the extra button.
  GtkWidget* t2 = Create_Info(main_wnd, "Log", 0, 0, [](GtkWidget*, gpointer) {}, Create_Button("Extra", nullptr));
  ASSERT_NE(t2, nullptr);
  GtkWidget* log = Find_Window(main_wnd, "Log");
  EXPECT_NE(Find_Widget(log, "Reload"), nullptr);
  EXPECT_NE(Find_Widget(log, "Extra"), nullptr);
  gtk_widget_destroy(log);
}

double bar_fraction(GtkWidget* bar) { return gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(bar)); }

TEST(Progress, RateLimitedToWholePercentChanges) {
  // FALSE gives a progress window without a Cancel button; the return value is the bar itself.
  GtkWidget* bar = Create_Progress(nullptr, "Loading", FALSE);
  ASSERT_NE(bar, nullptr);
  EXPECT_DOUBLE_EQ(bar_fraction(bar), 0.0);
  EXPECT_FALSE(Update_Progress(bar, 50, 100));
  EXPECT_NEAR(bar_fraction(bar), 0.5, 1e-6);
  // The fraction is reset by hand as a marker: if a repeated 50 % were redrawn, the bar would read
  // 0.5 again instead of 0.
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar), 0.0);  // a marker
  EXPECT_FALSE(Update_Progress(bar, 50, 100));
  EXPECT_DOUBLE_EQ(bar_fraction(bar), 0.0) << "the same percentage leaves the bar alone";
  // 49 % is a different whole percentage, so the bar moves, even though it goes backwards.
  EXPECT_FALSE(Update_Progress(bar, 49, 100));
  EXPECT_NEAR(bar_fraction(bar), 0.49, 1e-6);
  // 250 of 100 is capped at a fraction of 1.0, and FALSE still means nothing was cancelled.
  EXPECT_FALSE(Update_Progress(bar, 250, 100));
  EXPECT_NEAR(bar_fraction(bar), 1.0, 1e-6) << "capped at 100 percent";
  EXPECT_FALSE(Get_Progress_state(bar));
  Close_Progress(bar);
  // Runs pending events so that the close has taken effect before the title check.
  gui_flush();
  EXPECT_EQ(toplevel_titled("Loading"), nullptr);
}

time_t fake_now = 0;
time_t fake_clock() { return fake_now; }

TEST(Progress, RemainingTimeInTitleAfterHalfAMinute) {
  time_t (*saved)() = qwid_progress_clock;
  // qwid_progress_clock is the time source the progress window reads; fake_clock makes elapsed
  // times exact, and the saved pointer is put back at the end.
  qwid_progress_clock = fake_clock;
  fake_now = 1000;
  GtkWidget* bar = Create_Progress(nullptr, "Predicting", FALSE);
  ASSERT_NE(bar, nullptr);
  GtkWidget* wnd = gtk_widget_get_toplevel(bar);
  fake_now = 1030;  // 30 s: not yet
  Update_Progress(bar, 10, 100);
  // At 30 s elapsed no estimate is shown yet, and the title is still the window's name.
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(wnd)), "Predicting");
  fake_now = 1040;  // 40 s for 25 %: 120 s to go
  Update_Progress(bar, 25, 100);
  // remaining = elapsed × (100 − p) / p = 40 × 75 / 25 = 120 s, shown as minutes:seconds.
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(wnd)), "2:00");
  fake_now = 1100;  // 100 s for 30 %: 233 s to go (truncated)
  Update_Progress(bar, 30, 100);
  // 100 × 70 / 30 = 233 s, which is 3 min 53 s.
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(wnd)), "3:53");
  Close_Progress(bar);
  qwid_progress_clock = saved;
}

TEST(Progress, CancelButton) {
  GtkWidget* bar = Create_Progress(nullptr, "Copying", TRUE);
  ASSERT_NE(bar, nullptr);
  GtkWidget* wnd = gtk_widget_get_toplevel(bar);
  gtk_button_clicked(GTK_BUTTON(Find_Widget(wnd, "Cancel")));
  // After Cancel, the state reads TRUE and each later Update_Progress returns TRUE, which is the
  // caller's signal to stop.
  EXPECT_TRUE(Get_Progress_state(bar));
  EXPECT_TRUE(Update_Progress(bar, 10, 100));
  EXPECT_TRUE(Update_Progress(bar, 11, 100));
  Close_Progress(bar);
  gui_flush();
  EXPECT_EQ(toplevel_titled("Copying"), nullptr);
}

TEST(Progress, ClosedByWindowManagerAborts) {
  GtkWidget* bar = Create_Progress(nullptr, "Fetching", TRUE);
  ASSERT_NE(bar, nullptr);
  GtkWidget* wnd = gtk_widget_get_toplevel(bar);
  // Running the event loop realizes the window, so it has a GdkWindow to aim the delete event at.
  gui_flush();
  ASSERT_TRUE(GTK_WIDGET_REALIZED(wnd));
  GdkEvent* ev = gdk_event_new(GDK_DELETE);
  ev->any.window = GDK_WINDOW(g_object_ref(wnd->window));
  gtk_main_do_event(ev);  // what the window manager's close button sends
  gdk_event_free(ev);
  // The bar is gone now; these calls must not touch it.
  EXPECT_TRUE(Update_Progress(bar, 20, 100));
  EXPECT_TRUE(Update_Progress(bar, 30, 100));
  Close_Progress(bar);
  // The next progress window starts afresh.
  GtkWidget* bar2 = Create_Progress(nullptr, "Again", FALSE);
  // The new window starts uncancelled, so the closed window's abort state does not carry over.
  EXPECT_FALSE(Update_Progress(bar2, 1, 100));
  Close_Progress(bar2);
}

TEST(Oneliner, ShowsReadOnlyText) {
  // A null text produces no window.
  EXPECT_EQ(Create_Oneliner("File", nullptr), nullptr);
  GtkWidget* w = Create_Oneliner("File", "earthmap.gif");
  WindowGuard g(w);
  // The title is a fixed string and not the first argument; "File" names the read-only entry that
  // shows the text.
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w)), "Ladende...");
  EXPECT_STREQ(Get_Entry(w, "File"), "earthmap.gif");
  EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(Find_Widget(w, "File"))));
  EXPECT_TRUE(GTK_WIDGET_VISIBLE(w));
}

// Lets the X server answer moves and resizes.
void settle() {
  // About 100 ms in ten rounds: send queued requests to the X server, wait 10 ms, then run GTK's
  // pending events.
  for (int i = 0; i < 10; i++) {
    gdk_flush();
    g_usleep(10000);
    gui_flush();
  }
}

TEST(Geometry, ToggleSizeAndBack) {
  GtkWidget* w = Create_Window(nullptr, 200, 150, "Geo", nullptr);
  WindowGuard g(w);
  gtk_widget_show(w);
  gui_flush();
  int bw, bh;
  window_get_border_size(w, &bw, &bh);
  EXPECT_GE(bw, 0);
  EXPECT_GE(bh, 0);
  int rw, rh;
  window_get_root_size(w, &rw, &rh);
  // The root size is the 200 × 150 client area plus the border sizes reported above.
  EXPECT_EQ(rw, 200 + bw);
  EXPECT_EQ(rh, 150 + bh);
  // The first toggle marks the record maximized and widens the client area to the screen width
  // less the border.
  window_toggle_size(w);
  EXPECT_TRUE(Get_Window_Info(w)->maximized);
  settle();
  int cw, ch;
  gdk_drawable_get_size(w->window, &cw, &ch);
  EXPECT_EQ(cw, gdk_screen_width() - bw);
  // The second toggle returns the window to its 200 × 150 client size.
  window_toggle_size(w);
  EXPECT_FALSE(Get_Window_Info(w)->maximized);
  settle();
  gdk_drawable_get_size(w->window, &cw, &ch);
  EXPECT_EQ(cw, 200);
  EXPECT_EQ(ch, 150);
}

TEST(Geometry, OverlapAndFreeSpace) {
  GtkWidget* a = Create_Window(nullptr, 200, 150, "A", nullptr);
  WindowGuard ga(a);
  gtk_window_move(GTK_WINDOW(a), 0, 0);
  GtkWidget* b = Create_Window(a, 100, 80, "B", nullptr);
  WindowGuard gb(b);
  // A window that is not yet realized overlaps nothing.
  EXPECT_EQ(overlap_wndarea(0, 0, 10, 10, a), 0) << "not realized";
  gtk_widget_show(a);
  gtk_widget_show(b);
  settle();
  int aw, ah;
  window_get_root_size(a, &aw, &ah);
  aw += 6;  // the allowance for window-manager decorations
  ah += 25;
  // The rectangle starts at (100, 100) and reaches past the window's far edges, so the overlap is
  // the window's decorated extent less 100 in each direction.
  EXPECT_EQ(overlap_wndarea(100, 100, 300, 300, a), (aw - 100) * (ah - 100));
  EXPECT_EQ(overlap_wndarea(aw + 1, 0, 50, 50, a), 0);
  int x, y;
  // freespace finds a position for b that is clear of the other listed windows.
  freespace(b, &x, &y);
  // Candidates run down before across: the first one free of A is just below it.
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, ah);
}

}  // namespace
