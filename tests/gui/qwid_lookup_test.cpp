// Identifier lookup: order, restriction by "/", top identifiers, type pseudo-names,
// menus, the debug listing and removal of whole units.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include "gui/gui_support.h"
#include "qwid/qwid.h"

namespace {

// Create_Button takes the string as the widget's identifier, which is how the lookups below reach
// these buttons; the second argument is left null here.
GtkWidget* labelled_button(const char* id) { return Create_Button(id, nullptr); }

TEST(Lookup, DepthFirstOrderWithDuplicates) {
  // The first "dup" lies deep inside the first child; a second one is a later sibling.
  GtkWidget* deep = labelled_button("dup");
  GtkWidget* later = labelled_button("dup");
  // deep sits two boxes down inside the first child, so a pre-order walk meets it before later,
  // which is the second child of top.
  GtkWidget* inner = Pack(nullptr, 'v', Pack(nullptr, 'h', deep, 0, NULL), 0, NULL);
  GtkWidget* top = Pack(nullptr, 'v', inner, 0, later, 0, NULL);
  GtkWidget* wnd = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  WindowGuard g(wnd);
  gtk_container_add(GTK_CONTAINER(wnd), top);
  // Starting at later still returns deep: without a leading "/" the search covers the whole window
  // that holds the start widget, not just the start widget's own subtree.
  EXPECT_EQ(Find_Widget(later, "dup"), deep);
  EXPECT_EQ(Find_Widget(wnd, "dup"), deep);
  EXPECT_EQ(Find_Widget(wnd, "du"), nullptr) << "no prefix matching";
  EXPECT_EQ(Find_Widget(wnd, "Dup"), nullptr) << "case-sensitive";
}

TEST(Lookup, SlashRestrictsToSubtreeAndNeverReturnsStart) {
  // Both entries carry "^day" and differ only in their group and in their text, so the text " 2"
  // (format "%2d" with value 2) tells which of the two a lookup found.
  GtkWidget* day1 = Create_Entry("^day", nullptr, "%2d", 1);
  GtkWidget* day2 = Create_Entry("^day", nullptr, "%2d", 2);
  GtkWidget* group1 = Pack("!date1", 'h', day1, 0, NULL);
  GtkWidget* group2 = Pack("!date2", 'h', day2, 0, NULL);
  GtkWidget* wnd = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  WindowGuard g(wnd);
  gtk_container_add(GTK_CONTAINER(wnd), Pack(nullptr, 'v', group1, 0, group2, 0, NULL));
  // A leading "/" limits the walk to group2's descendants, so day1 in group1 can't be returned and
  // the start widget is never examined.
  GtkWidget* in2 = Find_Widget(group2, "/^day");
  ASSERT_NE(in2, nullptr);
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(in2)), " 2");
  EXPECT_NE(Find_Widget(wnd, "^day"), in2) << "without / the whole window is searched";
  EXPECT_EQ(Find_Widget(group2, "/!date1"), nullptr) << "outside the subtree";
  EXPECT_EQ(Find_Widget(group2, "/!date2"), nullptr) << "never the start widget itself";
}

TEST(Lookup, FramedBoxAsBoxOrFrameAndRemoveDestroysUnit) {
  GtkWidget* entry = Create_Entry("Host", nullptr, "%s", "x");
  // A label with no leading mark makes Pack wrap its box in a frame titled with the label; the
  // returned widget is that frame, with the labelled vbox as its child.
  GtkWidget* framed = Pack("Connection", 'v', entry, 1, NULL);
  GtkWidget* wnd = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  WindowGuard g(wnd);
  GtkWidget* outer = Pack(nullptr, 'v', framed, 0, NULL);
  gtk_container_add(GTK_CONTAINER(wnd), outer);
  ASSERT_TRUE(GTK_IS_FRAME(framed));
  EXPECT_STREQ(gtk_frame_get_label(GTK_FRAME(framed)), "Connection");
  // Find_Widget resolves the label to the inner box, while Find_Top_Widget returns the frame,
  // which is the unit's outermost widget.
  GtkWidget* box = Find_Widget(wnd, "Connection");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(GTK_IS_VBOX(box));
  EXPECT_EQ(gtk_widget_get_parent(box), framed);
  EXPECT_EQ(Find_Top_Widget(wnd, "Connection"), framed);

  // Remove_Widget destroys the whole unit, frame and content together, and returns 1; once nothing
  // carries the identifier it returns 0, as the second call checks.
  EXPECT_EQ(Remove_Widget(wnd, "Connection"), 1);
  EXPECT_EQ(Find_Widget(wnd, "Connection"), nullptr);
  EXPECT_EQ(Find_Widget(wnd, "Host"), nullptr) << "the content went with the frame";
  // outer must be empty afterwards, which shows that the frame itself was taken out and not only
  // the box inside it.
  GList* kids = gtk_container_get_children(GTK_CONTAINER(outer));
  EXPECT_EQ(kids, nullptr);
  g_list_free(kids);
  EXPECT_EQ(Remove_Widget(wnd, "Connection"), 0);
}

TEST(Lookup, TypePseudoIdentifiers) {
  GtkWidget* area = gtk_drawing_area_new();
  // The drawing area has no constructor that takes an identifier, so it gets one through
  // Add_WidgetID.
  Add_WidgetID(area, "map");
  GtkWidget* hbox = Pack("!row", 'h', area, 0, NULL);
  GtkWidget* vbox = Pack("!col", 'v', hbox, 0, NULL);
  GtkWidget* wnd = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  WindowGuard g(wnd);
  gtk_container_add(GTK_CONTAINER(wnd), vbox);
  // Type pseudo-names match by widget class. "GTK_BOX" fits both boxes and returns vbox because
  // the pre-order walk reaches the outer box first.
  EXPECT_EQ(Find_Widget(wnd, "GTK_DRAWING_AREA"), area);
  EXPECT_EQ(Find_Widget(wnd, "GTK_VBOX"), vbox);
  EXPECT_EQ(Find_Widget(wnd, "GTK_HBOX"), hbox);
  EXPECT_EQ(Find_Widget(wnd, "GTK_BOX"), vbox);
  EXPECT_EQ(Find_Widget(wnd, "map"), area);
}

void noop_item(GtkWidget*, gpointer) {}

TEST(Lookup, FromPopupAndOptionMenuItems) {
  // An option menu whose items live in a popup menu outside the window tree.
  GtkWidget* omenu = gtk_option_menu_new();
  GtkWidget* menu = gtk_menu_new();
  GtkWidget* item = gtk_menu_item_new_with_label("one");
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  // item lives in the popup menu and not in the window's widget tree, so lookups that start from
  // item have to climb through the option menu to reach wnd.
  gtk_option_menu_set_menu(GTK_OPTION_MENU(omenu), menu);
  // A menu bar item with a submenu: lookups descend into it.
  GtkWidget* bar = gtk_menu_bar_new();
  GtkWidget* file = gtk_menu_item_new_with_label("File");
  Add_WidgetID(file, "File");
  GtkWidget* sub = gtk_menu_new();
  GtkWidget* quit = gtk_menu_item_new_with_label("Quit");
  // The slash is not at the start of this identifier, so it is matched as a whole name and does
  // not restrict the search to a subtree.
  Add_WidgetID(quit, "File/Quit");
  g_signal_connect(quit, "activate", G_CALLBACK(noop_item), nullptr);
  gtk_menu_shell_append(GTK_MENU_SHELL(sub), quit);
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(file), sub);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), file);
  GtkWidget* target = Create_Button("Target", nullptr);
  GtkWidget* wnd = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  WindowGuard g(wnd);
  gtk_container_add(GTK_CONTAINER(wnd), Pack(nullptr, 'v', bar, 0, omenu, 0, target, 0, NULL));
  // Find_Parent_Window climbs from the popup item to the toplevel that holds omenu.
  EXPECT_EQ(Find_Parent_Window(item), wnd);
  EXPECT_EQ(Find_Widget(item, "Target"), target);
  // quit sits in a submenu hung from a menu bar item, which is another popup tree; lookups that
  // start there still reach the window.
  EXPECT_EQ(Find_Widget(quit, "Target"), target);
  // From the window side the search descends into the bar item's submenu to reach quit.
  EXPECT_EQ(Find_Widget(target, "File/Quit"), quit);
}

TEST(Lookup, AdjustmentClimbsThroughItsControl) {
  GtkObject* adj = gtk_adjustment_new(0, 0, 10, 1, 1, 0);
  GtkWidget* scale = gtk_hscale_new(GTK_ADJUSTMENT(adj));
  // The "ADJ" data links the adjustment to its scale; the final lookup starts from the adjustment
  // and is expected to climb through this link to find Target.
  gtk_object_set_data(adj, "ADJ", scale);
  GtkWidget* target = Create_Button("Target", nullptr);
  GtkWidget* wnd = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  WindowGuard g(wnd);
  gtk_container_add(GTK_CONTAINER(wnd), Pack(nullptr, 'v', scale, 0, target, 0, NULL));
  // adj is a GtkObject and not a widget, so it has to be cast to fit Find_Widget's parameter type.
  EXPECT_EQ(Find_Widget(reinterpret_cast<GtkWidget*>(adj), "Target"), target);
}

TEST(Lookup, NullIdentifierListsTree) {
  GtkWidget* wnd = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  WindowGuard g(wnd);
  GtkWidget* b = Create_Button("Alpha", nullptr);
  gtk_container_add(GTK_CONTAINER(wnd), Pack("!Outer", 'v', b, 0, NULL));
  // A null identifier puts Find_Widget into a listing mode that prints the identified widgets to
  // stdout and returns null.
  testing::internal::CaptureStdout();
  GtkWidget* r = Find_Widget(wnd, nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r, nullptr);
  EXPECT_NE(out.find("ID=0! Debug-mode! name=!Outer ("), std::string::npos) << out;
  EXPECT_NE(out.find("ID=0! Debug-mode! name=Alpha ("), std::string::npos) << out;
  // The outer box's line comes before its child's, so the listing is in pre-order.
  EXPECT_LT(out.find("!Outer"), out.find("Alpha")) << "pre-order";
}

TEST(Lookup, AddWidgetPacksAtStartWithReversedLetters) {
  GtkWidget* wnd = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  WindowGuard g(wnd);
  GtkWidget* first = Create_Button("first", nullptr);
  gtk_container_add(GTK_CONTAINER(wnd), Pack("!box", 'h', first, 0, NULL));
  GtkWidget* added = Create_Button("added", nullptr);
  // In Add_Widget the letter f sets expand and not fill, which is the reverse of SPack's letters,
  // and 7 is the padding; the return value 1 reports that "!box" was found.
  ASSERT_EQ(Add_Widget(wnd, added, "!box", "f7"), 1);
  GtkWidget* box = Find_Widget(wnd, "!box");
  gboolean expand, fill;
  guint pad;
  GtkPackType pt;
  gtk_box_query_child_packing(GTK_BOX(box), added, &expand, &fill, &pad, &pt);
  EXPECT_TRUE(expand);
  EXPECT_FALSE(fill);
  EXPECT_EQ(pad, 7u);
  EXPECT_EQ(pt, GTK_PACK_START);
  GList* kids = gtk_container_get_children(GTK_CONTAINER(box));
  // Index 1 means the added widget follows first, even though it is packed with GTK_PACK_START.
  EXPECT_EQ(g_list_nth_data(kids, 1), added) << "after the children already packed";
  g_list_free(kids);
  GtkWidget* orphan = Create_Button("orphan", nullptr);
  // Add_Widget returns 0 for the unknown "!nobox" and leaves orphan unparented, so the test sinks
  // it to own it and then destroys and releases it itself.
  g_object_ref_sink(orphan);
  EXPECT_EQ(Add_Widget(wnd, orphan, "!nobox", nullptr), 0);
  gtk_widget_destroy(orphan);
  g_object_unref(orphan);
}

TEST(Identity, CopiedIdentifierAndTwoStepUse) {
  char name[16] = "row3";
  GtkWidget* b = gtk_button_new();
  g_object_ref_sink(b);
  // Add_WidgetID stores and returns its own copy of the string, so the change to name below can't
  // alter the identifier.
  char* copy = Add_WidgetID(b, name);
  name[3] = '9';  // the caller's buffer changes; the identifier must not
  EXPECT_NE(copy, name);
  EXPECT_STREQ(qwid_get_id(b), "row3");
  // With a null widget, Add_WidgetID keeps the copied "later" pending; the next call with a widget
  // and a null identifier attaches that same copy, which is why the two pointers match.
  char* pending = Add_WidgetID(nullptr, "later");
  GtkWidget* c = gtk_button_new();
  g_object_ref_sink(c);
  EXPECT_EQ(Add_WidgetID(c, nullptr), pending);
  EXPECT_STREQ(qwid_get_id(c), "later");
  gtk_widget_destroy(b);
  EXPECT_EQ(qwid_get_id(b), nullptr) << "no identifier is left dangling after destroy";
  gtk_widget_destroy(c);
  // These unrefs balance the ref sinks above; until this point b and c stay valid objects even
  // after destroy.
  g_object_unref(b);
  g_object_unref(c);
}

TEST(Identity, LabelPlacementRule) {
  struct Row {
    const char* name;
    bool box;
    bool vertical;
    const char* text;
    float xalign;
    guint pad;
  } rows[] = {
      {"!pos cursor", false, false, nullptr, 0, 0},
      {"!^Connection", false, false, nullptr, 0, 0},  // only the first mark counts
      {"^Sat. uploaded", true, true, "Sat. uploaded", 0.0f, 1},
      {"Dist [km]", true, false, "Dist [km]", 1.0f, 10},
  };
  // Traced per row: a leading "!" gives no label at all, so "!^Connection" gets none either. A
  // leading "^" gives a vbox whose label has the caret removed, aligned left with padding 1. Plain
  // text gives an hbox with the label aligned right and padding 10.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    GtkWidget* box = add_label(r.name);
    ASSERT_EQ(box != nullptr, r.box);
    if (!box) continue;
    g_object_ref_sink(box);
    EXPECT_EQ(GTK_IS_VBOX(box), r.vertical);
    // The box comes back hidden while its label is already shown, so showing the box later reveals
    // both.
    EXPECT_FALSE(GTK_WIDGET_VISIBLE(box));
    GList* kids = gtk_container_get_children(GTK_CONTAINER(box));
    GtkWidget* label = GTK_WIDGET(kids->data);
    g_list_free(kids);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), r.text);
    EXPECT_TRUE(GTK_WIDGET_VISIBLE(label));
    gfloat x, y;
    gtk_misc_get_alignment(GTK_MISC(label), &x, &y);
    EXPECT_FLOAT_EQ(x, r.xalign);
    gboolean e, f;
    guint pad;
    GtkPackType pt;
    gtk_box_query_child_packing(GTK_BOX(box), label, &e, &f, &pad, &pt);
    EXPECT_FALSE(e);
    EXPECT_FALSE(f);
    EXPECT_EQ(pad, r.pad);
    gtk_widget_destroy(box);
    g_object_unref(box);
  }
}

TEST(Colours, ComponentForms) {
  // 8-bit components scale by 257, so 255 maps to 65535 and 128 to 32896.
  GdkColor c = qwid_color8(255, 0, 128);
  EXPECT_EQ(c.red, 65535);
  EXPECT_EQ(c.green, 0);
  EXPECT_EQ(c.blue, 128 * 257);
  // A 12-bit colour holds one hex digit per component, red first; each digit is multiplied by
  // 0x1111, so F gives 0xffff.
  c = qwid_color12(0xF00);
  EXPECT_EQ(c.red, 0xffff);
  EXPECT_EQ(c.green, 0);
  c = qwid_color12(0x0F0);
  EXPECT_EQ(c.green, 0xffff);
  EXPECT_EQ(qwid_darker12(0x111), 0x000) << "floored at 0";
  // Each digit is lowered by 2 and stops at 0: F84 gives D62, and 111 gives 000.
  EXPECT_EQ(qwid_darker12(0xF84), 0xD62);
}

TEST(Colours, ButtonColourStatesAndWidgetColours) {
  GtkWidget* wnd = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  WindowGuard g(wnd);
  GtkWidget* b1 = Create_Button("b1", nullptr);
  GtkWidget* b2 = Create_Button("b2", nullptr);
  GtkWidget* e = Create_Entry("!e", nullptr, "%s", "x");
  gtk_container_add(GTK_CONTAINER(wnd), Pack(nullptr, 'v', b1, 0, b2, 0, e, 0, NULL));
  gtk_widget_show_all(wnd);
  // With 0x111 the normal, prelight and insensitive backgrounds take the colour itself (0x1111 per
  // component), while active and selected take its darker form, which for 0x111 floors to black.
  Set_Buttoncolor(b1, 0x111);
  GtkStyle* s = gtk_widget_get_style(b1);
  EXPECT_EQ(s->bg[GTK_STATE_NORMAL].red, 0x1111);
  EXPECT_EQ(s->bg[GTK_STATE_PRELIGHT].green, 0x1111);
  EXPECT_EQ(s->bg[GTK_STATE_INSENSITIVE].blue, 0x1111);
  EXPECT_EQ(s->bg[GTK_STATE_ACTIVE].red, 0);
  EXPECT_EQ(s->bg[GTK_STATE_SELECTED].blue, 0);

  // The expected values show normal taking 0x8F4 as given (red 8) and active taking its darker
  // form 0x6D2 (green D = 13, blue 2).
  Set_Buttoncolor1(b2, 0x8F4);
  s = gtk_widget_get_style(b2);
  EXPECT_EQ(s->bg[GTK_STATE_NORMAL].red, 8 * 0x1111);
  EXPECT_EQ(s->bg[GTK_STATE_ACTIVE].green, 13 * 0x1111);
  EXPECT_EQ(s->bg[GTK_STATE_ACTIVE].blue, 2 * 0x1111);

  // The letter picks the style slot: 'b' the background, 'B' the base, 't' the text.
  // Set_Widgetcolor and Set_Widgetcolor1 take 8-bit components, and Set_Widgetcolor4 takes one
  // 12-bit value.
  Set_Widgetcolor(b1, 'b', 0, 255, 0);
  EXPECT_EQ(gtk_widget_get_style(b1)->bg[GTK_STATE_NORMAL].green, 65535);
  EXPECT_EQ(gtk_widget_get_style(b1)->bg[GTK_STATE_NORMAL].red, 0);
  Set_Widgetcolor1(e, 'B', 0, 0, 255);
  EXPECT_EQ(gtk_widget_get_style(e)->base[GTK_STATE_NORMAL].blue, 65535);
  Set_Widgetcolor4(b2, 't', 0x00F);
  EXPECT_EQ(gtk_widget_get_style(b2)->text[GTK_STATE_SELECTED].blue, 0xffff);
  // A mask may name several slots at once.
  GdkColor red = qwid_color8(255, 0, 0);
  // Mask bits 1 and 8 select fg and base, and the single colour given fills both of them; bg,
  // which is not selected, keeps its default.
  GtkStyle* st = Create_Style(1 | 8, &red, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(st->fg[GTK_STATE_NORMAL].red, 65535);
  EXPECT_EQ(st->base[GTK_STATE_NORMAL].red, 65535);
  EXPECT_NE(st->bg[GTK_STATE_NORMAL].red, 65535);
  g_object_unref(st);
}

TEST(Misc, FontSizesFollowTheProbe) {
  // Size 0 comes back as 120. Any other size is returned only if get_font finds a font of that
  // size, and 0 otherwise, which is why the expectations depend on f and g.
  EXPECT_EQ(set_fontsize(0), 120);
  GdkFont* f = get_font(120);
  EXPECT_EQ(set_fontsize(-4), f ? 120 : 0) << "negative sizes are taken as 120";
  if (f) gdk_font_unref(f);
  GdkFont* g = get_font(140);
  EXPECT_EQ(set_fontsize(140), g ? 140 : 0);
  if (g) gdk_font_unref(g);
}

TEST(Misc, CheckKeyPressedLeavesOtherEvents) {
  // Draining pending events first makes the key event put here the only one in the queue.
  gui_flush();
  GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
  ev->key.keyval = GDK_KEY_b;
  gdk_event_put(ev);
  gdk_event_free(ev);
  // A key that doesn't match leaves the event in the queue; a matching key consumes it, so the
  // same check fails a second time.
  EXPECT_FALSE(CheckKeyPressed(GDK_KEY_a));
  EXPECT_TRUE(gdk_events_pending());
  EXPECT_TRUE(CheckKeyPressed(GDK_KEY_b));
  EXPECT_FALSE(CheckKeyPressed(GDK_KEY_b)) << "nothing pending any more";
}

TEST(Misc, CursorNeedsRealizedWindow) {
  GtkWidget* wnd = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  WindowGuard g(wnd);
  // Before realization the window has no GdkWindow, and Create_Cursor returns null.
  EXPECT_EQ(Create_Cursor(wnd, GDK_WATCH), nullptr);
  gtk_widget_realize(wnd);
  EXPECT_NE(Create_Cursor(wnd, GDK_WATCH), nullptr);
  EXPECT_NE(Create_Cursor(wnd, GDK_LEFT_PTR), nullptr);
}

}  // namespace
