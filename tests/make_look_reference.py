#!/usr/bin/python3
# Reference look angles for the observer geometry test, from Debian's python3-skyfield.
# Regenerate with:
#   tests/make_look_reference.py tests/data/satellites_979.txt > tests/data/look_reference.txt
#   tests/make_look_reference.py tests/data/satellites_979.txt 54 219 > tests/data/look_reference_deep.txt
# (the second: MOLNIYA 1-53 and the geostationary METEOSAT-9, deep-space sets; the
# numbers after the file choose the sets instead of the near-earth default ones).
# Both sides are made to mean the same thing:
# - the satellite is propagated by SGP4 (WGS-72) from the same element lines;
# - the observer is the default one, 52 N 5 E at height 0 on the WGS-72 ellipsoid, at
#   exactly the angles the program holds (degrees turned into single-precision radians
#   with its pi of 3.14159262);
# - time is UTC with UT1 taken equal to UTC, as the program's sidereal time does (the
#   leap seconds of the epoch are kept for the TT scale only);
# - no refraction, no light time (skyfield's Earth-satellite positions have none).
# Columns: index of the set in the fixture (0-based), catalogue number, Unix seconds,
# elevation and azimuth in degrees.
import sys
from datetime import datetime, timezone

import numpy as np
from skyfield.api import EarthSatellite, load
from skyfield.toposlib import Geoid

SETS = (0, 1, 2, 3, 4, 10, 50, 100)
PROGRAM_PI = 3.14159262
wgs72 = Geoid('WGS72', 6378135.0, 298.26)


def program_degrees(deg):
    rad = np.float32(np.float32(deg) * PROGRAM_PI / 180.0)
    return float(rad) * 180.0 / np.pi


def main(path, sets=SETS):
    ts = load.timescale(builtin=True)
    # TT - UT1 = TT - UTC: 32.184 s plus the 37 leap seconds in force since 2017.
    ts.delta_t_function = lambda tt: 69.184 + 0.0 * tt
    with open(path) as f:
        lines = [l.rstrip('\r\n') for l in f]
    observer = wgs72.latlon(program_degrees(52.0), program_degrees(5.0), elevation_m=0.0)
    print('# index catalog unix elev_deg azim_deg  (python3-skyfield, WGS-72 observer 52N 5E)')
    for index in sets:
        name, l1, l2 = lines[3 * index:3 * index + 3]
        sat = EarthSatellite(l1, l2, name, ts)
        start = int(round((sat.epoch.utc_datetime().timestamp()))) // 60 * 60
        unix = np.arange(start, start + 2 * 86400, 30)
        # Calendar fields of each moment (Unix time counts no leap seconds).
        t = ts.from_datetimes([datetime.fromtimestamp(int(u), timezone.utc) for u in unix])
        alt, az, _ = (sat - observer).at(t).altaz()
        above = np.nonzero(alt.degrees > 3.0)[0]
        # Moments spread over the visible ones, the highest included.
        picks = sorted(set(above[np.linspace(0, len(above) - 1, 5).astype(int)]) |
                       {int(np.argmax(alt.degrees))})
        for i in picks:
            print('%d %d %d %.6f %.6f' % (index, sat.model.satnum, unix[i], alt.degrees[i], az.degrees[i]))


if __name__ == '__main__':
    main(sys.argv[1], tuple(int(a) for a in sys.argv[2:]) or SETS)
