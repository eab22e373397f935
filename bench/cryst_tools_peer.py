"""Peer of cryst_tools_bench: cctbx's miller.build_set of the same cell and group
(P -1, a = b = c = 32 A, 2theta 0 to 120 degrees at 1.5406 A) with its d-spacings
sorted; prints the count and the best of three times in seconds."""
import math
import time

from cctbx import crystal, miller

sym = crystal.symmetry(unit_cell=(32, 32, 32, 90, 90, 90), space_group_symbol="P -1")
d_min = 1.5406 / (2 * math.sin(math.radians(60)))
best, count = 1e9, 0
for _ in range(3):
    t = time.perf_counter()
    ms = miller.build_set(sym, anomalous_flag=False, d_min=d_min)
    d = sorted(ms.d_spacings().data())
    best = min(best, time.perf_counter() - t)
    count = len(d)
print(count, best)
