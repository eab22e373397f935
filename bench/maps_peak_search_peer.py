#!/usr/bin/python3
"""Times cctbx maptbx peak_search on a map written by maps_bench.

usage: maps_peak_search_peer.py <map> nx ny nz <max peaks> <group symbol>
The map is raw float32, first index fastest. Prints the seconds of the search
(grid tags with the group's symmetry, then the peak list), the peak count and
the seconds of the peak list alone.
"""
import sys
import time

import numpy as np
from cctbx import maptbx, sgtbx
from cctbx.array_family import flex


def main():
    path, nx, ny, nz, npeaks, symbol = sys.argv[1], *map(int, sys.argv[2:6]), sys.argv[6]
    a = np.fromfile(path, dtype=np.float32).reshape((nx, ny, nz), order='F').astype(np.float64)
    m = flex.double(np.ascontiguousarray(a).ravel())
    m.reshape(flex.grid(nx, ny, nz))
    sgi = sgtbx.space_group_info(symbol)
    best = best_list = None
    for _ in range(3):
        t0 = time.perf_counter()
        tags = maptbx.grid_tags((nx, ny, nz))
        tags.build(sgi.type(), maptbx.use_space_group_symmetry)
        t1 = time.perf_counter()
        peaks = maptbx.peak_list(data=m, tags=tags.tag_array(), peak_search_level=3, max_peaks=npeaks,
                                 interpolate=True)
        n = peaks.size()
        t2 = time.perf_counter()
        best = t2 - t0 if best is None else min(best, t2 - t0)
        best_list = t2 - t1 if best_list is None else min(best_list, t2 - t1)
    print('%.6f %d %.6f' % (best, n, best_list))


if __name__ == '__main__':
    main()
