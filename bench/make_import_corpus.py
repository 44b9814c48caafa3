#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes an OV2 file and a speed-camera text file of N points each, for the import benchmark.

usage: make_import_corpus.py OV2_PATH TXT_PATH N
"""
import random
import struct
import sys


def main():
    ov2_path, txt_path, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    rng = random.Random(20261218)
    speeds = ["30", "50", "80", "100", "130", "050"]
    with open(ov2_path, "wb") as ov2, open(txt_path, "wb") as txt:
        # A skipper record as other tools write them (type 1: 20 bytes of bounding box).
        ov2.write(bytes([1]) + struct.pack("<iiiii", 21, 1800000, 9000000, -1800000, -9000000))
        txt.write(b"X,Y,TYPE,SPEED,DirType,Direction\r\n")
        ov2_chunk, txt_chunk = [], []
        for i in range(count):
            x = rng.randint(-18000000, 18000000)
            y = rng.randint(-9000000, 9000000) or 1
            name = b"Camera %07d, A%02d\0" % (i, i % 100)
            kind = 3 if i % 10 == 0 else 2
            ov2_chunk.append(struct.pack("<Biii", kind, 13 + len(name), x, y) + name)
            cam_type = 1 + i % 5
            dir_type = i % 3
            line = "%d.%05d,%d.%05d,%d,%s,%d,%d\r\n" % (
                x // 100000, abs(x) % 100000, y // 100000, abs(y) % 100000,
                cam_type, speeds[i % len(speeds)], dir_type, (i * 7) % 360 if dir_type else 0)
            txt_chunk.append(line.encode())
            if len(ov2_chunk) == 65536:
                ov2.write(b"".join(ov2_chunk))
                txt.write(b"".join(txt_chunk))
                ov2_chunk, txt_chunk = [], []
        ov2.write(b"".join(ov2_chunk))
        txt.write(b"".join(txt_chunk))


if __name__ == "__main__":
    main()
