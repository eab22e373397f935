#!/usr/bin/python3
"""Times skimage.measure.marching_cubes on a grid written by maps_bench.

usage: iso_mesh_peer.py <grid> nx ny nz level
The grid is raw float32, first index fastest. Prints the best of three
seconds and the number of triangles.
"""
import sys
import time

import numpy as np
from skimage import measure


def main():
    path, nx, ny, nz, level = sys.argv[1], *map(int, sys.argv[2:5]), float(sys.argv[5])
    a = np.fromfile(path, dtype=np.float32).reshape((nx, ny, nz), order="F")
    best, n = None, 0
    for _ in range(3):
        t0 = time.perf_counter()
        verts, faces, _, _ = measure.marching_cubes(a, level=level)
        t = time.perf_counter() - t0
        n = len(faces)
        best = t if best is None else min(best, t)
    print("%.6f %d" % (best, n))


if __name__ == "__main__":
    main()
