#!/usr/bin/python3
"""Checks the space-group constructor against cctbx.sgtbx over every row of
the space-group table.

    space_group_oracle.py DUMP keys|itc|hms|closure|wyckoff

DUMP is space_group_dump (requests on stdin, see its head). Groups are compared
as sets of operators in the cell (translations modulo 1) with
cctbx.sgtbx.space_group(hall of the row).
  keys:    every row built by its Hermann-Mauguin symbol and by its Hall symbol,
           the default row of every number by the number: operators, number,
           crystal system, centring, centre, Laue class, point group,
           multiplicity, no duplicate operators.
  itc:     the 230 groups built from the tabulated generators (mode ITC).
  hms:     the Hermann-Mauguin rules alone on every table symbol without an
           origin or axes choice (seven known rows excepted), and on the
           settings cctbx knows that the table does not list.
  closure: every group from random generating subsets of its operators (mode
           GEN, three seeds), and from its full operator list (mode FIX).
  wyckoff: the special positions of every group with a Wyckoff row: number of
           orbits, letters, multiplicities and orbits.
Exits non-zero when anything disagrees, listing up to 20 problems.
"""
import random
import re
import subprocess
import sys
from fractions import Fraction

from cctbx import sgtbx, uctbx  # a missing oracle must fail the test

DUMP = sys.argv[1]
MODE = sys.argv[2]
problems = []
HALL_BUILT = {211, 213, 215, 375, 429, 457, 463}
# Rows of the Wyckoff table whose orbits come in another letter order than
# cctbx's (monoclinic cell choices 2 and 3, some origin-choice-2 settings):
# the table's order gives the letters; orbits and multiplicities still agree.
TABLE_LETTER_ORDER = {99, 100, 101, 102, 114, 115, 129, 130, 131, 132, 141, 142, 143, 144, 480, 484, 486, 491,
                      561, 596, 597, 598}


def problem(text):
    problems.append(text)


def ask(lines):
    out = subprocess.run([DUMP], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True).stdout
    return out.splitlines()


def table_rows():
    rows = []
    for line in ask(["rows"]):
        i, number, hm, hall, note = line.split("|")
        rows.append((int(i), int(number), hm, hall, note))
    if len(rows) != 612:
        sys.exit("expected 612 table rows, got %d" % len(rows))
    return rows


def parse_build(line):
    f = line.split("|")
    if f[0] != "ok":
        return None, "|".join(f[1:])
    keys = ["number", "hm", "hall", "system", "laue", "pg", "letter", "lsymbol", "nlat", "centric", "centre",
            "num_ops", "mult", "num_gen", "setting", "ops", "wyckoff"]
    d = dict(zip(keys, f[1:]))
    for k in ("number", "nlat", "centric", "num_ops", "mult", "num_gen"):
        d[k] = int(d[k])
    d["ops"] = d["ops"].split(";") if d["ops"] else []
    return d, None


def key_of(op):
    """Operator as (rotation, translation mod 1) with exact fractions."""
    op = op.mod_positive()
    t = op.t()
    return tuple(op.r().num()), tuple(Fraction(x, t.den()) % 1 for x in t.num())


def cell_set(sg):
    return {key_of(op) for op in sg.all_ops()}


def our_set(ops, label):
    keys = []
    for text in ops:
        try:
            keys.append(key_of(sgtbx.rt_mx(text)))
        except RuntimeError:
            problem("%s: operator text %r does not read in cctbx" % (label, text))
            return set()
    if len(set(keys)) != len(keys):
        problem("%s: duplicate operators in the cell (%d distinct of %d)" % (label, len(set(keys)), len(keys)))
    return set(keys)


SYSTEMS = {"Triclinic": "Triclinic", "Monoclinic": "Monoclinic", "Orthorhombic": "Orthorhombic",
           "Tetragonal": "Tetragonal", "Rhombohedral": "Trigonal", "Hexagonal": "Hexagonal", "Cubic": "Cubic"}


def orientation_free(symbol):
    s = symbol.replace(" R", "").strip()
    return {"-4m2": "-42m", "321": "32", "312": "32", "3m1": "3m", "31m": "3m", "-3m1": "-3m", "-31m": "-3m",
            "-6m2": "-62m", "2mm": "mm2", "m2m": "mm2", "m3": "m-3", "m3m": "m-3m"}.get(s, s)


def check_group(d, ref, label, number=None):
    if number is not None and d["number"] != number:
        problem("%s: number %d, expected %d" % (label, d["number"], number))
    if our_set(d["ops"], label) != cell_set(ref):
        problem("%s: operators differ from cctbx" % label)
    if d["mult"] != ref.order_z() or len(d["ops"]) != d["mult"]:
        problem("%s: multiplicity %d, cctbx %d" % (label, d["mult"], ref.order_z()))
    if SYSTEMS.get(d["system"]) != ref.crystal_system():
        problem("%s: crystal system %s, cctbx %s" % (label, d["system"], ref.crystal_system()))
    centring = ref.conventional_centring_type_symbol()
    if d["letter"] != centring and not (d["letter"] == "P" and centring == "P"):
        problem("%s: lattice %s, cctbx %s" % (label, d["letter"], centring))
    if d["lsymbol"][1:] != d["letter"] and d["system"] != "Hexagonal":
        problem("%s: lattice symbol %s with letter %s" % (label, d["lsymbol"], d["letter"]))
    if d["nlat"] != ref.n_ltr():
        problem("%s: %d centring translations, cctbx %d" % (label, d["nlat"], ref.n_ltr()))
    centric = d["centric"] in (0, 2)
    if centric != ref.is_centric():
        problem("%s: centric code %d, cctbx centric %s" % (label, d["centric"], ref.is_centric()))
    if d["centric"] == 2 and not ref.is_origin_centric():
        problem("%s: centre said at the origin" % label)
    if d["centric"] == 0:
        c = [Fraction(x).limit_denominator(48) for x in map(float, d["centre"].split())]
        inv = sgtbx.rt_mx("-x+%s,-y+%s,-z+%s" % tuple(str(2 * x) for x in c))
        if key_of(inv) not in cell_set(ref):
            problem("%s: no inversion centre at %s" % (label, d["centre"]))
    if d["num_ops"] * (2 if centric else 1) * d["nlat"] != d["mult"]:
        problem("%s: reduced set %d does not fit multiplicity %d" % (label, d["num_ops"], d["mult"]))
    if orientation_free(d["pg"]) != ref.point_group_type():
        problem("%s: point group %r, cctbx %s" % (label, d["pg"], ref.point_group_type()))
    if orientation_free(d["laue"]) != ref.laue_group_type():
        problem("%s: Laue class %r, cctbx %s" % (label, d["laue"], ref.laue_group_type()))


def run_keys(rows):
    requests, meta = [], []
    for i, number, hm, hall, note in rows:
        requests.append("build|-|%s|" % hm)
        meta.append(("row %d by HM %r" % (i, hm), hall, number))
        requests.append("build|HAL|%s|" % hall)
        meta.append(("row %d by Hall %r" % (i, hall), hall, number))
    first = {}
    for i, number, hm, hall, note in rows:
        first.setdefault(number, (i, hall))
    for number in range(1, 231):
        requests.append("build|-|%d|" % number)
        meta.append(("number %d" % number, None, number))
    default_hall = {}
    for (label, hall, number), line in zip(meta, ask(requests)):
        d, err = parse_build(line)
        if d is None:
            problem("%s: %s" % (label, err))
            continue
        ref = sgtbx.space_group(hall if hall is not None else d["hall"])
        check_group(d, ref, label, number)
        if hall is None and d["hall"] != first[number][1] and number not in (13, 15):
            problem("%s: built row with Hall %r, first row has %r" % (label, d["hall"], first[number][1]))


def run_itc(rows):
    requests = ["build|ITC|%d|" % n for n in range(1, 231)]
    for n, line in zip(range(1, 231), ask(requests)):
        d, err = parse_build(line)
        if d is None:
            problem("ITC %d: %s" % (n, err))
            continue
        check_group(d, sgtbx.space_group(d["hall"]), "ITC %d (row %r)" % (n, d["hm"]), n)
        if d["setting"] != "Generated from explicit IT generators":
            problem("ITC %d: setting text %r" % (n, d["setting"]))


def hms_check(symbol, ref, label, lines):
    n, centric, lsymbol, ops = lines.split("|") if lines.count("|") == 3 else (None, None, None, None)
    if n is None:
        problem("%s: %s" % (label, lines))
        return
    ours = sgtbx.space_group()
    for text in ops.split(";"):
        ours.expand_smx(sgtbx.rt_mx(text))
    if cell_set(ours) != cell_set(ref):
        problem("%s: the rules give another group than cctbx's %s" % (label, ref.type().hall_symbol()))
        return
    expected = ref.order_z() // ref.n_ltr() // (2 if ref.is_centric() else 1)
    if int(n) != expected:
        problem("%s: %s operators in the reduced set, expected %d" % (label, n, expected))


def run_hms(rows):
    requests, meta = [], []
    table_hm = set()
    for i, number, hm, hall, note in rows:
        table_hm.add(hm.upper())
        if ":" in hm or i in HALL_BUILT:
            continue
        requests.append("hms|" + hm)
        meta.append(("row %d %r" % (i, hm), hall))
    # Settings outside the table: the monoclinic and orthorhombic rows with
    # their axes permuted (fields, glide letters and centring letter renamed
    # with the axes), the group transformed by cctbx.
    extra = 0
    by_hm = {hm.upper(): hall for i, number, hm, hall, note in rows}
    tried = set()
    perms = [((0, 1, 2), "a,b,c"), ((1, 2, 0), "b,c,a"), ((2, 0, 1), "c,a,b"),
             ((1, 0, 2), "b,a,-c"), ((0, 2, 1), "-a,c,b"), ((2, 1, 0), "c,-b,a")]
    for i, number, hm, hall, note in rows:
        fields = hm.split()
        if not (3 <= number <= 74) or ":" in hm or len(fields) != 4 or i in HALL_BUILT:
            continue
        ref = sgtbx.space_group(hall)
        for p, cb in perms:
            def rename(text):
                out = ""
                for ch in text:
                    if ch in "ABC":
                        out += "ABC"[p.index("ABC".index(ch))]
                    else:
                        out += ch
                return out
            symbol = " ".join([rename(fields[0])] + [rename(fields[1 + p[k]]) for k in range(3)])
            if symbol in tried:
                continue
            tried.add(symbol)
            new = ref.change_basis(sgtbx.change_of_basis_op(cb))
            if symbol in by_hm:
                if cell_set(new) != cell_set(sgtbx.space_group(by_hm[symbol])):
                    problem("axis permutation %s of %r does not give table row %r" % (cb, hm, symbol))
                continue
            requests.append("hms|" + symbol)
            meta.append(("setting %r (%s of %r)" % (symbol, cb, hm), new.type().hall_symbol() if False else new))
            extra += 1
    if extra < 10:
        problem("only %d settings outside the table were tried" % extra)
    for (label, hall), line in zip(meta, ask(requests)):
        if line.startswith("err|"):
            problem("%s: %s" % (label, line[4:]))
            continue
        hms_check(label, hall if isinstance(hall, sgtbx.space_group) else sgtbx.space_group(hall), label, line)


def generating_subset(ref, rng):
    ops = list(ref.all_ops())
    rng.shuffle(ops)
    target = ref.order_z()
    sub, g = [], sgtbx.space_group()
    for op in ops:
        if g.order_z() == target:
            break
        if key_of(op) in cell_set(g):
            continue
        g.expand_smx(op)
        sub.append(op)
    return sub


def run_closure(rows):
    requests, meta = [], []
    seen = set()
    for i, number, hm, hall, note in rows:
        ref = sgtbx.space_group(hall)
        sig = ref.type().hall_symbol()
        if sig in seen:
            continue
        seen.add(sig)
        for seed in range(3):
            rng = random.Random(1000 * i + seed)
            sub = generating_subset(ref, rng)
            texts = [op.as_xyz() for op in sub]
            requests.append("build|GEN||%s" % ";".join(texts))
            meta.append(("row %d %r GEN %s" % (i, hm, texts), hall, "GEN"))
        requests.append("build|FIX||%s" % ";".join(op.as_xyz() for op in ref.all_ops()))
        meta.append(("row %d %r FIX" % (i, hm), hall, "FIX"))
    for (label, hall, mode), line in zip(meta, ask(requests)):
        d, err = parse_build(line)
        ref = sgtbx.space_group(hall)
        if mode == "FIX" and ref.order_z() > 48:
            # The operator arrays hold 48: a longer list is refused.
            if d is not None or "out of limits" not in err:
                problem("%s: a list of %d operators was not refused" % (label, ref.order_z()))
            continue
        if d is None:
            problem("%s: %s" % (label, err))
            continue
        if mode == "GEN":
            check_group(d, ref, label, 0)
            continue
        if d["mult"] != ref.order_z() or our_set(d["ops"], label) != cell_set(ref):
            problem("%s: the list is not kept as given" % label)
        if d["letter"] != ref.conventional_centring_type_symbol():
            problem("%s: lattice %s, cctbx %s" % (label, d["letter"], ref.conventional_centring_type_symbol()))
        if (d["centric"] != 1) != ref.is_centric():
            problem("%s: centric code %d" % (label, d["centric"]))


def linear_point(text, xyz):
    """Value of a coordinate text such as "x,2x,1/12" or "-x+y,1/4,z" at xyz."""
    out = []
    for field in text.split(","):
        v = Fraction(0)
        for sign, num, var in re.findall(r"([+-]?)([0-9/]*)([xyz]?)", field):
            if not num and not var:
                continue
            f = Fraction(num) if num else Fraction(1)
            if sign == "-":
                f = -f
            v += f * xyz["xyz".index(var)] if var else f
        out.append(v % 1)
    return tuple(out)


def run_wyckoff(rows):
    requests, meta = [], []
    for i, number, hm, hall, note in rows:
        requests.append("build|HAL|%s|" % hall)
        meta.append((i, hm, hall))
    xyz = (Fraction(1234, 10000), Fraction(2345, 10000), Fraction(3579, 10000))
    with_rows = 0
    for (i, hm, hall), line in zip(meta, ask(requests)):
        d, err = parse_build(line)
        if d is None:
            problem("row %d: %s" % (i, err))
            continue
        if not d["wyckoff"]:
            continue
        with_rows += 1
        sgi = sgtbx.space_group_info(symbol="Hall: " + hall)
        sg = sgi.group()
        table = sgi.wyckoff_table()
        cell = sgi.any_compatible_unit_cell(volume=1000)
        orbits = d["wyckoff"].split(";")
        if len(orbits) != table.size() - 1:
            problem("row %d %r: %d special orbits, cctbx %d" % (i, hm, len(orbits), table.size() - 1))
            continue
        letters_seen = {}
        for k, orbit in enumerate(orbits):
            mult, texts = orbit.split(":")
            texts = texts.split("&")
            letter = chr(ord("a") + k)
            label = "row %d %r orbit %s" % (i, hm, letter)
            if any("*" in t for t in texts):
                problem("%s: unwritable text in %s" % (label, texts))
                continue
            points = [linear_point(t, xyz) for t in texts]
            site = tuple(float(c) for c in points[0])
            ss = sgtbx.site_symmetry(cell, sg, site, min_distance_sym_equiv=0.0001)
            pos = table.mapping(ss).position()
            letters_seen.setdefault(pos.letter(), []).append(letter)
            if pos.multiplicity() != int(mult) or (pos.letter() != letter and i not in TABLE_LETTER_ORDER):
                problem("%s: cctbx sees letter %s multiplicity %d, ours multiplicity %s" %
                        (label, pos.letter(), pos.multiplicity(), mult))
            full = set()
            for p in points:
                for ltr in sg.ltr():
                    t = [Fraction(x, ltr.den()) for x in ltr.num()]
                    full.add(tuple((p[c] + t[c]) % 1 for c in range(3)))
            ref = set()
            for op in sg.all_ops():
                r, t = op.r().num(), op.t()
                tt = [Fraction(x, t.den()) for x in t.num()]
                ref.add(tuple((sum(r[3 * a + b] * points[0][b] for b in range(3)) + tt[a]) % 1 for a in range(3)))
            if full != ref or len(points) * sg.n_ltr() != int(mult):
                problem("%s: orbit %s differs from cctbx (%d points, cctbx %d)" % (label, texts, len(full), len(ref)))
        if any(len(v) != 1 for v in letters_seen.values()):
            problem("row %d %r: two orbits on one Wyckoff position of cctbx: %s" % (i, hm, letters_seen))
    if with_rows < 200:
        problem("only %d groups had Wyckoff positions" % with_rows)


rows = table_rows()
{"keys": run_keys, "itc": run_itc, "hms": run_hms, "closure": run_closure, "wyckoff": run_wyckoff}[MODE](rows)
if problems:
    print("%d problems" % len(problems))
    for p in problems[:int(__import__("os").environ.get("NPROB", "20"))]:
        print(" ", p)
    sys.exit(1)
print("ok")
