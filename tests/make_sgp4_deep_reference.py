#!/usr/bin/python3
# Reference positions for the deep-space propagator test, from Debian's python3-sgp4
# (WGS-72, improved mode). Regenerate with:
#   tests/make_sgp4_deep_reference.py sets tests/data/satellites_979.txt \
#       > tests/data/sgp4_deep_reference.txt
#   tests/make_sgp4_deep_reference.py far tests/data/satellites_979.txt 20 54 219 \
#       > tests/data/sgp4_deep_far_reference.txt
# (The 2006 verification table is read by the test itself, as python3-sgp4 ships it.)
#
# "sets": every deep-space set (period 225 minutes or more, from the mean motion the
# model recovers) at whole UTC seconds: its epoch rounded down, then 60, 360, 1440 and
# 4320 minutes later. Columns: index of the set in the file (0-based), catalogue
# number, Unix seconds, the reference's error code (0 none), x, y, z in km (TEME; 0
# with an error).
#
# "far": the chosen sets (resonant ones: GOES 16, MOLNIYA 1-53, METEOSAT-9) from 300
# days before the epoch to 400 days after it, where the resonance integrator runs
# long. Columns: index, catalogue number, minutes since the epoch, error code, x, y, z.
import math
import sys

from sgp4.api import Satrec, WGS72

UNIX_JD = 2440587.5
OFFSETS_MIN = (0, 60, 360, 1440, 4320)


def is_deep(sat):
    return 2 * math.pi / sat.no_unkozai >= 225.0


def read_sets(path):
    with open(path) as f:
        lines = [l.rstrip('\r\n') for l in f]
    return [(lines[i], lines[i + 1], lines[i + 2]) for i in range(0, len(lines) - 2, 3)]


def fmt(err, r):
    if err != 0:
        r = (0.0, 0.0, 0.0)
    return '%d %.6f %.6f %.6f' % (err, r[0], r[1], r[2])


def sets(path):
    print('# index catalog unix error x_km y_km z_km  (python3-sgp4, WGS-72, deep-space sets)')
    for i, (_, l1, l2) in enumerate(read_sets(path)):
        sat = Satrec.twoline2rv(l1, l2, WGS72)
        if not is_deep(sat):
            continue
        epoch_unix = (sat.jdsatepoch - UNIX_JD) * 86400 + sat.jdsatepochF * 86400
        start = math.floor(epoch_unix + 1e-6)
        for off in OFFSETS_MIN:
            unix = start + off * 60
            jd = UNIX_JD + unix // 86400
            fr = (unix % 86400) / 86400.0
            err, r, _ = sat.sgp4(jd, fr)
            print('%d %d %d %s' % (i, sat.satnum, unix, fmt(err, r)))


def far(path, indices):
    sets = read_sets(path)
    print('# index catalog tsince_min error x_km y_km z_km  (python3-sgp4, WGS-72)')
    for i in indices:
        _, l1, l2 = sets[i]
        sat = Satrec.twoline2rv(l1, l2, WGS72)
        for t in (-432000.0, -300000.5, -1440.0, 2881.0, 250000.0, 288000.0, 290000.0, 400000.0, 400001.0, 576000.0):
            err, r, _ = sat.sgp4_tsince(t)
            print('%d %d %.1f %s' % (i, sat.satnum, t, fmt(err, r)))


if __name__ == '__main__':
    if sys.argv[1] == 'sets':
        sets(sys.argv[2])
    elif sys.argv[1] == 'far':
        far(sys.argv[2], [int(a) for a in sys.argv[3:]])
