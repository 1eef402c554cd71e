#!/usr/bin/python3
# Reference range and range rate over whole passes, from Debian's python3-skyfield, for
# the range and Doppler test. Regenerate with:
#   tests/make_range_reference.py tests/data/satellites_979.txt > tests/data/range_reference.txt
# The sides mean the same thing as in make_look_reference.py: SGP4 (WGS-72) from the
# same lines, the default observer 52 N 5 E at height 0 on the WGS-72 ellipsoid at the
# program's single-precision angles, UT1 taken equal to UTC, no light time. With
# --ut1 skyfield's own UT1 - UTC is applied instead (about +0.2 s in January 2018), to
# see how much of the remaining difference the time scale explains.
# For each chosen set, the first pass from 2018-01-21 00:00 UTC that rises above 20
# degrees, every 20 s from rise to set (elevation above 0).
# Columns: index of the set in the fixture (0-based), catalogue number, Unix seconds,
# range (km), range rate (km/s, positive while receding).
import sys
from datetime import datetime, timezone

import numpy as np
from skyfield.api import EarthSatellite, load
from skyfield.toposlib import Geoid

# NOAA 19, NOAA 18, ISS (ZARYA), METOP-B, METEOR-M 2.
SETS = (25, 65, 383, 485, 745)
PROGRAM_PI = 3.14159262
START = 1516492800  # 2018-01-21 00:00:00 UTC
wgs72 = Geoid('WGS72', 6378135.0, 298.26)


def program_degrees(deg):
    rad = np.float32(np.float32(deg) * PROGRAM_PI / 180.0)
    return float(rad) * 180.0 / np.pi


def main(path, real_ut1):
    ts = load.timescale(builtin=True)
    if not real_ut1:
        # TT - UT1 = TT - UTC: 32.184 s plus the 37 leap seconds in force since 2017.
        ts.delta_t_function = lambda tt: 69.184 + 0.0 * tt
    with open(path) as f:
        lines = [l.rstrip('\r\n') for l in f]
    observer = wgs72.latlon(program_degrees(52.0), program_degrees(5.0), elevation_m=0.0)
    print('# index catalog unix range_km range_rate_kms  (python3-skyfield%s, WGS-72 observer 52N 5E)' %
          (', UT1 from IERS' if real_ut1 else ', UT1 = UTC'))
    for index in SETS:
        name, l1, l2 = lines[3 * index:3 * index + 3]
        sat = EarthSatellite(l1, l2, name, ts)
        unix = np.arange(START, START + 86400, 20)
        t = ts.from_datetimes([datetime.fromtimestamp(int(u), timezone.utc) for u in unix])
        alt = (sat - observer).at(t).altaz()[0].degrees
        up = alt > 0
        start = 0
        while True:
            rise = start + int(np.argmax(up[start:]))
            if not up[rise]:
                raise SystemExit('no pass above 20 degrees for set %d' % index)
            end = rise + int(np.argmin(up[rise:]))
            if alt[rise:end].max() > 20 and rise > 0:
                break
            start = end
        rel = (sat - observer).at(t[rise:end])
        pos = rel.position.km
        vel = rel.velocity.km_per_s
        rng = np.sqrt((pos * pos).sum(axis=0))
        rate = (pos * vel).sum(axis=0) / rng
        for u, r, v in zip(unix[rise:end], rng, rate):
            print('%d %d %d %.6f %.9f' % (index, sat.model.satnum, u, r, v))


if __name__ == '__main__':
    args = [a for a in sys.argv[1:] if a != '--ut1']
    main(args[0], '--ut1' in sys.argv[1:])
