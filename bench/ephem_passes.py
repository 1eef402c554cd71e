#!/usr/bin/python3
# The pass listing of bench/predict_bench.cpp in python3-ephem: the first 100 sets of
# tests/data/satellites_979.txt with a period under 225 minutes, observer 52 N 5 E at
# height 0, pressure 0 (no refraction), horizon 0, every pass from 2018-01-21 00:00 UTC
# over 30 days by a loop of next_pass. Prints the pass count and the time taken.
#   bench/ephem_passes.py [tests/data/satellites_979.txt] [--write leo100.txt]
import sys
import time

import ephem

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


def main():
    args = sys.argv[1:]
    write = None
    if "--write" in args:
        k = args.index("--write")
        write = args[k + 1]
        del args[k:k + 2]
    path = args[0] if args else "tests/data/satellites_979.txt"
    sets = low_sets(path)
    if write:
        with open(write, "w") as f:
            for s in sets:
                f.write("\n".join(s) + "\n")
    start = ephem.Date("2018/1/21 00:00:00")
    end = ephem.Date(start + DAYS)
    t0 = time.perf_counter()
    c0 = time.process_time()
    passes = 0
    for name, l1, l2 in sets:
        sat = ephem.readtle(name, l1, l2)
        obs = ephem.Observer()
        obs.lat, obs.lon, obs.elevation = "52", "5", 0
        obs.pressure = 0
        obs.horizon = "0"
        obs.date = start
        while obs.date < end:
            try:
                rise, _, _, _, set_time, _ = obs.next_pass(sat)
            except (ValueError, RuntimeError):
                break
            if rise is None or set_time is None or set_time > end:
                break
            passes += 1
            obs.date = ephem.Date(set_time + ephem.second)
    elapsed = time.perf_counter() - t0
    cpu = time.process_time() - c0
    print(f"python3-ephem: {passes} passes of {len(sets)} satellites over {DAYS} days in {elapsed:.2f} s ({cpu:.2f} s CPU)")


if __name__ == "__main__":
    main()
