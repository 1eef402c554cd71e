#!/usr/bin/python3
# Reference positions for the deep-space propagator test, from Debian's python3-sgp4
# (WGS-72, improved mode). Regenerate with:
#   tests/make_sgp4_deep_reference.py sets tests/data/satellites_979.txt \
#       > tests/data/sgp4_deep_reference.txt
#   tests/make_sgp4_deep_reference.py verification tests/data/sgp4_verification_sets.txt \
#       > tests/data/sgp4_verification_reference.txt
#   tests/make_sgp4_deep_reference.py far tests/data/satellites_979.txt 20 54 219 \
#       > tests/data/sgp4_deep_far_reference.txt
# The verification sets are the 2006 ones python3-sgp4 ships (SGP4-VER.TLE, with the
# times of its tcppver.out); the first run of
#   tests/make_sgp4_deep_reference.py extract > tests/data/sgp4_verification_sets.txt
# copies them into a three-line file (lines cut to the 69 columns of the format).
#   tests/make_sgp4_deep_reference.py explain tests/data/sgp4_verification_sets.txt
# prints (no fixture) how far each part of the storage moves the deep-space rows
# beyond three days: the 32-bit floats alone, and the program's pi in the angles and
# in the mean motion.
#
# "sets": every deep-space set (period 225 minutes or more, from the mean motion the
# model recovers) at whole UTC seconds: its epoch rounded down, then 60, 360, 1440 and
# 4320 minutes later. Columns: index of the set in the file (0-based), catalogue
# number, Unix seconds, the reference's error code (0 none), x, y, z in km (TEME; 0
# with an error).
#
# "far": the chosen sets (resonant ones: GOES 16, MOLNIYA 1-53, METEOSAT-9) as tarvex
# stores them, from 300 days before the epoch to 400 days after it, where the
# resonance integrator runs long. Columns: index, catalogue number, minutes since the
# epoch, error code, x, y, z.
#
# "verification": every set at the minutes since its epoch that tcppver.out lists.
# Columns: index, catalogue number, 1 for a deep-space set, minutes since the epoch,
# error code, x, y, z; then the same four again for the set as tarvex stores it
# (angles and eccentricity in 32-bit floats, degrees converted with 3.14159262, B* a
# 32-bit float, the mean motion converted with the same pi), which tells how much of a
# difference comes from the storage rather than from the model.
import math
import os
import sys

import numpy as np
from sgp4.api import Satrec, WGS72

UNIX_JD = 2440587.5
OFFSETS_MIN = (0, 60, 360, 1440, 4320)
PROGRAM_PI = 3.14159262
PACKAGE = os.path.join(os.path.dirname(__import__('sgp4').__file__))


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


def extract():
    tle = os.path.join(PACKAGE, 'SGP4-VER.TLE')
    with open(tle) as f:
        lines = [l.rstrip('\r\n') for l in f if l.startswith(('1 ', '2 '))]
    for i in range(0, len(lines), 2):
        print('VER %s' % lines[i][2:7])
        print(lines[i][:69].rstrip())
        print(lines[i + 1][:69].rstrip())


def listed_times():
    """The minutes since epoch tcppver.out lists, one list per set in file order."""
    out = []
    with open(os.path.join(PACKAGE, 'tcppver.out')) as f:
        for line in f:
            if line.strip().endswith('xx'):
                out.append([])
            elif line.strip():
                out[-1].append(float(line.split()[0]))
    return out


def f32(x):
    return float(np.float32(x))


def stored(l1, l2, pi_angles=PROGRAM_PI, pi_motion=PROGRAM_PI):
    """The set as tarvex keeps it: the fields a reader stores in floats, turned into
    model input the way the element initialisation does (with the given values of pi
    for the angles and for the mean motion)."""
    yy = int(l1[18:20])
    year = yy + 100 if yy < 70 else yy
    day = float(l1[20:32])
    epoch_jd = 365.0 * year + float((year - 1) // 4) + day + 2415019.5

    def rad(deg_text):
        return f32(f32(float(deg_text)) * pi_angles / 180.0)

    field = l1[53:61]
    bstar = 0.0
    if field[1] != ' ':
        bstar = int(field[0:6]) * 1e-5 * 10.0 ** (-int(field[7]) if field[6] == '-' else int(field[7]))
    sat = Satrec()
    sat.sgp4init(WGS72, 'i', int(l1[2:7]), epoch_jd - 2433281.5, f32(bstar), 0.0, 0.0,
                 f32(float('0.' + l2[26:33])), rad(l2[34:42]), rad(l2[8:16]), rad(l2[43:51]),
                 float(l2[52:63]) * 2.0 * pi_motion / 1440.0, rad(l2[17:25]))
    return sat


def far(path, indices):
    sets = read_sets(path)
    print('# index catalog tsince_min error x_km y_km z_km  (python3-sgp4, WGS-72, the sets as stored)')
    for i in indices:
        _, l1, l2 = sets[i]
        sat = stored(l1, l2)
        for t in (-432000.0, -300000.5, -1440.0, 2881.0, 250000.0, 288000.0, 290000.0, 400000.0, 400001.0, 576000.0):
            err, r, _ = sat.sgp4_tsince(t)
            print('%d %d %.1f %s' % (i, sat.satnum, t, fmt(err, r)))


def verification(path):
    times = listed_times()
    print('# index catalog deep tsince_min error x_km y_km z_km  error32 x32_km y32_km z32_km'
          '  (python3-sgp4, WGS-72; 32: the set as stored)')
    for i, (_, l1, l2) in enumerate(read_sets(path)):
        sat = Satrec.twoline2rv(l1, l2, WGS72)
        as_stored = stored(l1, l2)
        deep = 1 if is_deep(sat) else 0
        for t in times[i]:
            err, r, _ = sat.sgp4_tsince(t)
            err32, r32, _ = as_stored.sgp4_tsince(t)
            print('%d %d %d %.8f %s %s' % (i, sat.satnum, deep, t, fmt(err, r), fmt(err32, r32)))


def explain(path):
    times = listed_times()
    variants = (('as stored', PROGRAM_PI, PROGRAM_PI), ('32-bit floats alone', math.pi, math.pi),
                ('floats and the angles\' pi', PROGRAM_PI, math.pi),
                ('floats and the mean motion\'s pi', math.pi, PROGRAM_PI))
    moved = {v[0]: [] for v in variants}
    for i, (_, l1, l2) in enumerate(read_sets(path)):
        sat = Satrec.twoline2rv(l1, l2, WGS72)
        if not is_deep(sat):
            continue
        kept = [(name, stored(l1, l2, pa, pm)) for name, pa, pm in variants]
        for t in times[i]:
            if abs(t) <= 4320:
                continue
            err, r, _ = sat.sgp4_tsince(t)
            if err:
                continue
            for name, s in kept:
                moved[name].append(math.dist(r, s.sgp4_tsince(t)[1]))
    for name, d in moved.items():
        d.sort()
        print('%-34s %d rows: median %.3f km, max %.3f km' % (name, len(d), d[len(d) // 2], d[-1]))


if __name__ == '__main__':
    if sys.argv[1] == 'sets':
        sets(sys.argv[2])
    elif sys.argv[1] == 'extract':
        extract()
    elif sys.argv[1] == 'explain':
        explain(sys.argv[2])
    elif sys.argv[1] == 'far':
        far(sys.argv[2], [int(a) for a in sys.argv[3:]])
    else:
        verification(sys.argv[2])
