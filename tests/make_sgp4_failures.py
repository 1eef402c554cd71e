#!/usr/bin/python3
# Where the reference SGP4 refuses a set, for the propagator's failure test, from
# Debian's python3-sgp4 (WGS-72). Regenerate with:
#   tests/make_sgp4_failures.py tests/data/sgp4_failure_sets.txt > tests/data/sgp4_failures.txt
# Every set of the file is propagated every 7 minutes from its epoch to 3000 minutes
# after it. Columns: index of the set (0-based), minutes since the epoch, the reference's
# error code (0 none, 6 below the surface), x, y, z in km (TEME; 0 with an error).
import sys

from sgp4.api import Satrec, WGS72


def main(path):
    with open(path) as f:
        lines = [l.rstrip('\r\n') for l in f]
    print('# index tsince_min error x_km y_km z_km  (python3-sgp4, WGS-72)')
    for i in range(0, len(lines) - 2, 3):
        sat = Satrec.twoline2rv(lines[i + 1], lines[i + 2], WGS72)
        for t in range(0, 3001, 7):
            err, r, _ = sat.sgp4_tsince(t)
            if err != 0:
                r = (0.0, 0.0, 0.0)
            print('%d %d %d %.6f %.6f %.6f' % (i // 3, t, err, r[0], r[1], r[2]))


if __name__ == '__main__':
    main(sys.argv[1])
