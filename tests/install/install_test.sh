#!/usr/bin/env bash
# The installation as a user meets it: `cmake --install` into a temporary prefix, then
# the installed programs run from an empty directory with an empty home, so that every
# file they need must come from the installation itself (the default tarvex.ini, the
# map, the element file in <prefix>/share/tarvex). Their output must equal that of the
# programs of the build run from the source folder's data/. The installed desktop
# entry, AppStream metadata and manual pages go through their validators, and the
# bash completion offers the installed preference file's satellites.
#
# usage: install_test.sh BUILD_DIR SOURCE_DIR   (ctest: the test "install.prefix")
# Needs an X display for the window; without one it starts itself under xvfb-run.
set -euo pipefail
build=$(realpath "$1")
src=$(realpath "$2")
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvex-install-test-$$-XXXXXX")
gui_pid=""
cleanup() {
  if [ -n "$gui_pid" ]; then kill "$gui_pid" 2>/dev/null || true; wait "$gui_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
check() { echo "ok: $*"; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
prefix=$(realpath "$prefix")
data=$prefix/share/tarvex
for f in bin/tarvex bin/tarvex-cli \
         share/tarvex/earthmap.gif share/tarvex/weather.txt share/tarvex/tarvex.ini \
         share/applications/tarvex.desktop share/metainfo/invalid.tarvex.tarvex.metainfo.xml \
         share/icons/hicolor/scalable/apps/tarvex.svg share/icons/hicolor/48x48/apps/tarvex.png \
         share/icons/hicolor/128x128/apps/tarvex.png share/man/man1/tarvex.1 share/man/man1/tarvex-cli.1 \
         share/bash-completion/completions/tarvex-cli share/doc/tarvex/README.md \
         share/doc/tarvex/examples/tarvex-station.service; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
for f in bin/tarvex bin/tarvex-cli; do [ -x "$prefix/$f" ] || fail "not executable: $f"; done
check "every file installed"

# The icon's pixel sizes, from the PNG header (width and height at bytes 16..23).
for size in 48 128; do
  got=$(od -An -tu1 -j16 -N8 "$prefix/share/icons/hicolor/${size}x${size}/apps/tarvex.png" |
        awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }')
  [ "$got" = "${size}x${size}" ] || fail "icon ${size}x${size} is $got"
done
check "icon sizes"

empty=$work/empty
home=$work/home
mkdir -p "$empty" "$home"
# Only what a login gives: no variables of the build or of the test run.
user_env=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$home" TZ=UTC LC_ALL=C)
installed() { (cd "$empty" && "${user_env[@]}" "$@"); }
from_source() { (cd "$src/data" && "${user_env[@]}" "$@"); }

# --version of both programs (tarvex's needs no display).
for prog in tarvex tarvex-cli; do
  got=$(installed "$prefix/bin/$prog" --version)
  want=$(from_source "$build/bin/$prog" --version)
  [ "$got" = "$want" ] && [ -n "$got" ] || fail "$prog --version: '$got', the build says '$want'"
  case $got in "$prog release "*) ;; *) fail "$prog --version: '$got'";; esac
done
check "--version"

# passes: the installed default preferences and elements give the source folder's table.
passes=(passes --from "2018-01-21 00:00:00" --days 1 --sat "NOAA 19")
installed "$prefix/bin/tarvex-cli" "${passes[@]}" >"$work/passes.got" 2>"$work/passes.err" ||
  { cat "$work/passes.err"; fail "installed tarvex-cli passes"; }
from_source "$build/bin/tarvex-cli" "${passes[@]}" >"$work/passes.want" 2>/dev/null
[ "$(wc -l <"$work/passes.got")" -gt 1 ] || fail "passes printed no pass: $(cat "$work/passes.got")"
cmp -s "$work/passes.got" "$work/passes.want" || { diff "$work/passes.want" "$work/passes.got"; fail "passes differ"; }
grep -qF "Read preferences '$data/tarvex.ini'" "$work/passes.err" ||
  fail "the installed default preferences were not read: $(cat "$work/passes.err")"
grep -qF "$data/weather.txt" "$work/passes.err" || fail "the installed elements were not read: $(cat "$work/passes.err")"
check "passes from an empty directory with an empty home"

# map: the installed map image gives the source folder's picture.
map=(map --at "2018-01-21 03:46:00" --sat "NOAA 19" --sat SUN --sat MOON)
installed "$prefix/bin/tarvex-cli" "${map[@]}" -o "$work/map.got.png" 2>"$work/map.err" ||
  { cat "$work/map.err"; fail "installed tarvex-cli map"; }
from_source "$build/bin/tarvex-cli" "${map[@]}" -o "$work/map.want.png" 2>/dev/null
cmp -s "$work/map.got.png" "$work/map.want.png" || fail "map pictures differ"
check "map from an empty directory with an empty home"
left=$(find "$empty" "$home" -mindepth 1)
[ -z "$left" ] || fail "the runs left files behind: $left"

# The window: the installed tarvex opens its main window on the display, with the
# installed preferences and map. Its window is told from any other by its process id.
(cd "$empty" && exec env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$home" TZ=UTC LC_ALL=C \
   DISPLAY="$DISPLAY" ${XAUTHORITY:+XAUTHORITY="$XAUTHORITY"} "$prefix/bin/tarvex") \
  >"$work/gui.out" 2>"$work/gui.err" &
gui_pid=$!
window=""
while [ -z "$window" ]; do
  kill -0 "$gui_pid" 2>/dev/null || fail "tarvex ended before its window appeared: $(cat "$work/gui.err")"
  for id in $(xwininfo -root -tree 2>/dev/null | awk '/ "tarvex"/ { print $1 }'); do
    if xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $gui_pid\$" &&
       xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
      window=$id
    fi
  done
  [ -n "$window" ] || sleep 0.2
done
grep -qF "Read preferences '$data/tarvex.ini'" "$work/gui.err" ||
  fail "tarvex did not read the installed preferences: $(cat "$work/gui.err")"
kill "$gui_pid"
wait "$gui_pid" 2>/dev/null || true
gui_pid=""
! grep -qi "not found\|can't" "$work/gui.err" || fail "tarvex complained: $(cat "$work/gui.err")"
check "tarvex window $window"

# The validators on the installed files.
desktop-file-validate "$prefix/share/applications/tarvex.desktop" >"$work/desktop.log" 2>&1 ||
  { cat "$work/desktop.log"; fail "desktop-file-validate"; }
! grep -q "error\|warning" "$work/desktop.log" || { cat "$work/desktop.log"; fail "desktop entry warnings"; }
appstreamcli validate --no-net "$prefix/share/metainfo/invalid.tarvex.tarvex.metainfo.xml" >"$work/as.log" 2>&1 ||
  { cat "$work/as.log"; fail "appstreamcli validate"; }
for page in tarvex tarvex-cli; do
  file=$prefix/share/man/man1/$page.1
  warnings=$(groff -ww -z -man "$file" 2>&1)
  [ -z "$warnings" ] || fail "groff on $page.1: $warnings"
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man on $page.1: $warnings"
done
check "desktop entry, metainfo and manual pages validate"

# Every command of the overview has its section in the manual page.
for cmd in $(installed "$prefix/bin/tarvex-cli" -h | awk '/^commands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }'); do
  grep -q "^\.SS \"\?$cmd\b" "$prefix/share/man/man1/tarvex-cli.1" || fail "tarvex-cli.1 has no section for '$cmd'"
done
check "every command in tarvex-cli.1"

# Completion: the satellites of the preference file the installed program would read
# (found through the program on PATH), quoted for the shell.
got=$(cd "$empty" && env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$home" bash -c '
  source "$1"
  COMP_WORDS=(tarvex-cli passes --sat "NOAA"); COMP_CWORD=3; _tarvex_cli
  printf "%s\n" "${COMPREPLY[@]}"' _ "$prefix/share/bash-completion/completions/tarvex-cli")
names=$(grep '^Satellite ' "$data/tarvex.ini" | sed -n 's/^Satellite *: *"\(NOAA[^"]*\)".*/\1/p' |
        while IFS= read -r n; do printf '%q\n' "$n"; done)
[ -n "$names" ] && [ "$got" = "$names" ] || fail "completion of --sat NOAA: '$got', want '$names'"
check "bash completion of satellite names"
echo "install test passed"
