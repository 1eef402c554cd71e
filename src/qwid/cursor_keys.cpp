// The pointer cursor and polling the event queue for a key press.
#include "qwid/cursor_keys.h"

namespace {
// This is the one cursor reference the module holds. Each Create_Cursor releases it before making
// a new one, so a pointer returned earlier stops being valid on the next call.
GdkCursor* current_cursor = nullptr;
}

GdkCursor* Create_Cursor(GtkWidget* window, GdkCursorType type) {
  if (!window || !GTK_WIDGET_REALIZED(window) || !window->window) return nullptr;
  if (current_cursor) gdk_cursor_unref(current_cursor);
  current_cursor = gdk_cursor_new(type);
  gdk_window_set_cursor(window->window, current_cursor);
  return current_cursor;
}

gboolean CheckKeyPressed(guint val) {
  // Returns at once when nothing is queued, so it never blocks. Only the first pending event is
  // examined.
  if (!gdk_events_pending()) return FALSE;
  GdkEvent* ev = gdk_event_get();
  if (!ev) return FALSE;
  if (ev->type == GDK_KEY_PRESS && ev->key.keyval == val) {
    gdk_event_free(ev);
    return TRUE;
  }
  // gdk_event_put queues a copy, so the fetched event is freed in both branches.
  gdk_event_put(ev);
  gdk_event_free(ev);
  return FALSE;
}
