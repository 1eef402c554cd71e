#!/usr/bin/env bash
# Renders the application icon data/icons/tarvex.svg to the PNG sizes the desktop
# wants (48 and 128 pixels), next to it. The PNGs are committed; run this after
# changing the drawing. Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../data/icons"
for size in 48 128; do
  rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio tarvex.svg -o "tarvex-$size.png"
done
