#!/usr/bin/env python3
"""Writes examples/irvanta/mnp.smb: the magnetic modes of Mn in MnP (Pnma,
Mn on 4c (x, 1/4, z) at (0.0049, 1/4, 0.1965); Huber and Ridgley, Phys. Rev.
135, A1033 (1964)) for the propagation vector k = 0, axial vectors."""
import os

here = os.path.dirname(os.path.abspath(__file__))
path = os.path.join(here, "..", "examples", "irvanta", "mnp.smb")
lines = [
    "TITLE MnP, Pnma, magnetic Mn on 4c, k = 0",
    "SPGR  P n m a",
    "KVEC   0.0000  0.0000  0.0000 GM",
    "BASIR AXIAL",
    "ATOM Mn   Mn    0.00490  0.25000  0.19650",
]
with open(path, "w") as f:
    f.write("\n".join(lines) + "\n")
print("wrote", os.path.normpath(path))
