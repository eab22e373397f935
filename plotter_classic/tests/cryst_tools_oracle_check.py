"""The crystallographic tools against cctbx and gemmi.

    cryst_tools_oracle_check.py <vexmira_tests> <dump folder> <cryst_tables.inc>

- The 230 rows of the symbol list: gemmi's find_spacegroup_by_name of each row
  (in gemmi's spelling) gives the row's number.
- gen_hkl.out of seven structures (written by vexmira_tests): the multiset of
  (d, multiplicity) and the count equal cctbx miller.build_set(...,
  anomalous_flag=False) between the two 2theta limits; every 2theta equals
  2 asin(lambda / 2d).
- sg.out of ten groups: the operators equal cctbx's of the report's Hall symbol
  (translations mod 1), and every reflection condition printed holds for
  cctbx's is_sys_absent on an hkl grid.
- The calculator's cell volumes equal gemmi's UnitCell volume; the weights of
  the element table lie within 0.05 of gemmi's (Lw and D have none).
"""
import math
import os
import re
import subprocess
import sys
from fractions import Fraction

import gemmi
from cctbx import crystal, miller, sgtbx, uctbx

tests, dump, table = sys.argv[1:4]
subprocess.run([tests, "--gtest_filter=cryst_tools.OracleListsAndReports"], check=True, stdout=subprocess.DEVNULL)
folder = os.path.join(dump, "cryst")
failed = []


def fail(msg):
    failed.append(msg)
    print("FAIL:", msg)


# ---- the symbol list ----
src = open(table).read()
rows = re.findall(r'^    "([^"]+)",$', src, re.M)
if len(rows) != 230:
    fail(f"{len(rows)} symbol rows")


def gemmi_spelling(sym):
    parts = sym.split()
    out = [parts[0]] + [p.lower() for p in parts[1:]]
    return " ".join(out)


def find(sym):
    name = gemmi_spelling(sym)
    g = gemmi.find_spacegroup_by_name(name)
    if g is None:  # the centrosymmetric cubic groups, written without the bar
        g = gemmi.find_spacegroup_by_name(name.replace(" 3", " -3", 1))
    return g


for n, sym in enumerate(rows, 1):
    g = find(sym)
    if g is None or g.number != n:
        fail(f"row {n} {sym!r}: gemmi gives {None if g is None else g.number}")
print(f"symbol rows: {len(rows)}")

# ---- hkl lists ----
for name in ("si", "corundum", "p21c", "pnma", "i41amd", "p63mmc", "p-1"):
    lines = open(os.path.join(folder, name + ".out")).read().split("\n")
    wave = float(lines[3].split()[1])
    tmin, tmax = float(lines[4].split()[1]), float(lines[5].split()[1])
    symbol = lines[6][14:].strip()
    cell = [float(x) for x in lines[7][18:].split()] + [float(x) for x in lines[8][18:].split()]
    count = int(lines[10].split()[-1])
    ours = []
    for l in lines[14:]:
        if not l.strip():
            continue
        f = l.split()
        d, tth = float(f[6]), float(f[7])
        ours.append((int(f[4]), d))
        want = 2 * math.degrees(math.asin(min(1.0, wave / (2 * d))))
        if abs(want - tth) > 0.0015:
            fail(f"{name}: 2theta {tth} of d {d}, 2 asin(lambda/2d) = {want:.4f}")
    if len(ours) != count:
        fail(f"{name}: {len(ours)} lines, header {count}")
    sg = sgtbx.space_group_info(symbol="Hall: " + find(symbol).hall)
    sym = crystal.symmetry(unit_cell=cell, space_group_info=sg)
    d_min = wave / (2 * math.sin(math.radians(tmax / 2)))
    ms = miller.build_set(sym, anomalous_flag=False, d_min=d_min * 0.999)
    d_max = wave / (2 * math.sin(math.radians(tmin / 2))) if tmin > 0 else 1e9
    ref = [(m, d) for m, d in zip(ms.multiplicities().data(), ms.d_spacings().data()) if d_min - 1e-5 <= d <= d_max + 1e-5]
    if len(ref) != len(ours):
        fail(f"{name}: {len(ours)} reflections, cctbx {len(ref)}")
    by_mult = {}
    for m, d in ours:
        by_mult.setdefault(m, [[], []])[0].append(d)
    for m, d in ref:
        by_mult.setdefault(m, [[], []])[1].append(d)
    for m, (a, b) in sorted(by_mult.items()):
        a.sort()
        b.sort()
        if len(a) != len(b):
            fail(f"{name}: multiplicity {m}: {len(a)} reflections, cctbx {len(b)}")
            continue
        worst = max((abs(x - y) for x, y in zip(a, b)), default=0)
        if worst > 2e-5 + 1e-5:
            fail(f"{name}: multiplicity {m}: d differs by {worst}")
    print(f"{name}: {len(ours)} reflections")


# ---- space-group reports ----
def parse_op(text):
    rows, trans = [], []
    for part in text.split(","):
        part = part.replace("-", "+-")
        r = [0, 0, 0]
        t = Fraction(0)
        for term in filter(None, part.split("+")):
            m = re.fullmatch(r"(-?)([xyz])", term)
            if m:
                r["xyz".index(m.group(2))] = -1 if m.group(1) else 1
            else:
                t += Fraction(term)
        rows.append(tuple(r))
        trans.append(t % 1)
    return tuple(rows), tuple(trans)


def zone_indices(pattern, h, k, l):
    out = []
    for tok in pattern:
        m = re.fullmatch(r"(-?)(\d*)([hkl0])", tok)
        c = (-1 if m.group(1) else 1) * int(m.group(2) or 1)
        out.append(0 if m.group(3) == "0" else c * {"h": h, "k": k, "l": l}[m.group(3)])
    return tuple(out)


def holds(expr, h, k, l):
    if expr == "same parity":
        return h % 2 == k % 2 == l % 2
    lhs, rhs = expr.split("=")
    mod = int(rhs.rstrip("n"))
    value = eval(re.sub(r"(\d)([hkl])", r"\1*\2", lhs), {}, {"h": h, "k": k, "l": l})
    return value % mod == 0


for g in (2, 14, 62, 141, 167, 194, 227, 230, 43, 68):
    text = open(os.path.join(folder, f"sg_{g}.out")).read()
    hall = re.search(r"Hall Symbol: (.*)", text).group(1).strip()
    grp = sgtbx.space_group(hall)
    ours = {parse_op(m) for m in re.findall(r"SYMM\(\s*\d+\): (\S+)", text)}
    theirs = set()
    for op in grp.all_ops():
        r = op.r().num()
        t, den = op.t().num(), op.t().den()
        theirs.add((tuple(tuple(r[3 * i:3 * i + 3]) for i in range(3)), tuple(Fraction(x, den) % 1 for x in t)))
    if ours != theirs:
        fail(f"group {g}: {len(ours)} operators, cctbx {len(theirs)}; differ by {len(ours ^ theirs)}")
    conditions = re.findall(r"#\s*\d+: \(\s*([-hkl0-9 ]+?)\s*\)\s+(\S+=\d+n)", text)
    conditions += [(p, "same parity") for p in re.findall(r"#\s*\d+: \(([hkl ]+)\)\s+h,k,l same parity", text)]
    if len(re.findall(r"#\s*\d+:", text)) != len(conditions):
        fail(f"group {g}: a condition line not understood")
    checked = 0
    for pattern, expr in conditions:
        toks = pattern.split()
        if len(toks) == 4:  # hexagonal (h k i l): i = -h-k follows from h and k
            toks = [toks[0], toks[1], toks[3]]
        for h in range(-7, 8):
            for k in range(-7, 8):
                for l in range(-7, 8):
                    idx = zone_indices(toks, h, k, l)
                    if idx == (0, 0, 0) or holds(expr, h, k, l):
                        continue
                    checked += 1
                    if not grp.is_sys_absent(idx):
                        fail(f"group {g}: ({pattern}) {expr}: {idx} is not absent")
                        break
    print(f"group {g}: {len(ours)} operators, {len(conditions)} conditions ({checked} absences checked)")

# ---- volumes and weights ----
for line in open(os.path.join(folder, "volumes.txt")):
    *cell, vol = (float(x) for x in line.split())
    want = gemmi.UnitCell(*cell).volume
    if abs(vol - want) > 2e-6 * want + 1e-3:
        fail(f"volume of {cell}: {vol}, gemmi {want}")
entries = re.findall(r'\{(\d+), "(\w+)", ([0-9.]+)f\}', src)
if len(entries) != 104:
    fail(f"{len(entries)} element entries")
for n, sym, w in entries:
    if sym in ("Lw", "D"):
        continue
    e = gemmi.Element(sym)
    if e.atomic_number != int(n) or abs(e.weight - float(w)) > 0.05:
        fail(f"element {n} {sym} {w}: gemmi {e.atomic_number} {e.weight}")
print(f"volumes and {len(entries)} weights")
sys.exit(1 if failed else 0)
