#!/usr/bin/python3
"""Writes examples/lumbrix/: a small random P 21/c structure (6 C, N, O in the
asymmetric unit, B 3 A^2, scale 2.5) as Lumbrix's control file P21C.CDR, its
single-crystal amplitudes P21C.HKL to 0.9 A (redundant equivalents, Friedel
mates and a few absences among them) and the true model P21C.XYZ; and a
random I 41/a structure (5 C and O) as a powder job: I41APOW.CDR (IPOW=1),
its powder lines I41APOW.POW to 1.0 A (overlap groups within 0.03 degrees of
2-theta at 1.54 A, half of them systematic hkl/khl pairs) and I41APOW.XYZ.
Run with Debian's python3 (cctbx imports only there)."""
import os
import sys

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(top, "tools"))
import make_lumbrix_jobs as jobs  # noqa: E402

folder = os.path.join(top, "examples", "lumbrix")
jobs.write_job(folder, "p21c", *jobs.JOBS["p21c"])
jobs.write_job(folder, "i41apow", *jobs.JOBS["i41a"], namelist="&CONTROL IPOW=1 /")
# Each job keeps the data it is run on.
for name in ("P21C.POW", "I41APOW.HKL"):
    os.remove(os.path.join(folder, name))
