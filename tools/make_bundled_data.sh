#!/usr/bin/env bash
# Regenerates the bundled data and the full element-set fixture from Debian packages:
#   data/earthmap.gif            world map, from xplanet-images' earth.jpg (NASA Visible
#                                Earth imagery, not copyrighted), 2048 x 1024, 256 colours
#   data/weather.txt             the weather satellites of gpredict's satellites.dat,
#                                as three-line element text (January 2018 elements)
#   tests/data/satellites_979.txt  every set of that file, as three-line element text
# The packages are downloaded and unpacked in a scratch folder, not installed (except
# imagemagick for the conversion).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
apt-get download gpredict xplanet-images >/dev/null 2>&1
command -v convert >/dev/null || apt-get install -y -qq imagemagick >/dev/null
dpkg-deb --fsys-tarfile gpredict_*.deb | tar -xO ./usr/share/gpredict/data/satdata/satellites.dat > satellites.dat
dpkg-deb --fsys-tarfile xplanet-images_*.deb | tar -xO ./usr/share/xplanet/images/earth.jpg > earth.jpg

# satellites.dat holds sections of NAME=, TLE1=, TLE2= lines.
to_tle() {
  awk -F= '/^NAME=/ {name=substr($0, 6)} /^TLE1=/ {l1=substr($0, 6)}
           /^TLE2=/ {print name; print l1; print substr($0, 6)}' satellites.dat
}
to_tle > "$top/tests/data/satellites_979.txt"
to_tle | awk 'NR % 3 == 1 { keep = ($0 ~ /^(NOAA|METEOR|METOP|FENGYUN|GOES|HIMAWARI|METEOSAT|ELEKTRO|SUOMI NPP|JPSS|TIROS|COMS|KALPANA|AQUA|TERRA|ORBVIEW 2)/) }
              keep' > "$top/data/weather.txt"

convert earth.jpg -colors 256 "$top/data/earthmap.gif"
echo "sets: $(($(wc -l < "$top/tests/data/satellites_979.txt") / 3)) in the fixture, $(($(wc -l < "$top/data/weather.txt") / 3)) weather satellites"
