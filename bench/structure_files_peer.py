#!/usr/bin/python3
"""Peer of structure_files_bench: the seconds gemmi.cif.read takes on a CIF
(best of three), printed as one number."""
import sys
import time

import gemmi

best = 1e30
for _ in range(3):
    t0 = time.perf_counter()
    doc = gemmi.cif.read(sys.argv[1])
    best = min(best, time.perf_counter() - t0)
print("%.6f %d" % (best, len(doc.sole_block().find_values("_atom_site_label"))))
