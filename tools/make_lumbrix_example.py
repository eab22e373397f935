#!/usr/bin/python3
"""Writes examples/lumbrix/: a small random P 21/c structure (6 C, N, O in the
asymmetric unit, B 3 A^2, scale 2.5) as Lumbrix's control file P21C.CDR, its
single-crystal amplitudes P21C.HKL to 0.9 A (redundant equivalents, Friedel
mates and a few absences among them) and the true model P21C.XYZ.
Run with Debian's python3 (cctbx imports only there)."""
import os
import sys

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(top, "tools"))
import make_lumbrix_jobs as jobs  # noqa: E402

jobs.write_job(os.path.join(top, "examples", "lumbrix"), "p21c", *jobs.JOBS["p21c"])
