#!/usr/bin/python3
"""The same work in python3-skyfield, as the orbit benchmark's baseline:
positions of the example set every ten seconds of a day (one array call,
as skyfield is meant to be used), their azimuth and elevation from
Berlin, and ten days of passes by find_events. Prints milliseconds."""
import sys
import time

from skyfield.api import EarthSatellite, load, wgs84

lines = open(sys.argv[1]).read().split("\n")
ts = load.timescale(builtin=True)
sat = EarthSatellite(lines[1], lines[2], lines[0], ts)
place = wgs84.latlon(52.52, 13.41, elevation_m=34)
t0 = sat.epoch.tt

times = ts.tt_jd(t0 + (sat.epoch.tt - t0) + [i * 10 / 86400 for i in range(8640)])
start = time.perf_counter()
alt, az, distance = (sat - place).at(times).altaz()
views = time.perf_counter() - start

start = time.perf_counter()
found, events = sat.find_events(place, ts.tt_jd(t0), ts.tt_jd(t0 + 10), altitude_degrees=0)
passes = time.perf_counter() - start
print("%.3f %d %.3f %d" % (views * 1000, len(times), passes * 1000, sum(1 for e in events if e == 0)))
