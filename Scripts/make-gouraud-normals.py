#!/usr/bin/env python3
"""Writes GouraudNormals.cpp, the table of 256 vertex normals of 8-bit
model vertices.

The normals are the points of an octahedron whose faces are split in four three times, each new
edge midpoint pushed onto the unit sphere (258 points), less two of them, so that an index fits
in a byte. Model files store indices into this table, so its order never changes: eleven entries
sit at fixed places, the others fill the free places sorted by x, then z, then y, each falling.

  python3 Scripts/make-gouraud-normals.py > GouraudNormals.cpp    (the engine's build runs it)
"""

import math

LEFT_OUT = [(0.890320, 0.404615, 0.208847), (0.0, 0.980785, -0.195090)]
PINNED = {
    0: (1.0, 0.0, 0.0),
    1: (0.980785, 0.0, 0.195090),
    2: (0.980785, 0.195090, 0.0),
    3: (0.923880, 0.0, 0.382683),
    4: (0.959683, 0.198757, 0.198757),
    21: (0.0, 0.0, 1.0),
    43: (0.0, 1.0, 0.0),
    79: (-1.0, 0.0, 0.0),
    115: (0.0, -1.0, 0.0),
    178: (0.0, 0.0, -1.0),
    255: (0.198757, -0.198757, -0.959683),
}


def normalized(v):
    length = math.sqrt(sum(c * c for c in v))
    return tuple(c / length for c in v)


def key(v):
    return tuple(round(c, 5) + 0.0 for c in v)


def sphere_points():
    axes = [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)]
    faces = [(axes[a], axes[b], axes[c]) for a in (0, 1) for b in (2, 3) for c in (4, 5)]
    for _ in range(3):
        split = []
        for a, b, c in faces:
            ab = normalized(tuple((p + q) / 2 for p, q in zip(a, b)))
            bc = normalized(tuple((p + q) / 2 for p, q in zip(b, c)))
            ca = normalized(tuple((p + q) / 2 for p, q in zip(c, a)))
            split += [(a, ab, ca), (ab, b, bc), (ca, bc, c), (ab, bc, ca)]
        faces = split
    points = {}
    for face in faces:
        for p in face:
            points.setdefault(key(p), tuple(float(c) for c in p))
    return points


def near(p, q):
    return max(abs(a - b) for a, b in zip(p, q)) < 1e-5


def main():
    points = list(sphere_points().values())
    assert len(points) == 258
    for q in LEFT_OUT:
        matches = [p for p in points if near(p, q)]
        assert len(matches) == 1, q
        points.remove(matches[0])
    table = [None] * 256
    for index, q in PINNED.items():
        matches = [p for p in points if near(p, q)]
        assert len(matches) == 1, q
        table[index] = matches[0]
        points.remove(matches[0])
    points.sort(key=lambda p: (-round(p[0], 5), -round(p[2], 5), -round(p[1], 5)))
    free = iter(points)
    table = [p if p is not None else next(free) for p in table]
    print("// The table of vertex normals of 8-bit model vertices; made by Scripts/make-gouraud-normals.py,")
    print("// whose comment tells how. Model files store indices into it: never edit an entry.")
    print()
    print("#include <Engine/Models/ModelData.h>")
    print()
    print("const FLOAT3D avGouraudNormals[MAX_GOURAUDNORMALS] = {")
    for i, p in enumerate(table):
        print("  FLOAT3D(%.9ff, %.9ff, %.9ff), // %d" % (p[0] + 0.0, p[1] + 0.0, p[2] + 0.0, i))
    print("};")


main()
