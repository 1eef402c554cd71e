#!/bin/sh
# Makes the map-image fixtures of the decoder tests and their reference pictures,
# decoded by ImageMagick, in tests/data/map/. The fixtures are committed; run this
# again only to change them:  tests/map/make_map_fixtures.sh
# Needs Debian's imagemagick (convert) and giflib-tools (gifbuild), both installed by
# tools/setup.sh, and Debian's python3 for the gifbuild descriptions.
set -eu
out=$(cd "$(dirname "$0")/../data/map" && pwd)
convert=/usr/bin/convert   # the real ImageMagick, whatever else PATH holds
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ImageMagick's own encoder: palettes of 2 to 256 colours, odd widths. The larger
# ones fill the 12-bit code table, so the encoder's clear codes are decoded too.
"$convert" -size 13x7 -seed 11 plasma:fractal +dither -colors 2 "$out/im_pal2_13x7.gif"
"$convert" -size 37x11 -seed 12 plasma:fractal +dither -colors 4 "$out/im_pal4_37x11.gif"
"$convert" -size 61x29 -seed 13 plasma:fractal -colors 16 "$out/im_pal16_61x29.gif"
"$convert" -size 157x101 -seed 14 plasma:fractal -colors 256 "$out/im_pal256_157x101.gif"
# Interlaced by ImageMagick.
"$convert" -size 45x37 -seed 15 plasma:fractal -colors 32 -interlace GIF "$out/im_interlaced_45x37.gif"

# giflib's encoder from text: a graphic-control extension before the image, a local
# colour table over a smaller screen table, an interlaced image with both.
/usr/bin/python3 - "$work" <<'PY'
import sys, random
work = sys.argv[1]
def table(n, seed):
    r = random.Random(seed)
    return "".join("\trgb %03d %03d %03d\n" % (r.randrange(256), r.randrange(256), r.randrange(256))
                   for _ in range(n))
def raster(w, h, n, seed):
    r = random.Random(seed)
    return "".join("".join("%02x" % ((x * 7 + y * 3 + r.randrange(3)) % n) for x in range(w)) + "\n"
                   for y in range(h))
def gif(name, w, h, screen_n, local_n, gce, interlaced, seed):
    t = "screen width %d\nscreen height %d\nscreen colors %d\nscreen background 0\n" % (w, h, screen_n)
    t += "screen map\n" + table(screen_n, seed) + "end\n"
    if gce:
        t += "graphics control\n\tdisposal mode 0\n\tuser input flag off\n\tdelay 0\n\ttransparent index -1\nend\n"
    t += "image # 1\nimage left 0\nimage top 0\n"
    if interlaced:
        t += "image interlaced\n"
    if local_n:
        t += "image map\n" + table(local_n, seed + 1) + "end\n"
    t += "image bits %d by %d hex\n" % (w, h) + raster(w, h, local_n or screen_n, seed + 2)
    open("%s/%s.txt" % (work, name), "w").write(t)
gif("gb_gce_first_23x9", 23, 9, 8, 0, True, False, 21)
gif("gb_local_table_31x17", 31, 17, 4, 64, False, False, 22)
gif("gb_interlaced_local_19x21", 19, 21, 2, 8, True, True, 23)
PY
for t in "$work"/*.txt; do
  name=$(basename "$t" .txt)
  gifbuild "$t" > "$out/$name.gif"
done

# JPEG maps: colour and grey, both with the JFIF marker ImageMagick writes.
"$convert" -size 36x18 -seed 17 plasma:fractal -quality 90 "$out/jpeg_36x18.jpg"
"$convert" -size 36x18 -seed 17 plasma:fractal -colorspace Gray -quality 90 "$out/jpeg_grey_36x18.jpg"
"$convert" "$out/jpeg_36x18.jpg" -depth 8 "ppm:$out/jpeg_36x18.ppm"

# Reference pictures: ImageMagick's decoding as binary PPM (rows in display order).
for g in "$out"/*.gif; do
  case "$g" in *code_size_10*) continue ;; esac
  "$convert" "$g" -depth 8 "ppm:${g%.gif}.ppm"
done

# A code-size byte of 10: the 16-colour image with its LZW minimum code size byte
# (right after the 10-byte image descriptor) changed.
/usr/bin/python3 - "$out/im_pal16_61x29.gif" "$out/bad_code_size_10.gif" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
i = 13 + 3 * (2 << (data[10] & 7)) if data[10] & 0x80 else 13
while data[i] == 0x21:          # skip extensions
    i += 2
    while data[i]:
        i += data[i] + 1
    i += 1
assert data[i] == 0x2C
packed = data[i + 9]
j = i + 10 + (3 * (2 << (packed & 7)) if packed & 0x80 else 0)
data[j] = 10
open(sys.argv[2], "wb").write(bytes(data))
PY
ls -l "$out"
