#!/usr/bin/python3
"""Checks the operator texts, the classification and the reference rotations of
crystallographic_symmetry against cctbx.sgtbx, over every row of the
space-group table.

    crystallographic_symmetry_oracle.py DUMP texts|classes|rotations

DUMP is crystallographic_symmetry_dump (requests on stdin, see its head).
  texts:     every operator of every group (cctbx all_ops) in four spellings is
             read; its rotation and translation must be cctbx's; the text
             written back must be the canonical text (rules below) and must
             read in cctbx as the same operator.
  classes:   the reduced set of every group (cctbx smx), in three orders and,
             for centric groups, with the other member of each {R, -R} pair,
             gives the crystal system, Laue class and point group of cctbx;
             the orientation-specific symbols must be those of the table row.
  rotations: the 36 reference rotations are the proper rotations of Pm-3m and
             P6/mmm; each symbol's element and sense agree with
             cctbx.sgtbx.rot_mx_info; its location is the fixed-point set.
Exits non-zero on the first kind of mismatch, listing up to 20 of them.
"""
import subprocess
import sys
from fractions import Fraction

from cctbx import sgtbx  # a missing oracle must fail the test

DUMP = sys.argv[1]
MODE = sys.argv[2]
problems = []


def ask(lines):
    out = subprocess.run([DUMP], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True).stdout
    return out.splitlines()


def table_rows():
    rows = []
    for line in ask(["rows"]):
        i, number, hm, hall, laue, pg = line.split("|")
        rows.append((int(i), int(number), hm, hall, int(laue), int(pg)))
    if len(rows) != 612:
        sys.exit("expected 612 table rows, got %d" % len(rows))
    return rows


def op_parts(op):
    r = op.r().num()
    rd = op.r().den()
    assert rd == 1
    t = op.t()
    return tuple(r), tuple(Fraction(x, t.den()) for x in t.num())


# The canonical text of an operator: terms of x, y, z, then the translation as
# a reduced fraction with its sign; no leading "+"; rows joined by ",".
def canonical_text(r, t):
    rows = []
    for i in range(3):
        s = ""
        for j, letter in enumerate("xyz"):
            m = r[3 * i + j]
            if m == 0:
                continue
            if m == 1:
                term = "+"
            elif m == -1:
                term = "-"
            elif m >= 2:
                term = "+%d" % m
            else:
                term = "%d" % m
            term += letter
            if j == 0 and term.startswith("+"):
                term = term[1:]
            s += term
        v = t[i]
        if abs(v) > Fraction(2, 10000):
            if v.denominator == 1:
                s += ("+%d" % v.numerator) if v > 0 else ("%d" % v.numerator)
            else:
                s += ("+" if v > 0 else "-") + "%d/%d" % (abs(v.numerator), v.denominator)
        if s.startswith("+"):
            s = s[1:]
        rows.append(s)
    return ",".join(rows)


def check_texts(rows):
    requests, expected = [], []
    for (i, number, hm, hall, _, _) in rows:
        sg = sgtbx.space_group(hall)
        ops = list(sg.all_ops()) + list(sg.smx())  # smx: translations as the Hall symbol gives them
        for op in ops:
            r, t = op_parts(op)
            spellings = [
                op.as_xyz(),
                op.as_xyz(decimal=False, t_first=True),
                op.as_xyz(decimal=False, t_first=False, symbol_letters="XYZ", separator=", "),
                op.as_xyz(decimal=True, t_first=False, symbol_letters="xyz", separator=" , "),
            ]
            for k, text in enumerate(spellings):
                requests.append("parse|" + text)
                expected.append((i, hall, text, r, t, k == 3))
    answers = ask(requests)
    if len(answers) != len(requests):
        sys.exit("dump answered %d of %d requests" % (len(answers), len(requests)))
    for (i, hall, text, r, t, decimal), ans in zip(expected, answers):
        f = ans.split("|")
        where = "row %d (%s) %r" % (i, hall, text)
        if f[0] != "ok":
            problems.append(where + ": " + ans)
            continue
        got_r = tuple(int(x) for x in f[1].split())
        got_t = [float(x) for x in f[2].split()]
        if got_r != r:
            problems.append(where + ": rotation %s, cctbx %s" % (got_r, r))
        tol = 1e-5 if decimal else 1e-7
        if any(abs(a - float(b)) > tol for a, b in zip(got_t, t)):
            problems.append(where + ": translation %s, cctbx %s" % (got_t, [str(x) for x in t]))
        written = f[3]
        if not decimal and written != canonical_text(r, t):
            problems.append(where + ": written %r, expected %r" % (written, canonical_text(r, t)))
        back = sgtbx.rt_mx(written)
        br, bt = op_parts(back)
        if br != r or any(abs(float(a) - float(b)) > 1e-5 for a, b in zip(bt, t)):
            problems.append(where + ": written %r reads in cctbx as %s" % (written, back.as_xyz()))
    print("texts: %d operator texts read and written" % len(requests))


CRYSTAL = {1: "Triclinic", 2: "Monoclinic", 3: "Orthorhombic", 4: "Tetragonal", 5: "Trigonal", 6: "Hexagonal",
           7: "Cubic"}
FAMILY = {1: "a", 2: "m", 3: "o", 4: "t", 5: "h", 6: "h", 7: "c"}
# Orientation-specific symbols and the names cctbx gives their class.
COARSE = {"m2m": "mm2", "2mm": "mm2", "-4m2": "-42m", "312": "32", "31m": "3m", "-31m": "-3m", "-62m": "-6m2",
          "-3m1": "-3m", "-3m R": "-3m", "-3 R": "-3", "m3": "m-3", "m3m": "m-3m"}
LAUE_LIST = ["-1", "2/m", "mmm", "4/m", "4/mmm", "-3 R", "-3m R", "-3", "-3m1", "-31m", "6/m", "6/mmm", "m-3",
             "m-3m", "m3", "m3m"]
PG_LIST = ["1", "-1", "2", "m", "2/m", "222", "mm2", "m2m", "2mm", "mmm", "4", "-4", "4/m", "422", "4mm", "-42m",
           "-4m2", "4/mmm", "3", "-3", "32", "3m", "-3m", "312", "31m", "-31m", "6", "-6", "6/m", "622", "6mm",
           "-62m", "-6m2", "6/mmm", "23", "m-3", "432", "-43m", "m-3m"]


def coarse(s):
    return COARSE.get(s, s)


def table_laue(code):
    # The classifier writes "-3m" and "-3" where the table spells the axes.
    s = LAUE_LIST[code - 1]
    return {"-3m1": "-3m", "-3m R": "-3m", "-3 R": "-3", "m3": "m-3", "m3m": "m-3m"}.get(s, s)


def check_classes(rows):
    requests, expected = [], []
    for (i, number, hm, hall, laue_code, pg_code) in rows:
        sg = sgtbx.space_group(hall)
        smx = list(sg.smx())
        centric = sg.is_centric()
        code = 1
        inversion = None
        if centric:
            for op in sg.all_ops():
                if op.r().num() == (-1, 0, 0, 0, -1, 0, 0, 0, -1):
                    inversion = op
                    if all(x % op.t().den() == 0 for x in op.t().num()):
                        code = 2
                        break
            code = 2 if code == 2 else 0
        variants = [smx, smx[:1] + smx[:0:-1], smx[:1] + smx[2:] + smx[1:2]]
        if centric:
            variants.append(smx[:1] + [inversion.multiply(s) for s in smx[1:]])
        for v in variants:
            requests.append("class|%d|%s" % (code, ";".join(o.as_xyz() for o in v)))
            expected.append((i, hm, hall, sg, laue_code, pg_code))
    answers = ask(requests)
    for (i, hm, hall, sg, laue_code, pg_code), ans in zip(expected, answers):
        f = ans.split("|")
        where = "row %d (%s)" % (i, hall)
        if f[0] != "ok":
            problems.append(where + ": " + ans)
            continue
        code, letter, laue, pg, hexagonal = int(f[1]), f[2], f[3], f[4], f[5] == "1"
        want_cs = sg.crystal_system()
        # Hexagonal axes: every trigonal and hexagonal row but the rhombohedral-axes ones.
        want_hex = want_cs in ("Trigonal", "Hexagonal") and not hm.strip().endswith(":R")
        if hexagonal != want_hex:
            problems.append(where + ": hexagonal axes %s, expected %s" % (hexagonal, want_hex))
        if CRYSTAL.get(code) != want_cs or FAMILY[code] != letter:
            problems.append(where + ": crystal system %d %s, cctbx %s" % (code, letter, want_cs))
        if coarse(pg) != coarse(sg.point_group_type()):
            problems.append(where + ": point group %r, cctbx %s" % (pg, sg.point_group_type()))
        if coarse(laue) != coarse(sg.laue_group_type()):
            problems.append(where + ": Laue class %r, cctbx %s" % (laue, sg.laue_group_type()))
        if pg != PG_LIST[pg_code - 1]:
            problems.append(where + ": point group %r, table row %s" % (pg, PG_LIST[pg_code - 1]))
        if laue != table_laue(laue_code):
            problems.append(where + ": Laue class %r, table row %s" % (laue, LAUE_LIST[laue_code - 1]))
    print("classes: %d reduced sets classified" % len(requests))


def mat_mul_vec(r, v):
    return tuple(sum(r[3 * i + j] * v[j] for j in range(3)) for i in range(3))


def location_points(loc):
    """Points of a location text such as "x,2x,0" or "-x,y,x" at a few
    parameter values."""
    pts = []
    for x, y, z in [(1, 0, 0), (0, 1, 0), (0, 0, 1), (2, 3, 5)]:
        p = []
        for comp in loc.split(","):
            comp = comp.strip()
            val = 0
            sign = 1
            coef = 1
            for ch in comp:
                if ch == "-":
                    sign = -1
                elif ch.isdigit():
                    coef = int(ch)
                elif ch in "xyz":
                    val += sign * coef * {"x": x, "y": y, "z": z}[ch]
                    sign, coef = 1, 1
            p.append(val)
        pts.append(tuple(p))
    return pts


def check_rotations():
    lines = ask(["refs"])
    cubic = {tuple(o.r().num()) for o in sgtbx.space_group("-P 4 2 3").all_ops() if o.r().determinant() == 1}
    hexa = {tuple(o.r().num()) for o in sgtbx.space_group("-P 6 2").all_ops() if o.r().determinant() == 1}
    got_c, got_h = set(), set()
    for line in lines:
        fam, k, r, element, kovalev, seitz = line.split("|")
        k = int(k)
        r = tuple(int(x) for x in r.split())
        where = "%s symbol %d %s" % (fam, k, element)
        info = sgtbx.rot_mx_info(sgtbx.rot_mx(r))
        det = sgtbx.rot_mx(r).determinant()
        if det == 1:
            (got_c if fam == "c" else got_h).add(r)
        sym = element[:3].strip()
        order = {"m": -2}.get(sym, None)
        if order is None:
            order = int(sym.rstrip("+-"))
        if info.type() != order:
            problems.append(where + ": order %d, cctbx %d" % (order, info.type()))
            continue
        # The Seitz rotation text is the matrix.
        m = sgtbx.rt_mx(seitz.replace(" ", "")).r().num()
        if tuple(m) != r:
            problems.append(where + ": Seitz text %r is not the matrix" % seitz)
        if abs(order) == 1:
            continue
        loc = element[4:].strip().strip("()")
        proper = r if det == 1 else tuple(-x for x in r)
        # The location is the fixed-point set of the operation: the axis of a
        # rotation or rotoinversion (of its proper part), the plane of a mirror.
        fixer = r if order == -2 else proper
        for p in location_points(loc):
            if mat_mul_vec(fixer, p) != p:
                problems.append(where + ": location point %s not fixed" % (p,))
                break
        if abs(order) > 2:
            axis = location_points(loc)[3]
            ev = info.ev()
            dot = sum(a * b for a, b in zip(axis, ev))
            sense = info.sense() * (1 if dot > 0 else -1)
            want = "+" if sense > 0 else "-"
            if not element[:3].endswith(want):
                problems.append(where + ": sense %s along %s, cctbx sense %d along %s" %
                                (element[:3], axis, info.sense(), ev))
    if got_c != cubic:
        problems.append("reference rotations 1-24 are not the proper rotations of Pm-3m")
    if got_h != hexa:
        problems.append("reference rotations 25-36 are not the proper rotations of P6/mmm")
    print("rotations: %d symbol indices checked" % len(lines))


if MODE == "texts":
    check_texts(table_rows())
elif MODE == "classes":
    check_classes(table_rows())
elif MODE == "rotations":
    check_rotations()
else:
    sys.exit("unknown mode " + MODE)

if problems:
    print("%d mismatches:" % len(problems))
    for p in problems[:20]:
        print("  " + p)
    sys.exit(1)
print("all agree")
