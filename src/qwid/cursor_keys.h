// The pointer cursor and key polling.
#pragma once

#include <gtk/gtk.h>

// Sets the cursor of a realized window (NULL otherwise); the previous one is released.
GdkCursor* Create_Cursor(GtkWidget* window, GdkCursorType type);
// True when the next pending event is a press of key `val` (taken from the queue);
// any other event is put back.
gboolean CheckKeyPressed(guint val);
