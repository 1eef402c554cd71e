// Pack and SPack: boxes, paned containers, frames and scrolled windows.
#include "qwid/packing.h"

#include <cstring>

#include "qwid/identity.h"

namespace {

bool has(const char* s, const char* what) { return s && std::strstr(s, what); }

// A list lives inside its own scrolled window; that window is what gets packed.
GtkWidget* packable(GtkWidget* child) {
  // A list is packed through the scrolled window around it; a list that has no parent yet is
  // packed itself.
  if (GTK_IS_CLIST(child)) {
    if (GtkWidget* parent = gtk_widget_get_parent(child)) return parent;
  }
  return child;
}

// Widgets of these two kinds take spare room: Pack always expands and fills them, and SPack's "a"
// option takes expand and fill from this test.
bool grows(GtkWidget* w) { return GTK_IS_DRAWING_AREA(w) || GTK_IS_SCROLLED_WINDOW(w); }

// Reads one child: a null or 0 entry, the end of the list, or a pointer that is not a widget
// returns null, which ends the caller's loop.
GtkWidget* child_widget(QArgs& args) {
  void* p = args.next_ptr("widget");
  if (!p) return nullptr;
  if (!GTK_IS_WIDGET(p)) {
    g_printerr("qwid: a packer was given something that is not a widget\n");
    return nullptr;
  }
  return GTK_WIDGET(p);
}

// The frame rule of both packers: a frame for every label but "!" ones, untitled for "".
GtkWidget* frame_unit(const char* label, GtkWidget* box) {
  // Example: label "Rotor" gives a titled frame around box, "" an untitled frame, and a "!..." or
  // null label the bare box.
  GtkWidget* result = box;
  if (label && label[0] != '!') {
    GtkWidget* frame = gtk_frame_new(label[0] ? label : nullptr);
    gtk_widget_show(frame);
    gtk_container_add(GTK_CONTAINER(frame), box);
    result = frame;
  }
  return result;
}

}  // namespace

// Example: hv 'V' gives a homogeneous vertical box, while 'h' or any unlisted letter gives a
// non-homogeneous horizontal one.
GtkWidget* Pack_v(const char* label, char hv, QArgs children) {
  GtkWidget* box;
  switch (hv) {
    case 'H': box = gtk_hbox_new(TRUE, 0); break;
    case 'V': box = gtk_vbox_new(TRUE, 0); break;
    case 'v': box = gtk_vbox_new(FALSE, 0); break;
    default: box = gtk_hbox_new(FALSE, 0); break;
  }
  // Labels are kept as private copies: callers often name rows from a reused buffer.
  if (label) qwid_keep_copy(box, QWID_ID, label);
  for (;;) {
    GtkWidget* child = child_widget(children);
    if (!child) break;
    // The option after each child is read as an int; a missing option reads as 0, which means
    // natural size without padding.
    const int n = static_cast<int>(children.next_int("packing option"));
    child = packable(child);
    // Example: -3 means expand and fill with padding 3, while 3 means natural size with padding 3.
    const int pad = n < 0 ? -n : n;
    if (grows(child) || n < 0) {
      gtk_box_pack_start(GTK_BOX(box), child, TRUE, TRUE, pad);
    } else {
      gtk_box_pack_start(GTK_BOX(box), child, FALSE, FALSE, pad);
    }
  }
  gtk_widget_show(box);
  // The inner box keeps the label under QWID_ID and the outermost widget under QWID_TOP_ID, so a
  // top lookup finds the frame and removing it takes the whole unit; with a "!" label both keys
  // sit on the box.
  GtkWidget* result = frame_unit(label, box);
  if (label) qwid_keep_copy(result, QWID_TOP_ID, label);
  return result;
}

GtkWidget* SPack_v(const char* label, const char* hv, QArgs children) {
  // The test is case-sensitive, so "H" is not "h"; with neither letter, or with a null hv, the box
  // is horizontal.
  const bool horizontal = has(hv, "h") || !has(hv, "v");
  // The first digit run anywhere in hv is the spacing, e.g. "vH4" gives spacing 4; paned
  // containers ignore it.
  const int spacing = qwid_first_number(hv, 0);
  const gboolean homogeneous = has(hv, "H");
  const bool paned = has(hv, "p");
  GtkWidget* box;
  if (paned) {
    box = horizontal ? gtk_hpaned_new() : gtk_vpaned_new();
  } else {
    box = horizontal ? gtk_hbox_new(homogeneous, spacing) : gtk_vbox_new(homogeneous, spacing);
  }
  if (label) qwid_keep_copy(box, QWID_ID, label);
  int panes = 0;
  for (;;) {
    GtkWidget* child = child_widget(children);
    if (!child) break;
    const char* opt = children.next_str("packing option");
    child = packable(child);
    gboolean expand = has(opt, "e");
    gboolean fill = has(opt, "f");
    // Example: "ef2" gives expand, fill and padding 2.
    const int pad = qwid_first_number(opt, 0);
    // Option "a" overrides any e and f letters.
    if (has(opt, "a")) expand = fill = grows(child);
    if (paned) {
      // A paned container holds two children; further ones stay unpacked.
      if (panes == 0) gtk_paned_pack1(GTK_PANED(box), child, TRUE, FALSE);
      else if (panes == 1) gtk_paned_pack2(GTK_PANED(box), child, TRUE, FALSE);
      panes++;
    } else if (has(opt, "E")) {
      gtk_box_pack_end(GTK_BOX(box), child, expand, fill, pad);
    } else {
      gtk_box_pack_start(GTK_BOX(box), child, expand, fill, pad);
    }
  }
  gtk_widget_show(box);
  GtkWidget* result = frame_unit(label, box);
  // The scrolled window wraps the frame as well as the box, so the title scrolls with the content;
  // the viewport holds a child that has no scrolling of its own.
  if (has(hv, "s")) {
    GtkWidget* sw = gtk_scrolled_window_new(nullptr, nullptr);
    GtkCornerType corner = GTK_CORNER_TOP_LEFT;
    // BL is tested before BR; any other string keeps the top-left placement.
    if (has(hv, "TR")) corner = GTK_CORNER_TOP_RIGHT;
    else if (has(hv, "BL")) corner = GTK_CORNER_BOTTOM_LEFT;
    else if (has(hv, "BR")) corner = GTK_CORNER_BOTTOM_RIGHT;
    gtk_scrolled_window_set_placement(GTK_SCROLLED_WINDOW(sw), corner);
    // Only an explicit "h" gives sideways scrolling, so hv "s" packs horizontally yet scrolls
    // vertically.
    if (has(hv, "h")) {
      gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_AUTOMATIC, GTK_POLICY_NEVER);
    } else {
      gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    }
    gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(sw), result);
    result = sw;
  }
  if (label) qwid_keep_copy(result, QWID_TOP_ID, label);
  return result;
}
