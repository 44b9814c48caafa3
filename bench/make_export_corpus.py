#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a program folder whose camera folder holds a corpus of camera ASCII files.

The files are named so that every one classifies by the settings file written beside them,
and their lines mix what real collections hold: five- and three-field records, comments,
blank lines, names that carry a type word, and a few unusable or zero-coordinate lines.
The corpus is the same for the same arguments.
"""
import argparse
import os
import random

SETTINGS = """; Benchmark settings
[Type1]
Fixed_*.asc
[Type2]
RedSpeed_*.asc
[Type3]
RedLight_*.asc
[Type4]
Section_*.asc
[Type5]
Mobile_*.asc
[Fixed]
fixed camera
fixed speed
radar fixe
flitspaal
[RedSpeed]
redspeed
red speed
red light speed
[RedLight]
redlight
red light
roodlicht
rotlicht
feu rouge
[Section]
section camera
section control
average speed
trajectcontrole
abschnittskontrolle
[Mobile]
mobile
mobiel
[Units]
mph
kmh
[Settings]
SourceStructure=2
"""

PREFIXES = ["Fixed", "RedSpeed", "RedLight", "Section", "Mobile"]
UNITS = ["", "", "kmh", "mph"]
STREETS = ["Hauptstrasse", "Main Street", "Rue de la Paix", "Kerkstraat", "A7 km 123",
           "Ringweg Noord", "Avenue Foch", "B27 Ortsausgang", "High Street", "N118 Velizy"]
TYPE_WORDS = ["", "", "", "", "Fixed Camera ", "Red Light ", "Mobile ", "Average Speed ",
              "RedSpeed ", ""]


def camera_line(rng):
    roll = rng.random()
    x = f"{rng.uniform(-10.0, 30.0):.5f}"
    y = f"{rng.uniform(35.0, 60.0):.5f}"
    name = f"{rng.choice(TYPE_WORDS)}{rng.choice(STREETS)} {rng.randrange(1, 999)}"
    if roll < 0.80:
        return f"{x}, {y}, \"{name}\", {rng.randrange(0, 3)}, {rng.randrange(0, 360)}"
    if roll < 0.93:
        return f"{x}, {y}, \"{name}\""
    if roll < 0.95:
        return f"; {name}"
    if roll < 0.96:
        return ""
    if roll < 0.97:
        return f"0.00000, 0.00000, \"{name}\""
    if roll < 0.98:
        return f"{x}, {y}, \"{name}\","
    if roll < 0.99:
        return f"{int(float(x))}, {int(float(y))}, \"{name}\""
    return f"{x} {y} \"{name}\""


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("folder", help="program folder to create")
    parser.add_argument("--lines", type=int, default=1_000_000)
    parser.add_argument("--files", type=int, default=200)
    parser.add_argument("--seed", type=int, default=2006)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    asc = os.path.join(args.folder, "asc")
    os.makedirs(asc, exist_ok=True)
    os.makedirs(os.path.join(args.folder, "txt"), exist_ok=True)
    with open(os.path.join(args.folder, "Settings.ini"), "w", newline="\r\n") as f:
        f.write(SETTINGS)
    header = "; Generic Ascii file created by Radarquill. (Extended with DirType and Direction).\r\n\r\n"
    per_file, extra = divmod(args.lines, args.files)
    for i in range(args.files):
        prefix = PREFIXES[i % len(PREFIXES)]
        speed = rng.choice([30, 50, 60, 70, 80, 100, 120, 130])
        name = f"{prefix}_Cameras_{i:03d}_{speed}{rng.choice(UNITS)}.asc"
        count = per_file + (1 if i < extra else 0) - 2
        lines = [camera_line(rng) for _ in range(max(count, 0))]
        with open(os.path.join(asc, name), "wb") as f:
            f.write(header.encode("latin-1"))
            f.write(("\r\n".join(lines) + "\r\n").encode("latin-1"))


if __name__ == "__main__":
    main()
