#!/usr/bin/env python3
"""Writes the X,Y,sigma pattern of Vexmira's demo: a powder pattern of a cubic
cell (a = 5.431 A, Cu K-alpha1) with pseudo-Voigt peaks on a falling
background and counting noise from a fixed seed, 2theta 10 to 100 degrees in
steps of 0.02.

    python3 tools/gen_vexmira_demo_pattern.py examples/vexmira/si_demo.xys
"""
import math
import sys

if len(sys.argv) != 2:
    sys.exit(__doc__)
a, lam = 5.431, 1.5406
peaks = []
for h in range(0, 8):
    for k in range(0, h + 1):
        for l in range(0, k + 1):
            # Diamond-lattice reflections: all odd, or all even with h+k+l = 4n.
            odd = h % 2 == 1 and k % 2 == 1 and l % 2 == 1
            even = h % 2 == 0 and k % 2 == 0 and l % 2 == 0 and (h + k + l) % 4 == 0
            if (h, k, l) == (0, 0, 0) or not (odd or even):
                continue
            s = lam * math.sqrt(h * h + k * k + l * l) / (2 * a)
            if s >= 1:
                continue
            tt = 2 * math.degrees(math.asin(s))
            if tt > 100:
                continue
            mult = len({p for p in __import__("itertools").permutations((h, k, l))}) * 2 ** sum(1 for v in (h, k, l) if v)
            peaks.append((tt, mult * 1500.0 / (1 + 0.02 * tt) * math.exp(-0.0004 * tt * tt)))
seed = 12345


def uniform():
    global seed
    seed = (1103515245 * seed + 12345) % 2 ** 31
    return seed / 2 ** 31


lines = ["! Vexmira demo: a diamond-lattice powder pattern (2theta, counts, sigma)"]
for i in range(4501):
    x = 10 + 0.02 * i
    y = 400 * math.exp(-x / 40) + 60
    for tt, height in peaks:
        w = 0.05 + 0.0006 * tt
        t = (x - tt) / w
        y += height * (0.5 * math.exp(-math.log(2) * t * t) + 0.5 / (1 + t * t))
    # Counting noise: a Gaussian of sigma sqrt(y) from two uniforms.
    g = math.sqrt(-2 * math.log(1 - uniform())) * math.cos(2 * math.pi * uniform())
    y = max(0.0, y + g * math.sqrt(y))
    lines.append(f"{x:9.3f} {y:11.1f} {math.sqrt(max(y, 1.0)):8.2f}")
with open(sys.argv[1], "w", encoding="ascii", newline="\n") as f:
    f.write("\n".join(lines) + "\n")
