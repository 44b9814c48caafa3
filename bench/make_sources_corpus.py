#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the inputs of the sources benchmark: an OSM file in OPL (to be made a PBF with
osmium) of NODES nodes of which every hundredth is a speed camera, on ways of ten nodes each,
and a GPX file of WAYPOINTS waypoints.

usage: make_sources_corpus.py OPL NODES GPX WAYPOINTS"""
import random
import sys


def write_opl(path, nodes):
    rng = random.Random(22)
    with open(path, "w", encoding="ascii") as out:
        for i in range(1, nodes + 1):
            lon = rng.uniform(5.9, 15.0)
            lat = rng.uniform(47.3, 55.0)
            tags = ""
            if i % 100 == 0:
                tags = "highway=speed_camera,maxspeed=%d" % rng.choice((30, 50, 70, 100))
                if i % 300 == 0:
                    tags += ",direction=forward"
                elif i % 200 == 0:
                    tags += ",direction=%d" % rng.randrange(360)
            out.write("n%d v1 x%.7f y%.7f T%s\n" % (i, lon, lat, tags))
        for w in range(1, nodes // 10 + 1):
            first = (w - 1) * 10 + 1
            refs = ",".join("n%d" % k for k in range(first, first + 10))
            out.write("w%d v1 Thighway=residential N%s\n" % (w, refs))
        for r in range(1, nodes // 10000 + 1):
            device = r * 100
            out.write("r%d v1 Ttype=enforcement,enforcement=maxspeed,maxspeed=60 Mn%d@device,n%d@from\n"
                      % (r, device, device - 1))


def write_gpx(path, waypoints):
    rng = random.Random(23)
    with open(path, "w", encoding="utf-8") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                  '<gpx version="1.1" creator="bench" xmlns="http://www.topografix.com/GPX/1/1">\n')
        for i in range(waypoints):
            out.write('<wpt lat="%.6f" lon="%.6f"><name>Camera %d %d</name></wpt>\n'
                      % (rng.uniform(47.3, 55.0), rng.uniform(5.9, 15.0), i,
                         rng.choice((30, 50, 70, 100))))
        out.write("</gpx>\n")


if __name__ == "__main__":
    write_opl(sys.argv[1], int(sys.argv[2]))
    write_gpx(sys.argv[3], int(sys.argv[4]))
