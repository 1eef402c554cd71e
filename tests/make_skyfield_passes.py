#!/usr/bin/python3
# Reference passes of the bundled weather satellites from a peer library (skyfield),
# for the pass-search accuracy test. Regenerate with:
#   tests/make_skyfield_passes.py data/weather.txt > tests/data/skyfield_passes_weather.tsv
#   tests/make_skyfield_passes.py tests/data/set_2038.txt "2038-01-18 12:00:00" 2 \
#       > tests/data/skyfield_passes_2038.tsv
#   tests/make_skyfield_passes.py tests/data/set_2040.txt "2040-06-01 00:00:00" 1 \
#       > tests/data/skyfield_passes_2040.tsv
#   tests/make_skyfield_passes.py tests/data/deep_sets.txt > tests/data/skyfield_passes_deep.tsv
# Observer 52 N, 5 E, height 0 (the default station); geometric altitude, no refraction;
# by default three days from 2018-01-21 00:00:00 UTC (the elements' epochs are 18-21
# January), else the given start (UTC) and days. For a given start UT1 is taken equal to
# UTC, as the program's sidereal time does: skyfield's forecast of UT1 - UTC for years
# ahead is over half a second.
# skyfield's own event times can be seconds off, so every rise and set is refined by
# bisection on skyfield's altitude to 10 ms and every culmination by a golden-section
# search. Only passes with rise, culmination and set inside the span are listed.
# Columns: name, rise (Unix s), culmination (Unix s), maximum elevation (deg), set (Unix s).
import sys
from datetime import datetime

import numpy as np
from skyfield.api import EarthSatellite, load, wgs84

START = (2018, 1, 21, 0, 0, 0)
DAYS = 3

ts = load.timescale(builtin=True)
if len(sys.argv) > 2:
    d = datetime.strptime(sys.argv[2], "%Y-%m-%d %H:%M:%S")
    START = (d.year, d.month, d.day, d.hour, d.minute, d.second)
    DAYS = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    # TT - UT1 = TT - UTC: 32.184 s plus the 37 leap seconds in force since 2017.
    ts.delta_t_function = lambda tt: 69.184 + 0.0 * tt
START_UNIX = ts.utc(*START).utc_datetime().timestamp()
station = wgs84.latlon(52.0, 5.0, elevation_m=0.0)


def read_sets(path):
    lines = [l.rstrip("\r\n") for l in open(path, encoding="latin-1") if l.strip()]
    for i in range(0, len(lines) - 2, 3):
        yield lines[i].strip(), lines[i + 1], lines[i + 2]


def altitude(diff, unix):
    # Seconds counted from the span's start: counted from 1970, skyfield's calendar
    # would include the leap seconds that Unix time leaves out.
    t = ts.utc(*START[:5], START[5] + (np.asarray(unix) - START_UNIX))
    alt, _, _ = diff.at(t).altaz()
    return alt.degrees


def bisect(diff, lo, hi, rising):
    lo = np.array(lo, dtype=float)
    hi = np.array(hi, dtype=float)
    while np.max(hi - lo) > 0.01:
        mid = (lo + hi) / 2
        up = altitude(diff, mid) >= 0
        above = up if rising else ~up
        hi = np.where(above, mid, hi)
        lo = np.where(above, lo, mid)
    return (lo + hi) / 2


def golden_max(diff, lo, hi):
    g = (np.sqrt(5) - 1) / 2
    a = np.array(lo, dtype=float)
    b = np.array(hi, dtype=float)
    while np.max(b - a) > 0.01:
        c = b - g * (b - a)
        d = a + g * (b - a)
        fc = altitude(diff, c)
        fd = altitude(diff, d)
        left = fc > fd
        b = np.where(left, d, b)
        a = np.where(left, a, c)
    t = (a + b) / 2
    return t, altitude(diff, t)


def main(path):
    t0 = ts.utc(*START)
    t1 = ts.utc(START[0], START[1], START[2] + DAYS, *START[3:])
    start_unix = (t0.utc_datetime().timestamp())
    end_unix = (t1.utc_datetime().timestamp())
    print("# name\trise_unix\tculm_unix\tmax_elev_deg\tset_unix")
    for name, l1, l2 in read_sets(path):
        sat = EarthSatellite(l1, l2, name, ts)
        diff = sat - station
        times, events = sat.find_events(station, t0, t1, altitude_degrees=0.0)
        unix = np.array([t.utc_datetime().timestamp() for t in times])
        passes = []
        cur = None
        for u, e in zip(unix, events):
            if e == 0:
                cur = {"rise": u, "culm": []}
            elif e == 1 and cur is not None:
                cur["culm"].append(u)
            elif e == 2 and cur is not None:
                cur["set"] = u
                if cur["culm"]:
                    passes.append(cur)
                cur = None
        if not passes:
            continue
        # Brackets reach the culmination, never past it: short passes stay bracketed.
        rise = bisect(diff, [p["rise"] - 60 for p in passes], [p["culm"][0] for p in passes], True)
        sets = bisect(diff, [p["culm"][-1] for p in passes], [p["set"] + 60 for p in passes], False)
        best_t, best_el = [], []
        for p in passes:
            ct, ce = golden_max(diff, [c - 60 for c in p["culm"]], [c + 60 for c in p["culm"]])
            k = int(np.argmax(ce))
            best_t.append(ct[k])
            best_el.append(ce[k])
        for i in range(len(passes)):
            if rise[i] < start_unix or sets[i] > end_unix:
                continue
            print(f"{name}\t{rise[i]:.3f}\t{best_t[i]:.3f}\t{best_el[i]:.5f}\t{sets[i]:.3f}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "data/weather.txt")
