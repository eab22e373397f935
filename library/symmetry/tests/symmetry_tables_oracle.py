#!/usr/bin/python3
"""Checks the built-in symmetry tables against cctbx.sgtbx.

    symmetry_tables_oracle.py DUMP_PROGRAM PART

DUMP_PROGRAM prints the tables (symmetry_tables_dump); PART is one of
spgr, asu, generators, wyckoff, equiv. Groups are compared as operator sets
modulo lattice translations, never as symbol texts. Exit status 0 only when
every check holds; a missing oracle library is a failure.
"""
import subprocess
import sys
from fractions import Fraction

import numpy as np
from cctbx import sgtbx

FAILURES = []


def fail(msg):
    FAILURES.append(msg)


def load(dump):
    out = subprocess.run([dump], check=True, capture_output=True, text=True).stdout
    spgr, gens, wyck, equiv = [], [], [], []
    for line in out.split("\n"):
        if not line:
            continue
        f = line.split("\t")
        if f[0] == "S":
            spgr.append({"row": int(f[1]), "number": int(f[2]), "hm": f[3], "hall": f[4], "laue": int(f[5]),
                         "pg": int(f[6]), "asu": [int(x) for x in f[7:13]], "note": f[13]})
        elif f[0] == "G":
            gens.append({"number": int(f[1]), "symbol": f[2], "list": f[3]})
        elif f[0] == "W":
            wyck.append({"row": int(f[1]), "hm": f[2], "spgr_row": int(f[3]), "texts": f[4:]})
        elif f[0] == "E":
            equiv.append({"number": int(f[1]), "key": f[2], "texts": f[3:7]})
    if (len(spgr), len(gens), len(wyck), len(equiv)) != (612, 230, 273, 230):
        fail("row counts %d %d %d %d" % (len(spgr), len(gens), len(wyck), len(equiv)))
    return spgr, gens, wyck, equiv


def op_set(g):
    """Operators of g, translations reduced into [0, 1): a set of texts."""
    return {op.mod_positive().as_xyz() for op in g.all_ops()}


LAUE = ["-1", "2/m", "mmm", "4/m", "4/mmm", "-3 R", "-3m R", "-3", "-3m1", "-31m", "6/m", "6/mmm", "m-3", "m-3m"]
PG = ["1", "-1", "2", "m", "2/m", "222", "mm2", "m2m", "2mm", "mmm", "4", "-4", "4/m", "422", "4mm", "-42m",
      "-4m2", "4/mmm", "3", "-3", "32", "3m", "-3m", "312", "31m", "-31m", "6", "-6", "6/m", "622", "6mm",
      "-62m", "-6m2", "6/mmm", "23", "m-3", "432", "-43m", "m-3m"]
# The name cctbx gives the type of each point-group code.
PG_TYPE = {7: "mm2", 8: "mm2", 9: "mm2", 16: "-42m", 17: "-42m", 21: "32", 24: "32", 22: "3m", 25: "3m",
           23: "-3m", 26: "-3m", 32: "-62m", 33: "-62m"}
SECONDARY = {(1, 0, 0), (0, 1, 0), (1, 1, 0)}   # a, b, a+b
TERTIARY = {(1, -1, 0), (1, 2, 0), (2, 1, 0)}   # a-b, a+2b, 2a+b


def norm_axis(v):
    v = tuple(int(x) for x in v)
    for x in v:
        if x != 0:
            return v if x > 0 else tuple(-y for y in v)
    return v


def twofold_axes(g, proper_only):
    """Axes of the two-fold rotations (and, unless proper_only, mirror normals)."""
    out = set()
    for op in g.all_ops():
        info = sgtbx.rot_mx_info(op.r())
        if info.type() == 2 or (info.type() == -2 and not proper_only):
            out.add(norm_axis(info.ev()))
    return out


def expected_pg_code(g, r):
    """The point-group code from the operators, with the orientation rules."""
    t = str(g.point_group_type())
    code = PG.index(t) + 1 if t in PG else None
    if t == "mm2":
        ax = twofold_axes(g, True)
        code = {(0, 0, 1): 7, (0, 1, 0): 8, (1, 0, 0): 9}.get(next(iter(ax))) if len(ax) == 1 else None
    elif t == "-42m":
        ax = twofold_axes(g, True) - {(0, 0, 1)}
        code = 16 if ax <= {(1, 0, 0), (0, 1, 0)} else 17 if ax <= {(1, 1, 0), (1, -1, 0)} else None
    elif t in ("32", "3m", "-3m") and not r["hm"].endswith(":R"):
        ax = twofold_axes(g, False) - {(0, 0, 1)}
        base = {"32": 21, "3m": 22, "-3m": 23}[t]
        code = base if ax <= SECONDARY else base + 3 if ax <= TERTIARY else None
    elif t in ("32", "3m", "-3m"):
        code = {"32": 21, "3m": 22, "-3m": 23}[t]
    elif t == "-62m":
        ax = twofold_axes(g, True)
        code = 32 if ax <= SECONDARY else 33 if ax <= TERTIARY else None
    return code


def cctbx_symbols(r):
    """The row's setting as cctbx names it, or None when it has no such name."""
    hm = r["hm"]
    if r["note"].startswith("2") and not hm.endswith(":1"):
        hm += ":2"
    elif r["note"] == "H":
        hm += ":H"
    try:
        return sgtbx.space_group_symbols(hm)
    except RuntimeError:
        return None


def cctbx_symbol(r):
    """The Hall symbol cctbx gives the row's setting, or None."""
    s = cctbx_symbols(r)
    return None if s is None else s.hall()


def cctbx_note(s):
    """The setting note of a cctbx setting: its origin or axes choice ("1",
    "2", "H", "R") followed by its cell choice and axes ("b1", "-b3", "cab")."""
    e = s.extension()
    return (e if e != "\x00" else "") + s.qualifier()


def check_spgr(spgr):
    named = 0
    for r in spgr:
        g = sgtbx.space_group(r["hall"])
        if g.type().number() != r["number"]:
            fail("row %d %s: type %d, not %d" % (r["row"], r["hm"], g.type().number(), r["number"]))
        laue = str(g.laue_group_type())
        want_laue = {"-3": 6, "-3m": 7}[laue] if r["hm"].endswith(":R") else \
            ({"-3m": 9 if expected_pg_code(g, r) in (21, 22, 23) else 10}.get(laue) or LAUE.index(laue) + 1)
        if r["laue"] != want_laue:
            fail("row %d %s: Laue code %d, oracle %d" % (r["row"], r["hm"], r["laue"], want_laue))
        want_pg = expected_pg_code(g, r)
        if r["pg"] != want_pg:
            fail("row %d %s: point-group code %d, oracle %s" % (r["row"], r["hm"], r["pg"], want_pg))
        centric = r["hall"].startswith("-") or r["hm"].endswith(":1")
        if g.is_centric() != centric or (r["hm"].endswith(":1") and r["hall"].startswith("-")):
            fail("row %d %s: centre of symmetry" % (r["row"], r["hm"]))
        lattice = "P" if r["hm"].endswith(":R") else r["hm"][0]
        if r["hall"].lstrip("-")[0] != lattice:
            fail("row %d %s: lattice letter" % (r["row"], r["hm"]))
        symbols = cctbx_symbols(r)
        if symbols is not None:
            named += 1
            if op_set(sgtbx.space_group(symbols.hall())) != op_set(g):
                fail("row %d %s: the symbol names another group than the Hall symbol" % (r["row"], r["hm"]))
            # Row 113 stands among the rows of number 13 with their note.
            if cctbx_note(symbols) != r["note"] and r["row"] != 113:
                fail("row %d %s: setting note %r, cctbx %r" % (r["row"], r["hm"], r["note"], cctbx_note(symbols)))
    if named < 580:
        fail("only %d rows compared with the oracle's symbols" % named)
    # Rows of one number describe one type; two numbers never share a type.
    print("spgr: 612 rows checked (number, Laue, point group and orientation, centre, lattice, setting note); "
          "%d compared with the oracle's own symbols" % named)


def ops_int(hall, den):
    """Rotation matrices and translations (in 1/den of the edge) of the group."""
    g = sgtbx.space_group(hall)
    R, T = [], []
    for op in g.all_ops():
        R.append(op.r().num())
        t = op.t()
        T.append([x * den // t.den() for x in t.num()])
    return np.array(R, dtype=np.int64).reshape(-1, 3, 3), np.array(T, dtype=np.int64), g.order_z()


def uncovered(R, T, box, P, den):
    """Points of P (columns, in 1/den) with no image in the closed box (in 24ths)."""
    lo = np.array(box[:3]) * (den // 24)
    ext = (np.array(box[3:]) - np.array(box[:3])) * (den // 24)
    left = np.ones(P.shape[1], bool)
    for r, t in zip(R, T):
        idx = np.flatnonzero(left)
        if idx.size == 0:
            break
        X = (r @ P[:, idx] + t[:, None] - lo[:, None]) % den
        left[idx[(X <= ext[:, None]).all(axis=0)]] = False
    return int(left.sum())


def grid(m, den):
    step = den // m
    a = np.arange(m, dtype=np.int64) * step + step // 2
    return np.array(np.meshgrid(a, a, a, indexing="ij")).reshape(3, -1)


def check_asu(spgr):
    # In units of 1/96: the box limits (24ths) and the translations (12ths, 8ths) are whole.
    den = 96
    coarse = grid(24, den)   # one point inside each cell of the 1/24 grid
    fine = grid(48, den)
    rng = np.random.default_rng(12345)
    rand = rng.integers(0, den * 1000, size=(3, 4000)).astype(np.int64)
    ratios = {}
    replaced = {362, 400, 429, 458, 477, 541}
    for r in spgr:
        box = r["asu"]
        ext = [box[i + 3] - box[i] for i in range(3)]
        if min(ext) <= 0 or max(ext) > 24:
            fail("row %d %s: box extents %s" % (r["row"], r["hm"], ext))
            continue
        R, T, order = ops_int(r["hall"], den)
        # With signed-permutation rotations the images of the box are unions of
        # cells of the 1/24 grid, so the coarse grid decides exactly; other
        # groups are sampled finely and at random points.
        axial = all(sorted(abs(x) for x in m.flatten()) == [0, 0, 0, 0, 0, 0, 1, 1, 1] for m in R)
        n = uncovered(R, T, box, coarse, den)
        if not axial:
            n += uncovered(R, T, box, fine, den)
            Rr, Tr, _ = ops_int(r["hall"], den * 1000)
            n += uncovered(Rr, Tr, box, rand, den * 1000)
        if n:
            fail("row %d %s: %d sample points without an image in the box %s" % (r["row"], r["hm"], n, box))
        if r["row"] not in replaced:
            ratio = Fraction(ext[0] * ext[1] * ext[2] * order, 24 ** 3)
            ratios[ratio] = ratios.get(ratio, 0) + 1
    want = {Fraction(1): 448, Fraction(4, 3): 18, Fraction(3, 2): 3, Fraction(2): 54, Fraction(8, 3): 9,
            Fraction(3): 26, Fraction(4): 9, Fraction(6): 37, Fraction(27, 4): 2}
    if ratios != want:
        fail("box volume ratios %s" % sorted(ratios.items()))
    print("asu: 612 boxes cover the cell; ratios of the 606 tabulated boxes as stated")


def check_generators(spgr, gens):
    first_hm = {}
    for r in spgr:
        first_hm.setdefault(r["hm"], r)
    for gr in gens:
        r = first_hm.get(gr["symbol"].upper())
        if r is None or r["number"] != gr["number"]:
            fail("generator row %d: no space-group row %s" % (gr["number"], gr["symbol"]))
            continue
        if not gr["list"].startswith(" "):
            fail("generator row %d: no leading blank" % gr["number"])
        g = sgtbx.space_group()
        for text in gr["list"].split(";"):
            g.expand_smx(sgtbx.rt_mx(text.strip()))
        if op_set(g) != op_set(sgtbx.space_group(r["hall"])):
            fail("generator row %d %s: generates another group than %s" % (gr["number"], gr["symbol"], r["hall"]))
    print("generators: 230 rows generate the groups of their standard rows")


def point_of(text, values=(Fraction(1376, 10000), Fraction(3183, 10000), Fraction(613, 10000))):
    """The point of a coordinate text with generic values for x, y, z."""
    env = {"x": values[0], "y": values[1], "z": values[2]}
    out = []
    for comp in text.split(","):
        expr = comp
        for v in "xyz":
            expr = expr.replace("2" + v, "2*" + v)
        expr = "".join("Fraction(%s)" % c if c.isdigit() else c for c in expr)
        out.append(eval(expr, {"Fraction": Fraction}, env))
    return out


def wyckoff_letters(g, texts, transform=None):
    """(letter, multiplicity, free parameters) of each text in group g."""
    sgi = sgtbx.space_group_info(group=g)
    cell = sgi.any_compatible_unit_cell(volume=1000)
    table = sgi.wyckoff_table()
    general = table.position(0).letter()  # positions run from the general one to "a"
    out = []
    for t in texts:
        p = point_of(t)
        if transform is not None:
            p = transform(p)
        site = [float(x) for x in p]
        ss = sgtbx.site_symmetry(cell, g, site, 0.001, True)
        m = table.mapping(ss)
        pos = m.position()
        letter = "general" if pos.letter() == general else pos.letter()
        out.append((letter, pos.multiplicity(), ss.site_constraints().n_independent_params()))
    return out, table.size() - 1


ORIGIN_SHIFTS = {48: (3, 3, 3, 4), 50: (3, 3, 0, 4), 59: (3, 3, 0, 4), 68: (0, 3, 3, 4), 70: (1, 1, 1, 8),
                 85: (3, 1, 0, 4), 86: (1, 1, 1, 4), 126: (1, 1, 1, 4), 88: (0, 2, 1, 8), 125: (1, 1, 0, 4),
                 129: (1, 3, 0, 4), 130: (1, 3, 0, 4), 133: (1, 3, 1, 4), 134: (1, 3, 1, 4), 137: (1, 3, 1, 4),
                 138: (1, 3, 1, 4), 141: (0, 6, 1, 8), 142: (0, 6, 1, 8), 201: (1, 1, 1, 4), 222: (1, 1, 1, 4),
                 224: (1, 1, 1, 4), 203: (1, 1, 1, 8), 227: (1, 1, 1, 8), 228: (3, 3, 3, 8)}


def check_wyckoff(spgr, wyck):
    info = {}
    for w in wyck:
        r = spgr[w["spgr_row"] - 1]
        if r["hm"] != w["hm"]:
            fail("Wyckoff key %s is not the symbol of its row" % w["hm"])
            continue
        g = sgtbx.space_group(r["hall"])
        got, n_special = wyckoff_letters(g, w["texts"])
        info[w["hm"]] = (r, g, got)
        if len(w["texts"]) != n_special:
            fail("%s: %d texts, %d special positions" % (w["hm"], len(w["texts"]), n_special))
        letters = [x[0] for x in got]
        if len(set(letters)) != len(letters) or "general" in letters:
            fail("%s: texts on the same or on the general position %s" % (w["hm"], letters))
        for t, (_, _, free) in zip(w["texts"], got):
            if len({c for c in t if c in "xyz"}) != free:
                fail("%s: text %s has not the free parameters of its site" % (w["hm"], t))
        if w["hm"] not in ("F D -3 M:1", "F D -3 M"):
            keys = [(m, free) for _, m, free in got]
            if keys != sorted(keys):
                fail("%s: multiplicities or kinds out of order" % w["hm"])
    # Rows of one number list the same positions in the same order, except
    # cell choices 2 and 3 of numbers 12 to 15, whose letters (as cctbx and
    # spglib give them) put pairs of the positions the other way round.
    letter_order_of_their_own = {"I 2/M", "P 2/N", "P 21/N", "P 21/A", "A 2/N"}

    def same_positions(a, b, transform, what):
        if a not in info or b not in info:
            fail("rows %s / %s missing" % (a, b))
            return
        w_b = info[b]
        texts_a = [w for w in wyck if w["hm"] == a][0]["texts"]
        moved, _ = wyckoff_letters(w_b[1], texts_a, transform)
        ours, theirs = [x[0] for x in moved], [x[0] for x in w_b[2]]
        if b in letter_order_of_their_own:
            if ours == theirs or sorted(ours) != sorted(theirs):
                fail("%s -> %s (%s): not the same positions in another order" % (a, b, what))
        elif ours != theirs:
            fail("%s -> %s (%s): positions in another order" % (a, b, what))
    pairs = 0
    by_number = {}
    for w in wyck:
        by_number.setdefault(info[w["hm"]][0]["number"], []).append(w["hm"])
    for n, keys in by_number.items():
        if len(keys) != 2 and not (3 <= n <= 15 and len(keys) == 3):
            continue
        if 3 <= n <= 15:
            c1, c2, c3 = keys
            same_positions(c1, c2, lambda p: [-p[2], p[1], p[0] - p[2]], "cell choice 2")
            same_positions(c1, c3, lambda p: [p[2] - p[0], p[1], -p[0]], "cell choice 3")
            pairs += 2
        elif keys[1].endswith(":R"):
            same_positions(keys[1], keys[0], lambda p: [(2 * p[0] - p[1] - p[2]) / 3, (p[0] + p[1] - 2 * p[2]) / 3,
                                                        (p[0] + p[1] + p[2]) / 3], "rhombohedral axes")
            pairs += 1
        else:
            s = ORIGIN_SHIFTS[n]
            shift = [Fraction(s[i], s[3]) for i in range(3)]
            same_positions(keys[0], keys[1], lambda p: [p[i] - shift[i] for i in range(3)], "origin choice")
            pairs += 1
    print("wyckoff: 273 rows, %d texts checked (sites, free parameters, order); %d row pairs map position by "
          "position" % (sum(len(w["texts"]) for w in wyck), pairs))


def affine(text):
    """x' = P x + p of a text such as "z-1/4,-x+y,-x-y": (P, p) in fractions."""
    P, p = [], []
    for comp in text.strip().split(","):
        row = [Fraction(0)] * 3
        const = Fraction(0)
        i = 0
        while i < len(comp):
            j = i + 1
            while j < len(comp) and comp[j] not in "+-":
                j += 1
            term = comp[i:j]
            i = j
            sign = -1 if term.startswith("-") else 1
            term = term.lstrip("+-")
            if term[-1] in "xyz":
                row["xyz".index(term[-1])] += sign * (int(term[:-1]) if term[:-1] else 1)
            else:
                const += sign * Fraction(term)
        P.append(row)
        p.append(const)
    return P, p


def mat_mul(A, B):
    return [[sum(A[i][k] * B[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def mat_vec(A, v):
    return [sum(A[i][k] * v[k] for k in range(3)) for i in range(3)]


def det(A):
    return (A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) - A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0])
            + A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]))


def inverse(A):
    d = det(A)
    return [[(A[(j + 1) % 3][(i + 1) % 3] * A[(j + 2) % 3][(i + 2) % 3]
              - A[(j + 1) % 3][(i + 2) % 3] * A[(j + 2) % 3][(i + 1) % 3]) / d for j in range(3)] for i in range(3)]


def conjugated_ops(hall, text):
    """The operators of the group conjugated with x' = P x + p, translations mod 1."""
    P, p = affine(text)
    Pi = inverse(P)
    out = set()
    for op in sgtbx.space_group(hall).all_ops():
        Rm = [[Fraction(x) for x in op.r().num()[3 * i:3 * i + 3]] for i in range(3)]
        t = [Fraction(x, op.t().den()) for x in op.t().num()]
        R2 = mat_mul(mat_mul(P, Rm), Pi)
        t2 = [a + b - c for a, b, c in zip(mat_vec(P, t), p, mat_vec(R2, p))]
        out.add((tuple(tuple(x) for x in R2), tuple(x % 1 for x in t2)))
    return out


def rows_ops(hall):
    out = set()
    for op in sgtbx.space_group(hall).all_ops():
        Rm = tuple(tuple(Fraction(x) for x in op.r().num()[3 * i:3 * i + 3]) for i in range(3))
        out.add((Rm, tuple(Fraction(x, op.t().den()) % 1 for x in op.t().num())))
    return out


def check_equiv(spgr, equiv):
    first = {}
    for r in spgr:
        if r["row"] != 113:
            first.setdefault(r["number"], r)
    rhombo = {146, 148, 155, 160, 161, 166, 167}
    centring = {"P": 1, "A": 2, "B": 2, "C": 2, "I": 2, "R": 3, "F": 4}
    for e in equiv:
        n = e["number"]
        r = first[n]
        for col, text in zip(("ml", "ko", "bc", "za"), e["texts"]):
            P, p = affine(text)
            d = det(P)
            want = {"ml": 1, "ko": -1 if n in (26, 30, 62, 63, 64) else 3 if n in rhombo else 1,
                    "bc": centring[r["hm"][0]], "za": 3 if n in rhombo else 1}[col]
            if d != want:
                fail("equiv %d %s: determinant %s, not %s" % (n, col, d, want))
            if any((c * 24).denominator != 1 for c in p):
                fail("equiv %d %s: constant not in 24ths" % (n, col))
            if any(x.denominator != 1 for R2, _ in conjugated_ops(r["hall"], text) for row in R2 for x in row):
                fail("equiv %d %s: conjugated rotations not integral" % (n, col))
        if n in rhombo:
            r_row = [x for x in spgr if x["number"] == n and x["hm"].endswith(":R")][0]
            if conjugated_ops(r["hall"], e["texts"][2]) != rows_ops(r_row["hall"]):
                fail("equiv %d: bc does not carry hexagonal onto rhombohedral axes" % n)
        if n in (48, 50, 59, 68, 85, 86, 125, 126, 129, 130, 133, 134, 137, 138, 201, 222, 224):
            o2 = [x for x in spgr if x["number"] == n and x["note"].startswith("2")][0]
            if conjugated_ops(r["hall"], e["texts"][0]) != rows_ops(o2["hall"]):
                fail("equiv %d: ml does not carry origin choice 1 onto origin choice 2" % n)
    print("equiv: 230 rows, 920 texts checked (determinants, integral rotations, 24ths, R axes, origins)")


def main():
    dump, part = sys.argv[1], sys.argv[2]
    spgr, gens, wyck, equiv = load(dump)
    {"spgr": lambda: check_spgr(spgr), "asu": lambda: check_asu(spgr),
     "generators": lambda: check_generators(spgr, gens), "wyckoff": lambda: check_wyckoff(spgr, wyck),
     "equiv": lambda: check_equiv(spgr, equiv)}[part]()
    for f in FAILURES[:50]:
        print("FAIL:", f)
    if FAILURES:
        print("%d failures" % len(FAILURES))
        sys.exit(1)


if __name__ == "__main__":
    main()
