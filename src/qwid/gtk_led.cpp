// The GtkLed widget class: a filled circle with its own child GDK window.
#define G_LOG_DOMAIN "qwid"
#include "qwid/gtk_led.h"

// Width and height in pixels that every LED requests.
#define LED_SIZE 10

// Set once in class init, so destroy can chain to GtkWidget's handler.
static GtkWidgetClass* parent_class = nullptr;

// GObject calls these through its own generic signatures; defining them with those
// signatures keeps the calls well-defined (no cast between function types).
static void gtk_led_class_init(gpointer klass, gpointer class_data);
static void gtk_led_init(GTypeInstance* instance, gpointer klass);
static void gtk_led_destroy(GtkObject* object);
static void gtk_led_realize(GtkWidget* widget);
static void gtk_led_size_request(GtkWidget* widget, GtkRequisition* requisition);
static gboolean gtk_led_expose(GtkWidget* widget, GdkEventExpose* event);
static void gtk_led_draw(GtkWidget* widget);

GType gtk_led_get_type(void) {
  static GType led_type = 0;
  if (!led_type) {
    const GTypeInfo info = {
        sizeof(GtkLedClass),
        nullptr,
        nullptr,
        gtk_led_class_init,
        nullptr,
        nullptr,
        sizeof(GtkLed),
        0,
        gtk_led_init,
        nullptr,
    };
    // Derives directly from GtkWidget with no type flags, so g_object_new can instantiate it.
    led_type = g_type_register_static(GTK_TYPE_WIDGET, "GtkLed", &info, static_cast<GTypeFlags>(0));
  }
  return led_type;
}

static void gtk_led_class_init(gpointer klass, gpointer) {
  GtkObjectClass* object_class = static_cast<GtkObjectClass*>(klass);
  GtkWidgetClass* widget_class = static_cast<GtkWidgetClass*>(klass);
  parent_class = static_cast<GtkWidgetClass*>(g_type_class_peek_parent(klass));
  // Only destroy, realize, size_request and expose_event are overridden; allocation, mapping and
  // the rest come from GtkWidget.
  object_class->destroy = gtk_led_destroy;
  widget_class->realize = gtk_led_realize;
  widget_class->size_request = gtk_led_size_request;
  widget_class->expose_event = gtk_led_expose;
}

static void gtk_led_init(GTypeInstance* instance, gpointer) {
  GtkLed* led = reinterpret_cast<GtkLed*>(instance);
  // With num_values at 0, the range check in gtk_led_set_value refuses every index.
  led->values = nullptr;
  led->num_values = 0;
}

GtkWidget* gtk_led_new(void) {
  // Boxes packed without expand or fill, in both directions, keep the LED at its 10x10 request
  // instead of stretching with its parent.
  GtkWidget* led = GTK_WIDGET(g_object_new(GTK_TYPE_LED, nullptr));
  GtkWidget* vbox = gtk_vbox_new(FALSE, 0);
  GtkWidget* hbox = gtk_hbox_new(FALSE, 0);
  gtk_box_pack_start(GTK_BOX(vbox), led, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(hbox), vbox, FALSE, FALSE, 0);
  // The user data lets callers reach the LED widget from the box they receive.
  gtk_object_set_user_data(GTK_OBJECT(hbox), led);
  return hbox;
}

GtkWidget* gtk_led_new_with_label(const char* label) {
  GtkWidget* ledbox = gtk_led_new();
  GtkWidget* lab = gtk_label_new(label);
  // The label is left-aligned and vertically centred beside the LED.
  gtk_misc_set_alignment(GTK_MISC(lab), 0.0, 0.5);
  GtkWidget* box = gtk_hbox_new(FALSE, 0);
  // Only the label expands; the LED box keeps its size.
  gtk_box_pack_start(GTK_BOX(box), ledbox, FALSE, FALSE, 1);
  gtk_box_pack_start(GTK_BOX(box), lab, TRUE, TRUE, 1);
  return ledbox;
}

void gtk_led_set_value(GtkLed* led, gint index, gint value) {
  g_return_if_fail(led != NULL);
  g_return_if_fail(GTK_IS_LED(led));
  // The index must lie in 0..num_values-1 before anything is written.
  g_return_if_fail(index < led->num_values && index >= 0);
  led->values[index] = value;
}

static void gtk_led_destroy(GtkObject* object) {
  g_return_if_fail(object != NULL);
  g_return_if_fail(GTK_IS_LED(object));
  GtkLed* led = GTK_LED(object);
  // Destroy can run more than once, so the pointer and count are reset to make a second pass
  // harmless; g_free ignores NULL.
  g_free(led->values);
  led->values = nullptr;
  led->num_values = 0;
  // Chains up only after the LED's own cleanup.
  if (GTK_OBJECT_CLASS(parent_class)->destroy) GTK_OBJECT_CLASS(parent_class)->destroy(object);
}

static void gtk_led_realize(GtkWidget* widget) {
  g_return_if_fail(widget != NULL);
  g_return_if_fail(GTK_IS_LED(widget));
  // The realized flag is set before the window is created, as GTK expects of a realize handler.
  GTK_WIDGET_SET_FLAGS(widget, GTK_REALIZED);
  GdkWindowAttr attributes;
  attributes.x = widget->allocation.x;
  attributes.y = widget->allocation.y;
  attributes.width = widget->allocation.width;
  attributes.height = widget->allocation.height;
  attributes.wclass = GDK_INPUT_OUTPUT;
  attributes.window_type = GDK_WINDOW_CHILD;
  // Exposure is added to the widget's own event mask, so expose_event is delivered.
  attributes.event_mask = gtk_widget_get_events(widget) | GDK_EXPOSURE_MASK;
  attributes.visual = gtk_widget_get_visual(widget);
  attributes.colormap = gtk_widget_get_colormap(widget);
  // gdk_window_new always takes width and height from the attributes. The mask marks only which
  // optional fields are valid.
  const gint mask = GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL | GDK_WA_COLORMAP;
  widget->window = gdk_window_new(gtk_widget_get_parent_window(widget), &attributes, mask);
  gdk_window_set_user_data(widget->window, widget);
  // Attaching binds the style to the new window; the returned style replaces the old pointer.
  widget->style = gtk_style_attach(widget->style, widget->window);
  gtk_style_set_background(widget->style, widget->window, GTK_STATE_NORMAL);
}

static void gtk_led_size_request(GtkWidget*, GtkRequisition* requisition) {
  requisition->width = LED_SIZE;
  requisition->height = LED_SIZE;
}

static gboolean gtk_led_expose(GtkWidget* widget, GdkEventExpose* event) {
  g_return_val_if_fail(widget != NULL, FALSE);
  g_return_val_if_fail(GTK_IS_LED(widget), FALSE);
  g_return_val_if_fail(event != NULL, FALSE);
  // Expose events arrive in a series whose count tells how many follow. Acting only on the last
  // one (count 0) repaints the LED once instead of once per rectangle. Returning TRUE stops
  // further handlers.
  if (event->count > 0) return FALSE;
  // Clearing to the background set in realize first keeps the old drawing from remaining.
  gdk_window_clear_area(widget->window, 0, 0, widget->allocation.width, widget->allocation.height);
  gtk_led_draw(widget);
  return TRUE;
}

static void gtk_led_draw(GtkWidget* widget) {
  g_return_if_fail(widget != NULL);
  g_return_if_fail(GTK_IS_LED(widget));
  if (!GTK_WIDGET_VISIBLE(widget) || !GTK_WIDGET_MAPPED(widget)) return;
  // The arc spans the allocation less one pixel, so the disc stays inside the window. Angles are
  // in 1/64 degree, so 360*64 is a full circle, filled because of TRUE.
  gdk_draw_arc(widget->window, widget->style->fg_gc[GTK_STATE_NORMAL], TRUE, 0, 0,
               widget->allocation.width - 1, widget->allocation.height - 1, 0, 360 * 64);
}
