#!/usr/bin/python3
# The yardsticks of bench/compare_skyfield.sh, in Debian's python3-skyfield and
# python3-sgp4 on one thread:
#  - the pass listing of bench/predict_bench.cpp (BM_predict_all): the first 100 sets of
#    tests/data/satellites_979.txt with a period under 225 minutes, observer 52 N 5 E at
#    height 0, horizon 0, every rise, culmination and set from 2018-01-21 00:00 UTC over
#    30 days by EarthSatellite.find_events;
#  - one SGP4 propagation: SatrecArray.sgp4 over the same 100 sets at 432 times (three
#    days in steps of ten minutes), the work of BM_sgp4_batch_sets, reported per
#    propagation; and whether python3-sgp4 runs it in its compiled (Vallado C++) or in
#    its pure-Python form.
# Prints CPU seconds (process time) and counts.
#   bench/skyfield_passes.py [tests/data/satellites_979.txt] [--no-passes]
import sys
import time

import numpy as np
from sgp4 import api as sgp4_api
from sgp4.api import Satrec, SatrecArray
from skyfield.api import EarthSatellite, load, wgs84

DAYS = 30


def low_sets(path):
    lines = [l.rstrip("\r\n") for l in open(path, encoding="latin-1") if l.strip()]
    out = []
    for i in range(0, len(lines) - 2, 3):
        if float(lines[i + 2][52:63]) > 1440.0 / 225.0:
            out.append((lines[i], lines[i + 1], lines[i + 2]))
        if len(out) == 100:
            break
    return out


def passes(sets):
    ts = load.timescale(builtin=True)
    t0 = ts.utc(2018, 1, 21)
    t1 = ts.utc(2018, 1, 21 + DAYS)
    observer = wgs84.latlon(52.0, 5.0, elevation_m=0.0)
    c0 = time.process_time()
    rises = 0
    for name, l1, l2 in sets:
        sat = EarthSatellite(l1, l2, name, ts)
        _, events = sat.find_events(observer, t0, t1, altitude_degrees=0.0)
        rises += int(np.count_nonzero(events == 0))
    cpu = time.process_time() - c0
    print(f"skyfield find_events: {rises} rises of {len(sets)} satellites over {DAYS} days: {cpu:.3f} s CPU")


def propagation(sets):
    sats = SatrecArray([Satrec.twoline2rv(l1, l2) for _, l1, l2 in sets])
    minutes = np.arange(432) * 10.0
    jd = np.full(minutes.shape, 2458139.5)  # 2018-01-21 00:00 UTC
    fr = minutes / 1440.0
    best = None
    for _ in range(5):
        c0 = time.process_time()
        e, r, v = sats.sgp4(jd, fr)
        cpu = time.process_time() - c0
        best = cpu if best is None else min(best, cpu)
    n = len(sets) * len(minutes)
    kind = "compiled (Vallado C++)" if sgp4_api.accelerated else "pure Python (no compiled module in this package)"
    print(f"python3-sgp4 SatrecArray, {kind}: {n} propagations, best of 5 {best:.4f} s CPU = {best / n * 1e9:.0f} ns each")


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    path = args[0] if args else "tests/data/satellites_979.txt"
    sets = low_sets(path)
    propagation(sets)
    if "--no-passes" not in sys.argv:
        passes(sets)


if __name__ == "__main__":
    main()
