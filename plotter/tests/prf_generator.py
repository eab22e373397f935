#!/usr/bin/python3
"""Writes profile files (.prf) in every layout the refinement program writes,
field by field in their fixed columns, and beside each the values written
(one line per value group) for the checks that read them back.

    prf_generator.py OUTDIR [--example]

Files: col_plus3, col_minus3, col_tof, col_ten_phases, block, block_codes
(phases 1..15 in the I10 codes), single,
igor. Each NAME.prf comes with NAME.expect; codes.txt holds reflection
codes of every phase 1..16 and h -127..127 packed with struct."""
import math
import os
import random
import struct
import sys


def f(w, d, v):
    return ("%" + str(w) + "." + str(d) + "f") % v


def i(w, v):
    return ("%" + str(w) + "d") % v


def code(phase, h, k, l, flag=1):
    p = phase if phase <= 8 else 8 - phase
    return struct.unpack(">i", struct.pack(">bBBB", 8 * p + flag, h + 128, k + 128, l + 128))[0]


def heading(n):
    s = " 2Theta    Yobs    Ycal    Yobs-Ycal    Backg  Posr  Code  hkl  K"
    # Only the length after trailing blanks counts: the last column is not blank.
    return s[:n - 1].ljust(n - 1) + "|"


def column(name, out, nphases=2, points=12, minus3=False, tof=None, ten=False):
    rnd = random.Random(name)
    x0 = 5000.0 if tof else 10.0
    step = 8.0 if tof else 0.05
    pts = []
    for n in range(points):
        yo = float(rnd.randint(10, 1600))
        yc = float(rnd.randint(10, 1600))
        pts.append((x0 + n * step, yo, yc))
    top = max(max(p[1], p[2]) for p in pts)
    s = int(0.0625 * top)
    nvk = [0] * nphases
    nvk[-1] = 1
    vectors = [(0.5, 0.0, 0.25)]
    regions = [(x0 - step, x0 + 0.5 * step), (x0 + (points - 2) * step, x0 + points * step)]
    refl = []
    for n in range(min(points - 1, 7)):
        ph = 1 + n % nphases
        refl.append((x0 + (n + 0.3) * step, ph, n % 3, -(n % 2), n - 3, 1 if ph == nphases else 0))
    refl.sort(key=lambda r: r[1])
    ic = [sum(1 for r in refl if r[1] == p) for p in range(1, nphases + 1)]
    lines = ["Generated profile " + name]
    head = i(3, nphases) + i(7, points) + f(12, 5, 1.5406) + f(12, 5, 1.5444) + f(12, 5, 0.0)
    head += f(12, 5, tof[0] if tof else 0.0) + f(12, 5, tof[1] if tof else 0.0)
    if tof:
        head += i(5, 1)
    lines.append(head)
    if nphases <= 8:
        lines.append(" ".join(str(v) for v in ic + nvk + [len(regions)]))
    else:
        lines.append(" ".join(str(v) for v in ic[:8] + nvk[:8]))
        lines.append(", ".join(str(v) for v in ic[8:] + nvk[8:] + [len(regions)]))
    for v in vectors:
        lines.append(f(10, 5, v[0]) + f(10, 5, v[1]) + f(10, 5, v[2]))
    for r in regions:
        lines.append(f(14, 5, r[0]) + f(14, 5, r[1]))
    lines.append(heading(52 if minus3 else 46) + "   ")

    def prof(p):
        return f(12, 4, p[0]) + " " + f(8, 0, p[1]) + " " + f(8, 0, p[2]) + " " + f(8, 0, p[1] - p[2]) + " " + f(8, 0, 5)

    def rcols(r):
        return i(8, -(r[1] - 1) * s) + "  " + i(3, r[2]) + i(3, r[3]) + i(3, r[4]) + "  " + i(3, r[5])

    if not minus3:
        for p in pts:
            lines.append(prof(p))
        for r in refl:
            lines.append(f(12, 4, r[0]) + " " * 37 + rcols(r))
    else:
        for n, p in enumerate(pts):
            lines.append(prof(p) + (" " + f(12, 4, refl[n][0]) + " " + rcols(refl[n]) if n < len(refl) else ""))
    with open(os.path.join(out, name + ".prf"), "w") as fh:
        fh.write("\n".join(lines) + "\n")
    with open(os.path.join(out, name + ".expect"), "w") as fh:
        fh.write("scat %s\n" % ("TOF" if tof else "2theta"))
        fh.write("npts %d\nnrefl %d\nnexcl %d\n" % (points, len(refl), len(regions)))
        for p in pts:
            fh.write("point %s %s %s\n" % (f(0, 4, p[0]), f(0, 0, p[1]), f(0, 0, p[2])))
        for r in refl:
            fh.write("refl %s %d %d %d %d %d %d\n" % (f(0, 4, r[0]), r[1], r[2], r[3], r[4], r[5], code(r[1], r[2], r[3], r[4])))


def block(name, out, codes_only=False):
    rnd = random.Random(name)
    npts = 20
    yobs = [float(rnd.randint(0, 9999)) for _ in range(npts)]
    ycal = [float(rnd.randint(0, 9999)) for _ in range(npts)]
    refl = []
    if codes_only:
        # Phase 16's codes take eleven columns: an I10 field holds phases 1..15.
        nphases = 15
        for ph in range(1, 16):
            for h in (-127, -1, 0, 5, 127):
                refl.append((ph, h, rnd.randint(-127, 127), rnd.randint(-127, 127)))
    else:
        nphases = 3
        refl = [(1, 1, 0, 0), (2, 1, 1, 0), (3, 2, -1, 1), (3, 0, 0, 2)]
    refl.sort(key=lambda r: r[0])
    ic = [sum(1 for r in refl if r[0] == p) for p in range(1, nphases + 1)]
    nvk = [0] * nphases
    vectors = []
    vnums = [0] * len(refl)
    if not codes_only:
        nvk[2] = 1
        vectors = [(0.0, 0.5, 0.0)]
        vnums = [0, 0, 1, 0]
    codes = [code(*r) for r in refl]
    pos = [10.0 + 0.37 * n for n in range(len(refl))]
    thmin, step = 10.0, 0.5
    lines = ["Generated block profile " + name, "3111 " + name]
    lines.append(f(8, 3, thmin + step * (npts - 1)) + f(8, 3, thmin) + f(8, 5, step) + i(8, 4))
    lines.append(i(3, nphases) + i(7, npts) + f(10, 5, 1.5406) + f(10, 5, 0.0) + f(10, 5, 0.0) + f(10, 5, 0.0) + f(10, 5, 0.0))
    cnt = ic[:8] + nvk[:8]
    lines.append("".join(i(5 if n < 8 else 3, v) for n, v in enumerate(cnt)))
    if nphases > 8:
        lines.append("".join(i(5, v) for v in ic[8:] + nvk[8:] + [0]))

    def per(vals, n):
        rows = [vals[k:k + n] for k in range(0, len(vals), n)] or [[]]
        return ["".join(r) for r in rows]

    lines += per([f(7, 0, v) + " " for v in yobs], 8)
    lines += per([f(7, 0, v) + " " for v in ycal], 8)
    lines += per([i(10, c) for c in codes], 8)
    lines += per([f(8, 3, p) for p in pos], 10)
    lines.append(i(8, 1))
    lines.append(f(8, 2, 10.2) + f(8, 2, 10.8))
    if any(nvk):
        for v in vectors:
            lines.append(f(10, 5, v[0]) + f(10, 5, v[1]) + f(10, 5, v[2]))
        lines += per([i(3, v) for v in vnums], 24)
    with open(os.path.join(out, name + ".prf"), "w") as fh:
        fh.write("\n".join(lines) + "\n")
    with open(os.path.join(out, name + ".expect"), "w") as fh:
        fh.write("scat 2theta\nnpts %d\nnrefl %d\nnexcl 1\n" % (npts, len(refl)))
        for n in range(npts):
            fh.write("point %s %s %s\n" % (f(0, 4, thmin + n * step), f(0, 0, yobs[n]), f(0, 0, ycal[n])))
        for n, r in enumerate(refl):
            fh.write("refl %s %d %d %d %d %d %d\n" % (f(0, 3, pos[n]), r[0], r[1], r[2], r[3], vnums[n], codes[n]))


def single(out):
    rows = [(0.1, 12.5, 12.0, 1, 0, 0), (0.25, 40.0, 42.0, 1, 1, 0), (0.31, 8.0, 9.5, 2, -1, 1)]
    with open(os.path.join(out, "single.prf"), "w") as fh:
        fh.write("Generated integrated intensities\n Sin(theta)/lambda    Fobs     Fcalc\n")
        for r in rows:
            fh.write("%8.4f %10.3f %10.3f %8.3f %8.3f %4d %4d %4d\n" % (r[0], r[1], r[2], 0, 0, r[3], r[4], r[5]))
    with open(os.path.join(out, "single.expect"), "w") as fh:
        fh.write("scat mono\nnpts 3\nnrefl 3\nnexcl 0\n")
        for r in rows:
            fh.write("point %s %s %s\n" % (f(0, 4, r[0]), f(0, 3, r[1]), f(0, 3, r[2])))
        for r in rows:
            fh.write("refl %s 1 %d %d %d 0 %d\n" % (f(0, 4, r[0]), r[3], r[4], r[5], code(1, r[3], r[4], r[5])))


def example(out):
    """The demo's files: a refined pattern of two phases (example.prf), two
    measured patterns (scan_1.xy, scan_2.xy) and the list naming them."""
    peaks = [(21.4, 900, 1), (25.3, 1500, 2), (28.9, 600, 1), (33.7, 1200, 1), (35.2, 400, 2), (41.1, 800, 2),
             (44.6, 1000, 1), (49.9, 300, 1), (53.3, 700, 2)]
    pts = []
    for n in range(1200):
        x = 18.0 + 0.03 * n
        yc = 80 + 15 * math.sin(x / 7.0) + sum(a * math.exp(-((x - p) / 0.12) ** 2) for p, a, _ in peaks)
        yo = yc + 12 * math.sin(7.3 * n) + 6 * math.cos(3.1 * n)
        pts.append((x, round(yo), round(yc)))
    top = max(max(p[1], p[2]) for p in pts)
    s = int(0.0625 * top)
    refl = sorted([(p, ph, n % 3 + 1, n % 2, n % 4) for n, (p, _, ph) in enumerate(peaks)], key=lambda r: r[1])
    ic = [sum(1 for r in refl if r[1] == k) for k in (1, 2)]
    lines = ["Two-phase refinement (generated example)",
             i(3, 2) + i(7, len(pts)) + f(12, 5, 1.5406) + f(12, 5, 1.5444) + f(12, 5, 0.0) + f(12, 5, 0.0) + f(12, 5, 0.0),
             " ".join(str(v) for v in ic + [0, 0, 1]),
             f(14, 5, 47.0) + f(14, 5, 48.5),
             heading(46)]
    for p in pts:
        lines.append(f(12, 4, p[0]) + " " + f(8, 0, p[1]) + " " + f(8, 0, p[2]) + " " + f(8, 0, p[1] - p[2]) + " " + f(8, 0, 80))
    for r in refl:
        lines.append(f(12, 4, r[0]) + " " * 37 + i(8, -(r[1] - 1) * s) + "  " + i(3, r[2]) + i(3, r[3]) + i(3, r[4]) + "  " + i(3, 0))
    with open(os.path.join(out, "example.prf"), "w") as fh:
        fh.write("\n".join(lines) + "\n")
    for k in (1, 2):
        with open(os.path.join(out, "scan_%d.xy" % k), "w") as fh:
            for n in range(1200):
                x = 18.0 + 0.03 * n
                y = 60 * k + sum(a * (1.0 - 0.15 * k) * math.exp(-((x - p - 0.05 * k) / 0.13) ** 2) for p, a, _ in peaks)
                fh.write("%.3f %.1f\n" % (x, y + 5 * math.sin(11.0 * n + k)))
    with open(os.path.join(out, "scans.buf"), "w") as fh:
        fh.write("scan_1.xy\nscan_2.xy\n")


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    if len(sys.argv) > 2 and sys.argv[2] == "--example":
        example(out)
        return
    column("col_plus3", out)
    column("col_minus3", out, minus3=True)
    column("col_tof", out, tof=(5000.0, 2.5))
    column("col_ten_phases", out, nphases=10, points=14)
    block("block", out)
    block("block_codes", out, codes_only=True)
    single(out)
    # Every phase 1..16 with every h in -127..127 (k and l drawn), packed with struct.
    rnd = random.Random("codes")
    with open(os.path.join(out, "codes.txt"), "w") as fh:
        for ph in range(1, 17):
            for h in range(-127, 128):
                k, l = rnd.randint(-127, 127), rnd.randint(-127, 127)
                fh.write("%d %d %d %d %d\n" % (ph, h, k, l, code(ph, h, k, l)))
    with open(os.path.join(out, "igor.prf"), "w") as fh:
        fh.write("IGOR export\n" + open(os.path.join(out, "col_plus3.prf")).read().split("\n", 1)[1])
    with open(os.path.join(out, "igor.expect"), "w") as fh:
        fh.write("error ERROR: file type IGOR\n")


if __name__ == "__main__":
    main()
