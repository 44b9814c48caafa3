#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a program folder with cameras over Europe, a share of them planted twice.

Each planted duplicate is an earlier camera again, of the same type, a little off (half of
them 0.3 to 2 m, half 2 to 25 m), with the same direction within 15 degrees or with none,
in another file of the same type. The planted pairs go to pairs.tsv (file, line of the
original, file, line of the copy, metres), and every camera also to cameras.csv in GPSBabel's
unicsv form, named FILE:LINE, for the yardstick. The corpus is the same for the same arguments.
"""
import argparse
import math
import os
import random

SETTINGS = """[Type1]
Fixed_*.asc
[Type5]
Mobile_*.asc
[Settings]
SourceStructure=2
"""

WGS84_A = 6378137.0
WGS84_F = 1 / 298.257223563


def offset(lon, lat, bearing, metres):
    """A place `metres` from lon/lat towards `bearing`, close enough for a few metres."""
    e2 = WGS84_F * (2 - WGS84_F)
    phi = math.radians(lat)
    w = math.sqrt(1 - e2 * math.sin(phi) ** 2)
    meridian = WGS84_A * (1 - e2) / w ** 3
    normal = WGS84_A / w
    b = math.radians(bearing)
    dlat = metres * math.cos(b) / meridian
    dlon = metres * math.sin(b) / (normal * math.cos(phi))
    return lon + math.degrees(dlon), lat + math.degrees(dlat)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--cameras", type=int, default=1000000)
    parser.add_argument("--files", type=int, default=100)
    parser.add_argument("--share", type=float, default=0.05)
    args = parser.parse_args()
    rng = random.Random(24)
    asc = os.path.join(args.folder, "asc")
    os.makedirs(asc, exist_ok=True)
    os.makedirs(os.path.join(args.folder, "txt"), exist_ok=True)
    with open(os.path.join(args.folder, "Settings.ini"), "w", newline="") as f:
        f.write(SETTINGS.replace("\n", "\r\n"))

    # Half the files of each type name a speed, half none; copies go into a file of the
    # other half, so that the kept camera is the one that tells more or the first in order.
    names = []
    for i in range(args.files):
        prefix = "Fixed" if i % 2 == 0 else "Mobile"
        speed = "000" if i % 4 >= 2 else str(30 + 10 * (i % 9)).zfill(3)
        names.append("%s_Source%03d_%s" % (prefix, i, speed))
    lines = {n: [] for n in names}
    planted = []
    originals = []
    copies = int(args.cameras * args.share)
    for n in range(args.cameras - copies):
        name = names[rng.randrange(args.files)]
        lon = rng.uniform(-10.0, 30.0)
        lat = rng.uniform(36.0, 70.0)
        direction = rng.randrange(360) if rng.random() < 0.5 else None
        lines[name].append((lon, lat, direction))
        originals.append((name, len(lines[name]), lon, lat, direction))
    for n in range(copies):
        name, line, lon, lat, direction = originals[rng.randrange(len(originals))]
        same_type = [m for m in names if m[:5] == name[:5] and m != name]
        target = same_type[rng.randrange(len(same_type))]
        metres = rng.uniform(0.3, 2.0) if n % 2 == 0 else rng.uniform(2.0, 25.0)
        clon, clat = offset(lon, lat, rng.uniform(0, 360), metres)
        if direction is not None and rng.random() < 0.7:
            cdir = (direction + rng.randint(-15, 15)) % 360
        else:
            cdir = None
        lines[target].append((clon, clat, cdir))
        planted.append((name, line, target, len(lines[target]), metres))

    with open(os.path.join(args.folder, "cameras.csv"), "w", newline="") as csv:
        csv.write("Latitude,Longitude,Name\n")
        for name in names:
            with open(os.path.join(asc, name + ".asc"), "w", newline="") as f:
                for i, (lon, lat, direction) in enumerate(lines[name], 1):
                    d = "0,0" if direction is None else "1,%d" % direction
                    f.write('%.6f,%.6f,"cam %d",%s\r\n' % (lon, lat, i, d))
                    csv.write("%.6f,%.6f,%s.asc:%d\n" % (lat, lon, name, i))
    with open(os.path.join(args.folder, "pairs.tsv"), "w") as f:
        for name, line, target, tline, metres in planted:
            f.write("%s.asc\t%d\t%s.asc\t%d\t%.2f\n" % (name, line, target, tline, metres))


if __name__ == "__main__":
    main()
