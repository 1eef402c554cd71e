#!/usr/bin/env bash
# Takes the README's main-window screenshot (docs/main_window_pass.png): tarvex on the
# bundled station under Xvfb, its clock started at 2018-01-21 03:45:00 UTC by faketime
# (NOAA 19 in a pass over Europe at night), "Run" on, "Minimum move" 2 degrees, the rotor page's read-back and the
# dials fed by Debian's dummy rotator through rotctld, the surroundings panel shown.
# Usage: tools/main_window_shot.sh [BUILD_DIR] [OUTPUT]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-docs/main_window_pass.png}
work=$(mktemp -d "/tmp/tarvex-shot.$$.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
rotctld -m 1 -T 127.0.0.1 -t "$port" &
pids+=($!)

for f in data/*; do [ "$(basename "$f")" = tarvex.ini ] || ln -s "$PWD/$f" "$work/"; done
sed -e 's/^show_rot_surr .*/show_rot_surr       : y/' \
    -e 's/^Run_at_start .*/Run_at_start        : y/' \
    -e 's/^Output_pos .*/Output_pos          : y/' \
    -e 's/^Rotctld  .*/Rotctld             : y/' \
    -e "s/^Rotctld_PORT .*/Rotctld_PORT        : $port/" \
    -e 's/^Min_move .*/Min_move            : 2.0/' data/tarvex.ini >"$work/tarvex.ini"
grep -q '^Rotctld             : y' "$work/tarvex.ini"
# The dummy rotator restarts its move on every command: with a minimum move it gets going.
grep -q '^Min_move            : 2.0' "$work/tarvex.ini"

bin=$(cd "$build/bin" && pwd)
xvfb-run -a -s "-screen 0 1300x700x24 -noreset" bash -c "
  cd '$work'
  TZ=UTC faketime '2018-01-21 03:45:00' '$bin/tarvex' >/dev/null 2>&1 &
  app=\$!
  sleep 25
  import -window root '$work/shot.png'
  kill \$app
"
# The screen is larger than the window: keep the window.
convert "$work/shot.png" -trim +repage -colors 256 "$out"
echo "wrote $out"
