#!/usr/bin/python3
"""Peer of spagorn_bench: a cctbx loop of is_sys_absent over the 148
monoclinic rows (their Hall symbols one a line in a file)
and every reflection of a Shelx file; prints the best of three in seconds and
the number of absent (row, reflection) pairs."""
import sys
import time

from cctbx import sgtbx
from iotbx import reflection_file_reader

halls = [l.rstrip("\n") for l in open(sys.argv[1]) if l.strip()]
ma = reflection_file_reader.any_reflection_file(sys.argv[2] + "=hklf4").as_miller_arrays()[0]
indices = list(ma.indices())
best, absent = 1e30, 0
for _ in range(3):
    t0 = time.perf_counter()
    absent = 0
    for hall in halls:
        g = sgtbx.space_group_info("Hall: " + hall).group()
        for h in indices:
            if g.is_sys_absent(h):
                absent += 1
    best = min(best, time.perf_counter() - t0)
print("%.6f %d" % (best, absent))
