"""The number texts gfortran wrote for the plotter's helpers (macros.txt of the
REAL*4 oracle) against numpy.float32: the decimals a value needs (at most 8)
and the text with them, computed here in single precision.

    python3 macros_numpy_check.py DIR/macros.txt
"""
import struct
import sys

import numpy as np

f32 = np.float32
problems = 0
count = 0
for line in open(sys.argv[1]):
    if line.startswith("colour") or line.startswith("font"):
        continue
    bits, decimals, desc, text = line.split(maxsplit=3)
    text = text.strip()
    v = np.frombuffer(struct.pack("<I", int(bits, 16)), dtype=np.float32)[0]
    a = np.abs(v)
    frac = f32(a - np.trunc(a))
    k = int(np.rint(f32(frac * f32(1e8))))
    if k == 0:
        d = 0
    elif k >= 10 ** 8:
        d = 8
    else:
        s = f"{k:8d}"
        d = 8 - (len(s) - len(s.rstrip("0")))
    mine = str(int(np.trunc(v))) if d == 0 else f"{float(v):.{d}f}"
    if d != int(decimals) or mine != text:
        print(f"{bits}: numpy {d} {mine!r}, gfortran {decimals} {text!r}")
        problems += 1
    count += 1
if count != 24:
    sys.exit(f"{count} values instead of 24")
if problems:
    sys.exit(f"{problems} values differ")
print(f"{count} values: numpy.float32 and gfortran agree")
