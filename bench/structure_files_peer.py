#!/usr/bin/python3
"""Peer of structure_files_bench: the seconds gemmi.cif.read takes on a CIF
(best of three), printed with the number of atom labels; with --structure,
the seconds of gemmi.cif.read + gemmi.make_small_structure_from_block (best
of three), printed with the number of sites and of anisotropic sites; with
--once as well, the seconds of the first read in the process and the peak
resident memory of the process in kB; with --sites as well, the seconds
include get_all_unit_cell_sites (each site's images in the cell, gemmi's
merging of those that coincide). The structure is that of the first data
block."""
import sys
import time

import gemmi

structure = "--structure" in sys.argv[1:-1]
sites = "--sites" in sys.argv[1:-1]
# --once: the first read of this process only, as a program that opens one
# file reads it.
rounds = 1 if "--once" in sys.argv[1:-1] else 3
path = sys.argv[-1]
best = 1e30
for _ in range(rounds):
    t0 = time.perf_counter()
    doc = gemmi.cif.read(path)
    if structure:
        st = gemmi.make_small_structure_from_block(doc[0])
        if sites:
            st.get_all_unit_cell_sites()
    best = min(best, time.perf_counter() - t0)



def peak_kb():
    """The peak resident memory of this process (VmHWM): getrusage would
    count the memory of the program that started it, which it keeps across
    the exec."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


if structure and rounds == 1:
    print("%.6f %d %d %d" % (best, len(st.sites), sum(1 for s in st.sites if s.aniso.nonzero()), peak_kb()))
elif structure:
    print("%.6f %d %d" % (best, len(st.sites), sum(1 for s in st.sites if s.aniso.nonzero())))
else:
    print("%.6f %d" % (best, len(doc.sole_block().find_values("_atom_site_label"))))
