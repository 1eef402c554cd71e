#!/usr/bin/python3
# Reference positions for the propagator test, from Debian's python3-sgp4 (WGS-72).
# Regenerate with:
#   tests/make_sgp4_reference.py tests/data/satellites_979.txt tests/data/sgp4_edge_sets.txt \
#       > tests/data/sgp4_reference.txt
#   tests/make_sgp4_reference.py tests/data/set_2038.txt tests/data/set_2040.txt \
#       > tests/data/sgp4_reference_after_2038.txt
# Every near-earth set (period under 225 minutes) of the files is propagated to whole
# UTC seconds: the epoch rounded down, then one hour, one day and three days later.
# Moments python3-sgp4 reports an error for are left out. Columns: index of the set in
# the files taken one after the other (0-based), catalogue number, Unix seconds, x, y, z in km (TEME).
import math
import sys

from sgp4.api import Satrec, WGS72

UNIX_JD = 2440587.5
OFFSETS = (0, 3600, 86400, 3 * 86400)


def main(paths):
    lines = []
    for path in paths:
        with open(path) as f:
            lines += [l.rstrip('\r\n') for l in f]
    print('# index catalog unix x_km y_km z_km  (python3-sgp4, WGS-72)')
    for i in range(0, len(lines) - 2, 3):
        l1, l2 = lines[i + 1], lines[i + 2]
        sat = Satrec.twoline2rv(l1, l2, WGS72)
        period_min = 2 * math.pi / sat.no_kozai
        if period_min >= 225:
            continue
        epoch_unix = (sat.jdsatepoch - UNIX_JD) * 86400 + sat.jdsatepochF * 86400
        start = math.floor(epoch_unix + 1e-6)
        for off in OFFSETS:
            unix = start + off
            jd = UNIX_JD + unix // 86400
            fr = (unix % 86400) / 86400.0
            err, r, _ = sat.sgp4(jd, fr)
            if err != 0:
                continue
            print('%d %d %d %.6f %.6f %.6f' % (i // 3, sat.satnum, unix, r[0], r[1], r[2]))


if __name__ == '__main__':
    main(sys.argv[1:])
