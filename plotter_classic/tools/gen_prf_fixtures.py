#!/usr/bin/python3
"""Writes .prf fixtures of the refinement program's record layouts (layouts 3,
-3 and 1, a single-crystal file) with random values into the given folder, for
the profile readers' oracle: gfortran reads them back with the record formats
(prf_oracle.f90) and the plotter's readers must read the same values."""
import os
import random
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
rnd = random.Random(20261228)


def header_line(n):
    h = " 2Theta\tYobs\tYcalc\tYobs-Ycal\tBackg\tPosr\t(hkl)"
    return h.ljust(n - 1) + "K\n"


def layout3(path, minus):
    npts, nref = 40, (30 if minus else 25)
    lines = ["random profile, layout %d\n" % (-3 if minus else 3)]
    lines.append("%3d%7d%12.5f%12.5f%12.5f%12.5f%12.5f\n" % (2, npts, 1.5406, 1.5444, 0, 0, 0))
    n1 = nref // 2
    lines.append("%d %d 1 0 1\n" % (n1, nref - n1))
    lines.append(" k = (1/2 0 0)\n")
    lines.append("%14.5f%14.5f\n" % (12.0, 12.5))
    lines.append(header_line(52 if minus else 46))
    x = 10.0
    pts = []
    for i in range(npts):
        x += rnd.uniform(0.01, 0.2)
        yo, yc = rnd.uniform(-50, 99999), rnd.uniform(0, 99999)
        pts.append((x, yo, yc))
    refs = []
    for j in range(nref):
        refs.append((rnd.uniform(10, 20), 5.0 if j < n1 else 2.5, rnd.randint(-99, 99), rnd.randint(-99, 99),
                     rnd.randint(-99, 99), rnd.randint(0, 1) if j < n1 else 0, rnd.choice([1, 2])))
    for i, (x, yo, yc) in enumerate(pts):
        rec = "%12.4f\t%8.0f\t%8.0f\t%8.0f\t%8.0f" % (x, yo, yc, yo - yc, 10)
        if minus and i < nref:
            r = refs[i]
            rec += "\t%12.4f\t%8.1f\t(%3d%3d%3d)\t%3d" % (r[0], r[1], r[2], r[3], r[4], r[5])
        lines.append(rec + "\n")
    if not minus:
        for r in refs:
            lines.append("%12.4f%37s%8.1f\t(%3d%3d%3d)\t%3d%3d\n" % (r[0], "", r[1], r[2], r[3], r[4], r[5], r[6]))
    open(path, "w").write("".join(lines))


def code(phase, wave, h, k, l):
    body = (h + 128) * 65536 + (k + 128) * 256 + (l + 128)
    return (8 * phase + wave) * 16777216 + body if phase <= 8 else -((8 * (phase - 8) + wave) * 16777216 + body)


def layout1(path):
    npts, nref = 37, 23
    lines = ["random profile, layout 1\n", "3111 written by the generator\n"]
    lines.append("%8.3f%8.3f%8.6f%8d%8d\n" % (10 + 0.05 * (npts - 1), 10.0, 0.05, 0, 0))
    lines.append("%3d%7d%10.5f%10.5f%10.5f%10.5f%10.5f\n" % (1, npts, 1.5406, 1.5444, 0, 0, 0))
    lines.append("%5d%5d\n" % (nref, 0))
    for block in range(2):
        ys = ["%7.0f " % rnd.uniform(0, 999999) for _ in range(npts)]
        for k in range(0, npts, 8):
            lines.append("".join(ys[k:k + 8]) + "\n")
    codes = ["%10d" % code(1, rnd.choice([1, 2]), rnd.randint(-128, 127), rnd.randint(-128, 127), rnd.randint(-128, 127))
             for _ in range(nref)]
    for k in range(0, nref, 8):
        lines.append("".join(codes[k:k + 8]) + "\n")
    pos = ["%8.3f" % rnd.uniform(10, 12) for _ in range(nref)]
    for k in range(0, nref, 10):
        lines.append("".join(pos[k:k + 10]) + "\n")
    lines.append("%8d\n" % 1)
    lines.append("%8.2f%8.2f\n" % (10.5, 10.7))
    open(path, "w").write("".join(lines))


def crystal(path):
    lines = ["random single crystal\n", " Sinthet/lamb   F2obs   F2calc\n"]
    for _ in range(30):
        lines.append("%12.5f%12.2f%12.2f%12.2f%12.2f%4d%4d%4d  text %d\n" % (
            rnd.uniform(0, 1), rnd.uniform(0, 99999), rnd.uniform(0, 99999), 1, 1, rnd.randint(-99, 99),
            rnd.randint(-99, 99), rnd.randint(-99, 99), rnd.randint(0, 9)))
    open(path, "w").write("".join(lines))


layout3(out + "/layout3.prf", False)
layout3(out + "/layout_minus3.prf", True)
layout1(out + "/layout1.prf")
crystal(out + "/crystal.prf")
