#!/usr/bin/env python3
"""Writes examples/trelisk/rigid_bodies.zkf: a sulfate ion (MOLE, fractional
coordinates, S-O 1.47 A in a regular tetrahedron) and a benzene molecule
(MOLEX, Z-matrix: C-C 1.39 A, C-H 1.08 A, every angle 120) in a monoclinic
cell, each with the XYZ_Frame line that places it: the sulfate on its own S,
O1 and O2, the benzene on its centre and two axes of the cell."""
import math
from pathlib import Path

cell = (7.512, 9.106, 6.873, 90.0, 102.35, 90.0)


def orth(a, b, c, al, be, ga):
    """Crystal to Cartesian, x along a, y in the ab plane (rows)."""
    ca, cb, cg = (math.cos(math.radians(t)) for t in (al, be, ga))
    sg = math.sin(math.radians(ga))
    v = math.sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg)
    return [[a, b * cg, c * cb], [0, b * sg, c * (ca - cb * cg) / sg], [0, 0, c * v / sg]]


def solve_upper(m, x):
    """m upper triangular: m f = x."""
    f = [0.0, 0.0, 0.0]
    for i in (2, 1, 0):
        f[i] = (x[i] - sum(m[i][j] * f[j] for j in range(i + 1, 3))) / m[i][i]
    return f


m = orth(*cell)
s = [0.2150, 0.1120, 0.3080]
sc = [sum(m[i][j] * s[j] for j in range(3)) for i in range(3)]
d = 1.47 / math.sqrt(3)
dirs = [(1, 1, 1), (1, -1, -1), (-1, 1, -1), (-1, -1, 1)]
oxygens = []
for t in dirs:
    oc = [sc[i] + d * t[i] for i in range(3)]
    oxygens.append(solve_upper(m, oc))

lines = [
    "Title  Sulfate and benzene as rigid bodies",
    "!     a        b        c      alpha   beta   gamma",
    "CELL   %.3f  %.3f  %.3f  %.2f  %.2f  %.2f" % cell,
    "Spgr   P 21/c",
    "!",
    "! MOLE  number-of-atoms  name  kind (F fractional, C Cartesian, S spherical, Z Z-matrix)",
    "! then per atom: label symbol three-coordinates N1 N2 N3 Biso Occ",
    "MOLE 5 Sulfate F",
    "S1   S   %9.5f %9.5f %9.5f  0 0 0  0.80 1.0" % tuple(s),
]
for k, o in enumerate(oxygens):
    lines.append("O%d   O   %9.5f %9.5f %9.5f  0 0 0  1.50 1.0" % ((k + 1,) + tuple(o)))
lines += [
    "! the frame: P1 on the z axis, P2 in the xz plane, P3 the origin (fractional)",
    "XYZ_Frame  %.5f %.5f %.5f  %.5f %.5f %.5f  %.5f %.5f %.5f" % (tuple(oxygens[0]) + tuple(oxygens[1]) + tuple(s)),
    "!",
    "! MOLEX adds the centre, three angles, their kind (E or P) and the tensors given,",
    "! then the refinement codes of the centre and the angles",
    "MOLEX 12 Benzene Z",
    "  0.25000  0.30000  0.40000   0.0  0.0  0.0   P  NONE",
    "  0 0 0 0 0 0",
    "C1   C     0.000    0.000    0.000   0 0 0   2.0 1.0",
    "C2   C     1.390    0.000    0.000   1 0 0   2.0 1.0",
    "C3   C     1.390  120.000    0.000   2 1 0   2.0 1.0",
    "C4   C     1.390  120.000    0.000   3 2 1   2.0 1.0",
    "C5   C     1.390  120.000    0.000   4 3 2   2.0 1.0",
    "C6   C     1.390  120.000    0.000   5 4 3   2.0 1.0",
    "H1   H     1.080  120.000  180.000   1 2 3   3.0 1.0",
    "H2   H     1.080  120.000  180.000   2 3 4   3.0 1.0",
    "H3   H     1.080  120.000  180.000   3 4 5   3.0 1.0",
    "H4   H     1.080  120.000  180.000   4 5 6   3.0 1.0",
    "H5   H     1.080  120.000  180.000   5 6 1   3.0 1.0",
    "H6   H     1.080  120.000  180.000   6 1 2   3.0 1.0",
    "XYZ_Frame  0.25 0.30 0.50   0.35 0.30 0.40   0.25 0.30 0.40",
]
out = Path(__file__).resolve().parent.parent / "examples" / "trelisk" / "rigid_bodies.zkf"
out.parent.mkdir(parents=True, exist_ok=True)
out.write_text("\n".join(lines) + "\n")
