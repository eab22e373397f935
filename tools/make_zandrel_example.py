#!/usr/bin/env python3
"""Writes examples/zandrel/mnwo4.sat: the satellite positions of MnWO4's
incommensurate magnetic phase (P2/c, a 4.830, b 5.762, c 4.994 A, beta 91.08,
k = (-0.214, 1/2, 0.457); Lautenschlaeger et al., Phys. Rev. B 48, 6087 (1993))
computed for neutrons of 2.4 A, as a measured list would give them."""
import math

cell = (4.830, 5.762, 4.994, 90.0, 91.08, 90.0)
k = (-0.214, 0.5, 0.457)
lam = 2.4


def dstar(x, y, z):
    a, b, c, al, be, ga = cell
    ca, cb, cg = (math.cos(math.radians(t)) for t in (al, be, ga))
    sa, sb, sg = (math.sin(math.radians(t)) for t in (al, be, ga))
    f = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg
    q = (sa * sa / (a * a * f) * x * x + sb * sb / (b * b * f) * y * y + sg * sg / (c * c * f) * z * z
         + 2 * (ca * cb - cg) / (a * b * f) * x * y + 2 * (ca * cg - cb) / (a * c * f) * x * z
         + 2 * (cb * cg - ca) / (b * c * f) * y * z)
    return math.sqrt(q)


parents, sats = [], []
for h in range(-4, 5):
    for kk in range(-4, 5):
        for l in range(-4, 5):
            parents.append(dstar(h, kk, l))
            for s in (1, -1):
                sats.append(dstar(h + s * k[0], kk + s * k[1], l + s * k[2]))
chosen = []
for s in sorted(sats):
    if s * lam / 2 >= 0.95:
        break
    if any(abs(p - s) < 0.01 for p in parents) or any(abs(c - s) < 0.004 for c in chosen):
        continue
    chosen.append(s)
    if len(chosen) == 12:
        break
lines = ["! MnWO4, incommensurate magnetic phase (AF1): satellites of k = (-0.214, 1/2, 0.457)",
         "TITLE MnWO4 magnetic satellites, neutrons 2.4 A",
         "SPGR P 2/c",
         "CELL %.3f %.3f %.3f %.2f %.2f %.2f" % cell,
         "CWTOL %.4f 0.15" % lam,
         "NSOL 10",
         "SHORT-OUTPUT",
         "2THETA_LIST %d" % len(chosen)]
for s in chosen:
    lines.append("%9.3f" % math.degrees(2 * math.asin(lam * s / 2)))
open("examples/zandrel/mnwo4.sat", "w").write("\r\n".join(lines) + "\r\n")
print(len(chosen), "satellites")
