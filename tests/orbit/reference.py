#!/usr/bin/python3
"""What python3-skyfield and python3-ephem see of a satellite from a place.

Usage: reference.py LINE1 LINE2 LAT LON ALT_M UNIX_SECONDS...
Prints one line per time:
  UNIX_SECONDS;sky_az;sky_el;sky_range_km;ephem_az;ephem_el;ephem_range_km;ephem_sunlit
"""
import datetime
import math
import sys

import ephem
from skyfield.api import EarthSatellite, load, wgs84

line1, line2 = sys.argv[1], sys.argv[2]
lat, lon, alt = (float(v) for v in sys.argv[3:6])
times = [float(v) for v in sys.argv[6:]]

ts = load.timescale(builtin=True)
sky_sat = EarthSatellite(line1, line2, "SAT", ts)
place = wgs84.latlon(lat, lon, elevation_m=alt)

eph_sat = ephem.readtle("SAT", line1, line2)
observer = ephem.Observer()
observer.lat = math.radians(lat)
observer.lon = math.radians(lon)
observer.elevation = alt
observer.pressure = 0  # no refraction: geometric elevations on both sides

for seconds in times:
    when = datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc)
    el, az, distance = (sky_sat - place).at(ts.from_datetime(when)).altaz()
    observer.date = ephem.Date(when.replace(tzinfo=None))
    eph_sat.compute(observer)
    print("%.3f;%.6f;%.6f;%.6f;%.6f;%.6f;%.6f;%d" % (
        seconds, az.degrees, el.degrees, distance.km,
        math.degrees(eph_sat.az), math.degrees(eph_sat.alt), eph_sat.range / 1000.0,
        0 if eph_sat.eclipsed else 1))
