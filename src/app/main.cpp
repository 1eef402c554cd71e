// tarvex: start-up of the GTK program.
#include <gtk/gtk.h>

int main(int argc, char** argv) {
  gtk_disable_setlocale();
  gtk_init(&argc, &argv);
  return 0;
}
