// GtkLed: a small round status lamp drawn in the widget's foreground colour.
#pragma once

#include <gtk/gtk.h>

G_BEGIN_DECLS

#define GTK_TYPE_LED (gtk_led_get_type())
#define GTK_LED(obj) (G_TYPE_CHECK_INSTANCE_CAST((obj), GTK_TYPE_LED, GtkLed))
#define GTK_LED_CLASS(klass) (G_TYPE_CHECK_CLASS_CAST((klass), GTK_TYPE_LED, GtkLedClass))
#define GTK_IS_LED(obj) (G_TYPE_CHECK_INSTANCE_TYPE((obj), GTK_TYPE_LED))

typedef struct _GtkLed {
  GtkWidget widget;
  gint* values;     // not sized by any operation; kept for gtk_led_set_value
  gint num_values;
} GtkLed;

typedef struct _GtkLedClass {
  GtkWidgetClass parent_class;
} GtkLedClass;

GType gtk_led_get_type(void);
// The LED inside a vertical box inside a horizontal box (so it keeps its requested
// size); the LED is the returned box's user data.
GtkWidget* gtk_led_new(void);
// gtk_led_new with a label to its right; returns the LED box, whose parent holds both.
GtkWidget* gtk_led_new_with_label(const char* label);
void gtk_led_set_value(GtkLed* led, gint index, gint value);

G_END_DECLS
