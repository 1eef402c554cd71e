// Pack and SPack: box kinds, child packing, list ends, frames, scrolled windows, panes.
#include <gtest/gtest.h>

#include "gui/gui_support.h"
#include "qwid/qwid.h"

namespace {

// Packing holds the four values that gtk_box_query_child_packing reports for one child.
struct Packing {
  gboolean expand, fill;
  guint pad;
  GtkPackType type;
};

Packing packing_of(GtkWidget* box, GtkWidget* child) {
  Packing p{};
  gtk_box_query_child_packing(GTK_BOX(box), child, &p.expand, &p.fill, &p.pad, &p.type);
  return p;
}

std::size_t child_count(GtkWidget* c) {
  GList* kids = gtk_container_get_children(GTK_CONTAINER(c));
  const std::size_t n = g_list_length(kids);
  g_list_free(kids);
  return n;
}

// Holds a floating result for the test and drops it afterwards.
struct Sunk {
  GtkWidget* w;
  // Sinking takes ownership of the floating widget, so the destructor can destroy it and drop the
  // last reference.
  explicit Sunk(GtkWidget* x) : w(x) { g_object_ref_sink(w); }
  ~Sunk() {
    gtk_widget_destroy(w);
    g_object_unref(w);
  }
};

TEST(Pack, EmptyUnlabelledVerticalBox) {
  // The NULL ends the variadic child list, here with no children; the box comes back shown, with
  // no identifier and no QWID_TOP_ID data.
  Sunk box(Pack(nullptr, 'v', NULL));
  EXPECT_TRUE(GTK_IS_VBOX(box.w));
  EXPECT_TRUE(GTK_WIDGET_VISIBLE(box.w));
  EXPECT_EQ(qwid_get_id(box.w), nullptr);
  EXPECT_EQ(gtk_object_get_data(GTK_OBJECT(box.w), QWID_TOP_ID), nullptr);
  EXPECT_EQ(child_count(box.w), 0u);
}

TEST(Pack, DirectionLetters) {
  struct Row {
    char hv;
    bool vertical, homogeneous;
  } rows[] = {{'H', false, true}, {'V', true, true}, {'v', true, false}, {'h', false, false}, {'x', false, false}};
  // Upper-case letters make the box homogeneous, and 'v' or 'V' makes it vertical; any other
  // letter such as 'x' gives a plain hbox. Pack's spacing is 0 in every row.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.hv);
    Sunk box(Pack(nullptr, r.hv, NULL));
    EXPECT_EQ(GTK_IS_VBOX(box.w), r.vertical);
    EXPECT_EQ(gtk_box_get_homogeneous(GTK_BOX(box.w)), r.homogeneous);
    EXPECT_EQ(gtk_box_get_spacing(GTK_BOX(box.w)), 0);
  }
}

TEST(Pack, ChildOptionsAndGrowingChildren) {
  GtkWidget* fixed = Create_Button("fixed", nullptr);
  GtkWidget* grow = Create_Button("grow", nullptr);
  GtkWidget* area = gtk_drawing_area_new();
  GtkWidget* sw = gtk_scrolled_window_new(nullptr, nullptr);
  // Each child is followed by an int. A positive n packs the child fixed with padding n, and a
  // negative -n packs it expanding and filling with padding n, so -4 gives 4. The drawing area and
  // the scrolled window grow even with 0 or 2.
  Sunk box(Pack("!b", 'h', fixed, 3, grow, -4, area, 0, sw, 2, NULL));
  Packing p = packing_of(box.w, fixed);
  EXPECT_FALSE(p.expand);
  EXPECT_FALSE(p.fill);
  EXPECT_EQ(p.pad, 3u);
  p = packing_of(box.w, grow);
  EXPECT_TRUE(p.expand && p.fill);
  EXPECT_EQ(p.pad, 4u);
  p = packing_of(box.w, area);
  EXPECT_TRUE(p.expand && p.fill) << "a drawing area always grows";
  p = packing_of(box.w, sw);
  EXPECT_TRUE(p.expand && p.fill);
  EXPECT_EQ(p.pad, 2u);
}

TEST(Pack, LabelRule) {
  struct Row {
    const char* label;
    bool frame;
    const char* title;
  } rows[] = {{"", true, nullptr}, {"!Satselect", false, nullptr}, {"Connection", true, "Connection"},
              {"^Odd", true, "^Odd"}};
  // An empty label gives an untitled frame, a "!" label gives a bare box, and any other label, "^"
  // included, gives a frame titled with it. In every row the box carries the label as its
  // identifier and the outermost widget carries it under QWID_TOP_ID.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    GtkWidget* inner = Create_Entry("!e", nullptr, "%s", "x");
    Sunk res(Pack(r.label, 'v', inner, 1, NULL));
    EXPECT_EQ(GTK_IS_FRAME(res.w), r.frame);
    GtkWidget* box = r.frame ? gtk_bin_get_child(GTK_BIN(res.w)) : res.w;
    EXPECT_TRUE(GTK_IS_VBOX(box));
    EXPECT_STREQ(qwid_get_id(box), r.label);
    EXPECT_STREQ(static_cast<const char*>(gtk_object_get_data(GTK_OBJECT(res.w), QWID_TOP_ID)), r.label);
    if (r.frame) {
      EXPECT_STREQ(gtk_frame_get_label(GTK_FRAME(res.w)), r.title);
      EXPECT_TRUE(GTK_WIDGET_VISIBLE(res.w));
    }
  }
}

TEST(Pack, LabelKeptWhenCallerBufferChanges) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%s%d", "!row", 2);
  Sunk box(Pack(buf, 'h', NULL));
  // The buffer is changed after Pack, yet the identifier must stay "!row2", so Pack keeps its own
  // copy.
  buf[4] = '7';
  EXPECT_STREQ(qwid_get_id(box.w), "!row2");
}

TEST(SPack, NullChildEndsList) {
  GtkWidget* first = Create_Button("1", nullptr);
  GtkWidget* third = Create_Button("3", nullptr);
  g_object_ref_sink(third);
  // SPack takes a letter string after each child. The NULL in second place ends the list, so third
  // is never packed; the test sinks it beforehand so that it can still destroy it.
  Sunk box(SPack(nullptr, "h", first, "ef5", NULL, "ef5", third, "ef5", NULL));
  EXPECT_EQ(child_count(box.w), 1u);
  EXPECT_EQ(gtk_widget_get_parent(third), nullptr);
  gtk_widget_destroy(third);
  g_object_unref(third);
}

TEST(SPack, ChildOptionLetters) {
  struct Row {
    const char* opt;
    bool expand, fill;
    guint pad;
    GtkPackType type;
  } rows[] = {
      {"1", false, false, 1, GTK_PACK_START},   {"ef5", true, true, 5, GTK_PACK_START},
      {"fe1", true, true, 1, GTK_PACK_START},   {"f5", false, true, 5, GTK_PACK_START},
      {"ef10", true, true, 10, GTK_PACK_START}, {"E1", false, false, 1, GTK_PACK_END},
      {"a3", false, false, 3, GTK_PACK_START},  {"aef", false, false, 0, GTK_PACK_START},
  };
  // Digits set the padding, 'e' expand and 'f' fill in either order, and 'E' packs at the end
  // without expanding. With 'a' present a button gets neither expand nor fill, and "aef" has no
  // digit, so its padding is 0.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.opt);
    GtkWidget* b = Create_Button("b", nullptr);
    Sunk box(SPack(nullptr, "v", b, r.opt, NULL));
    Packing p = packing_of(box.w, b);
    EXPECT_EQ(p.expand, r.expand);
    EXPECT_EQ(p.fill, r.fill);
    EXPECT_EQ(p.pad, r.pad);
    EXPECT_EQ(p.type, r.type);
  }
  // "a" makes a drawing area grow whatever the other letters say.
  GtkWidget* area = gtk_drawing_area_new();
  Sunk box(SPack(nullptr, "v", area, "a", NULL));
  Packing p = packing_of(box.w, area);
  EXPECT_TRUE(p.expand && p.fill);
}

TEST(SPack, DirectionHomogeneousSpacing) {
  struct Row {
    const char* hv;
    bool vertical, homogeneous;
    int spacing;
  } rows[] = {{"hH", false, true, 0}, {"v12", true, false, 12}, {"vh", false, false, 0}, {"H3", false, true, 3}};
  // The letters are read in order, so in "vh" the later 'h' wins; 'H' also sets homogeneous, and a
  // trailing number sets the spacing, as in "v12" and "H3".
  for (const Row& r : rows) {
    SCOPED_TRACE(r.hv);
    Sunk box(SPack(nullptr, r.hv, NULL));
    EXPECT_EQ(GTK_IS_VBOX(box.w), r.vertical);
    EXPECT_EQ(gtk_box_get_homogeneous(GTK_BOX(box.w)), r.homogeneous);
    EXPECT_EQ(gtk_box_get_spacing(GTK_BOX(box.w)), r.spacing);
  }
}

TEST(SPack, ScrolledUnit) {
  // 's' puts the box in a hidden scrolled window through a viewport. A vbox scrolls only
  // vertically; QWID_TOP_ID goes on the scrolled window, while the identifier stays on the shown
  // box.
  Sunk sw(SPack("!Satselect", "vs", NULL));
  ASSERT_TRUE(GTK_IS_SCROLLED_WINDOW(sw.w));
  EXPECT_FALSE(GTK_WIDGET_VISIBLE(sw.w));
  GtkPolicyType hp, vp;
  gtk_scrolled_window_get_policy(GTK_SCROLLED_WINDOW(sw.w), &hp, &vp);
  EXPECT_EQ(hp, GTK_POLICY_NEVER);
  EXPECT_EQ(vp, GTK_POLICY_AUTOMATIC);
  EXPECT_STREQ(static_cast<const char*>(gtk_object_get_data(GTK_OBJECT(sw.w), QWID_TOP_ID)), "!Satselect");
  GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(sw.w));
  ASSERT_TRUE(GTK_IS_VIEWPORT(viewport));
  GtkWidget* box = gtk_bin_get_child(GTK_BIN(viewport));
  EXPECT_TRUE(GTK_IS_VBOX(box));
  EXPECT_TRUE(GTK_WIDGET_VISIBLE(box));
  EXPECT_STREQ(qwid_get_id(box), "!Satselect");

  struct Row {
    const char* hv;
    GtkCornerType corner;
    GtkPolicyType h, v;
  } rows[] = {{"hsTR", GTK_CORNER_TOP_RIGHT, GTK_POLICY_AUTOMATIC, GTK_POLICY_NEVER},
              {"vsBL", GTK_CORNER_BOTTOM_LEFT, GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC},
              {"sBR", GTK_CORNER_BOTTOM_RIGHT, GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC},
              {"s", GTK_CORNER_TOP_LEFT, GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC}};
  // The corner letters TR, BL and BR set the placement, which defaults to top-left. An "h" box
  // scrolls only horizontally, and a plain label puts a frame between the viewport and the box.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.hv);
    Sunk s(SPack("Framed", r.hv, NULL));
    EXPECT_EQ(gtk_scrolled_window_get_placement(GTK_SCROLLED_WINDOW(s.w)), r.corner);
    gtk_scrolled_window_get_policy(GTK_SCROLLED_WINDOW(s.w), &hp, &vp);
    EXPECT_EQ(hp, r.h);
    EXPECT_EQ(vp, r.v);
    GtkWidget* frame = gtk_bin_get_child(GTK_BIN(gtk_bin_get_child(GTK_BIN(s.w))));
    EXPECT_TRUE(GTK_IS_FRAME(frame)) << "the frame sits inside the scrolled window";
  }
}

TEST(SPack, PanedTakesTwoChildren) {
  GtkWidget* a = Create_Button("a", nullptr);
  GtkWidget* b = Create_Button("b", nullptr);
  GtkWidget* c = Create_Button("c", nullptr);
  g_object_ref_sink(c);
  // 'p' makes a paned that places only the first two children, so c stays unparented and is
  // released by hand.
  Sunk p(SPack("!split", "vp", a, "ef", b, "ef", c, "ef", NULL));
  ASSERT_TRUE(GTK_IS_VPANED(p.w));
  EXPECT_EQ(gtk_paned_get_child1(GTK_PANED(p.w)), a);
  EXPECT_EQ(gtk_paned_get_child2(GTK_PANED(p.w)), b);
  EXPECT_EQ(gtk_widget_get_parent(c), nullptr);
  gtk_widget_destroy(c);
  g_object_unref(c);
  Sunk h(SPack(nullptr, "hp", NULL));
  EXPECT_TRUE(GTK_IS_HPANED(h.w));
}

TEST(Pack, ListIsPackedThroughItsScrolledWindow) {
  GtkWidget* sw = gtk_scrolled_window_new(nullptr, nullptr);
  GtkWidget* list = gtk_clist_new(2);
  gtk_container_add(GTK_CONTAINER(sw), list);
  // The list's scrolled-window parent is what gets packed, and it grows; the list itself is not
  // packed directly.
  Sunk box(Pack(nullptr, 'v', list, 0, NULL));
  EXPECT_EQ(gtk_widget_get_parent(sw), box.w);
  Packing p = packing_of(box.w, sw);
  EXPECT_TRUE(p.expand && p.fill);
}

}  // namespace
