#!/bin/sh
# Fails when a core source or header includes a GTK, GDK, GLib, Pango, cairo or X
# header. The core source list comes from the build; headers are those in the core
# folders that do not belong to a window or dialog.
set -u
top=$1 list=$2
found=0
files=$(cat "$list"; for d in app orbit elements rotor map predict prefs platform; do
  ls "$top/src/$d"/*.h 2>/dev/null | grep -v -E '_(window|dialog)\.h$'; done)
for f in $files; do
  [ -f "$f" ] || continue
  if grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](gtk|gdk|glib|gobject|pango|cairo|X11|gdk-pixbuf)[/.]' "$f"; then
    echo "GUI header in core file: $f"
    found=1
  fi
done
[ $found -eq 0 ] && echo "core is free of GUI headers"
exit $found
