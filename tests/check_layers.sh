#!/bin/sh
# The layers of the program, checked on the sources:
# - no core file includes a GTK, GDK, GLib, Pango, cairo or X header;
# - no core file includes app/ or qwid/ headers, but for the GUI layer's GTK-free
#   drawing and state-file headers;
# - core folders include only folders below them, in this order (so no two include
#   each other): platform orbit prefs elements predict rotor map station.
# The core source list comes from the build; headers are those in the core folders
# that do not belong to a window or dialog.
set -u
top=$1 list=$2
order="platform orbit prefs elements predict rotor map station"
found=0
files=$(cat "$list"; for d in $order; do
  ls "$top/src/$d"/*.h 2>/dev/null | grep -v -E '_(window|dialog)\.h$'; done)
for f in $files; do
  [ -f "$f" ] || continue
  case "$f" in */src/qwid/*) continue ;; esac
  if grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](gtk|gdk|glib|gobject|pango|cairo|X11|gdk-pixbuf)[/.]' "$f"; then
    echo "GUI header in core file: $f"
    found=1
  fi
  if grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(app|qwid)/' "$f" |
     grep -v -E '"qwid/(rgbdraw|font8x8|guistate_file|rgbi)[a-z_]*\.h"'; then
    echo "GUI-side header in core file: $f"
    found=1
  fi
  dir=$(basename "$(dirname "$f")")
  below=""
  for d in $order; do
    [ "$d" = "$dir" ] && break
    below="$below $d"
  done
  for inc in $(sed -n -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([a-z_]+)\/.*/\1/p' "$f" | sort -u); do
    [ "$inc" = "$dir" ] && continue
    case " $order " in *" $inc "*) ;; *) continue ;; esac
    case " $below " in
      *" $inc "*) ;;
      *) echo "layer order: $f ($dir) includes $inc/, which is not below it"; found=1 ;;
    esac
  done
done
[ $found -eq 0 ] && echo "core layers are in order and free of GUI headers"
exit $found
