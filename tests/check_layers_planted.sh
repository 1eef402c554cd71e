#!/bin/sh
# The layer check must catch each kind of breach: a tree that is in order passes, and
# each planted breach (a back-include that closes a cycle, a GUI header in the core, a
# GUI folder's header in the core, app/ from a window) fails with its own message.
set -u
check=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/layers.$$.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail=0

tree() {  # a small tree in order: station over orbit, a window over both, the app on top
  rm -rf "$tmp/src"
  mkdir -p "$tmp/src/orbit" "$tmp/src/station" "$tmp/src/predict/gui" "$tmp/src/app" "$tmp/src/qwid"
  printf '#pragma once\n#include <cmath>\n' > "$tmp/src/orbit/sgp4.h"
  printf '#include "orbit/sgp4.h"\n' > "$tmp/src/station/run.h"
  printf '#include <gtk/gtk.h>\n' > "$tmp/src/qwid/qwid.h"
  printf '#include "station/run.h"\n#include "qwid/qwid.h"\n' > "$tmp/src/predict/gui/predict_window.cpp"
  printf '#include "predict/gui/predict_window.h"\n#include <gtk/gtk.h>\n' > "$tmp/src/app/main.cpp"
}

expect() {  # expect STATUS TEXT: the check exits STATUS and prints TEXT
  out=$("$check" "$tmp" 2>&1); st=$?
  if [ "$st" -ne "$1" ] || ! printf '%s\n' "$out" | grep -q -- "$2"; then
    echo "FAIL: expected status $1 and '$2', got $st:"; printf '%s\n' "$out"; fail=1
  else
    echo "ok: $2"
  fi
}

tree; expect 0 "no cycle"
tree; printf '#include "station/run.h"\n' >> "$tmp/src/orbit/sgp4.h"
expect 1 "folders include each other: station -> orbit -> station"
tree; printf '#include <gtk/gtk.h>\n' >> "$tmp/src/station/run.h"
expect 1 "GUI header in core file: src/station/run.h"
tree; printf '#include "predict/gui/predict_window.h"\n' >> "$tmp/src/station/run.h"
expect 1 "GUI folder included by core file: src/station/run.h"
tree; printf '#include "app/main_window.h"\n' >> "$tmp/src/predict/gui/predict_window.cpp"
expect 1 "app/ included from outside app/: src/predict/gui/predict_window.cpp"
exit $fail
