#!/usr/bin/python3
# Reference Sun and Moon positions for the sun and moon test, from Debian's
# python3-ephem. Regenerate with:
#   tests/make_sun_moon_reference.py > tests/data/sun_moon_reference.txt
# Moments: every 61 h 17 min through 2025 (so every hour of the day and every phase
# of the Moon come up). Sub-points are the geocentric apparent right ascension less the
# apparent Greenwich sidereal time, and the declination; the Moon's elevation and azimuth
# are topocentric for the default observer (52 N 5 E, height 0, at the angles the
# program holds), without refraction. Columns: Unix seconds; Sun sub-point lon, lat;
# Moon sub-point lon, lat; Moon elevation, azimuth (all degrees); the Moon's illuminated
# fraction in percent.
import math
from datetime import datetime, timezone

import ephem

PROGRAM_PI = 3.14159262
START = int(datetime(2025, 1, 1, tzinfo=timezone.utc).timestamp())
END = int(datetime(2026, 1, 1, tzinfo=timezone.utc).timestamp())
STEP = 61 * 3600 + 17 * 60


def program_radians(deg):
    # The program keeps angles as single-precision radians made with its own pi.
    import struct
    return struct.unpack('f', struct.pack('f', deg * PROGRAM_PI / 180.0))[0]


def wrap180(deg):
    return (deg + 180.0) % 360.0 - 180.0


def main():
    greenwich = ephem.Observer()
    greenwich.lat, greenwich.lon, greenwich.elevation = 0.0, 0.0, 0.0
    home = ephem.Observer()
    home.lat, home.lon = program_radians(52.0), program_radians(5.0)
    home.elevation = 0.0
    home.pressure = 0.0  # no refraction
    print('# unix sun_lon sun_lat moon_lon moon_lat moon_elev moon_azim moon_illum_pct  (python3-ephem)')
    for unix in range(START, END, STEP):
        when = ephem.Date(datetime.fromtimestamp(unix, timezone.utc).replace(tzinfo=None))
        greenwich.date = when
        home.date = when
        gast = float(greenwich.sidereal_time())
        sun = ephem.Sun(when)
        moon = ephem.Moon(when)
        sun_lon = wrap180(math.degrees(float(sun.g_ra) - gast))
        moon_lon = wrap180(math.degrees(float(moon.g_ra) - gast))
        illum = moon.moon_phase * 100.0
        moon.compute(home)
        print('%d %.6f %.6f %.6f %.6f %.6f %.6f %.3f' % (
            unix, sun_lon, math.degrees(float(sun.g_dec)), moon_lon, math.degrees(float(moon.g_dec)),
            math.degrees(float(moon.alt)), math.degrees(float(moon.az)), illum))


if __name__ == '__main__':
    main()
