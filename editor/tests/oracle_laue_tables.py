"""The Laue-class tables of the microstructure and shift dialogs against
invariant theory, with spglib's rotations and numpy:

- the quadratic (D2_) terms of each shift class: as many as the quadratic
  forms in (h, k, l) the class leaves invariant;
- the quartic terms (S_ strain, D4_ shift): as many as the invariant quartic
  forms, except the classes pinned below, which hold fewer (the control file
  the refinement program reads holds that many);
- the spherical harmonics per l: as many as the invariant real harmonics of
  degree l (character formula), each class of a shared row counted as the
  lower class of the row (4/mmm as 4/m, 6/mmm as 6/m, m3m as m3);
- every S_/D2_/D4_ label names a monomial, and every Y label a harmonic, that
  occurs in the class's invariant basis, and the labels' monomials give as
  many independent invariants as there are labels (the classes that hold
  fewer terms than invariants: those of the class one step up, 4/mmm for 4/m,
  6/mmm for the trigonal classes in hexagonal axes; -3R and -3mR in
  rhombohedral axes give two (the D2_ terms one), their labels pairing
  within one orbit).

    python3 oracle_laue_tables.py editor/pendrask_micro_tables.inc editor/pendrask_shift_tables.inc
"""
import itertools
import math
import re
import sys

import numpy as np
import spglib

HALL = {h["hall_symbol"]: n for n, h in ((n, spglib.get_spacegroup_type(n)) for n in range(1, 531))}


def rotations(hall):
    return [np.array(r, dtype=float) for r in spglib.get_symmetry_from_database(HALL[hall])["rotations"]]


# The groups a class text stands for; a label set must fit one of them.
GROUPS = {
    "-1": ["-P 1"], "1 2/m 1": ["-P 2y"], "1 1 2/m": ["-P 2"], "2/m": ["-P 2y", "-P 2"], "mmm": ["-P 2 2"],
    "4/m": ["-P 4"], "4/mmm": ["-P 4 2"], "-3R": ["-P 3*"], "-3mR": ["-P 3* 2"], "-3": ["-P 3"], "-3H": ["-P 3"],
    "-3m1": ['-P 3 2"'], "-31m": ["-P 3 2"], "-3mH": ['-P 3 2"', "-P 3 2"], "6/m": ["-P 6"], "6/mmm": ["-P 6 2"],
    "m3": ["-P 2 2 3"], "m3m": ["-P 4 2 3"],
}
# Quartic counts below the invariant count: class -> (invariants, table).
PINNED_QUARTIC = {"4/m": (5, 4), "-3R": (5, 4), "-3": (5, 3), "-3H": (5, 3), "-3m1": (4, 3), "-31m": (4, 3)}
# The labels of such a class are the invariant basis of a larger class (the
# term the table leaves out is the one that class does not have).
QUARTIC_AS = {"4/m": "-P 4 2", "-3R": "-P 3* 2", "-3": "-P 6 2", "-3H": "-P 6 2", "-3m1": "-P 6 2", "-31m": "-P 6 2"}
# In rhombohedral axes S_400 and S_004, S_112 and S_211 are one orbit each: four labels, two invariants.
QUARTIC_RANK = {"-3R": 2, "-3mR": 2}
# Likewise D2_200 and D2_002 of the shift classes there: one invariant.
D2_RANK = {"-3R": 1, "-3mR": 1}
# The harmonics of a shared row are those of its lower class.
SH_AS = {"4/mmm": "4/m", "6/mmm": "6/m", "m3m": "m3"}

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def read_classes(path, name):
    text = open(path, encoding="utf-8").read()
    block = text[text.index(name):]
    block = block[:block.index("}};")]
    return [(t, int(code), heads.split())
            for t, code, heads in re.findall(r'\{\d+, "([^"]*)", (-?\d+), (?:\d+, )+"([^"]*)"\}', block)]


def monomials(degree):
    return [e for e in itertools.product(range(degree + 1), repeat=3) if sum(e) == degree]


def reynolds(rots, degree):
    """The average over the group of the action h -> hR on the monomials of a degree."""
    mons = monomials(degree)
    index = {m: i for i, m in enumerate(mons)}
    total = np.zeros((len(mons), len(mons)))
    for r in rots:
        for j, m in enumerate(mons):
            # (hR)_i = sum_k h_k R[k, i]: expand prod_i ((hR)_i)^m_i into monomials
            poly = {(0, 0, 0): 1.0}
            for i in range(3):
                for _ in range(m[i]):
                    nxt = {}
                    for e, c in poly.items():
                        for k in range(3):
                            if r[k, i]:
                                f = list(e)
                                f[k] += 1
                                nxt[tuple(f)] = nxt.get(tuple(f), 0.0) + c * r[k, i]
                    poly = nxt
            for e, c in poly.items():
                total[index[e], j] += c
    return mons, total / len(rots)


def invariant_rank(rots, degree):
    return np.linalg.matrix_rank(reynolds(rots, degree)[1], tol=1e-9)


def monomial_in_basis(rots, degree, exps):
    mons, p = reynolds(rots, degree)
    return np.abs(p[mons.index(exps)]).max() > 1e-9


def label_rank(rots, degree, labels):
    """How many independent invariants the labels' monomials give."""
    if not labels:
        return 0
    mons, p = reynolds(rots, degree)
    return np.linalg.matrix_rank(np.array([p[:, mons.index(exps_of(h))] for h in labels]), tol=1e-9)


def exps_of(label):
    digits = label.split("_")[1]
    return tuple(int(c) for c in digits)


def metric_basis(hall):
    """Columns: direct lattice vectors in Cartesian axes (cubic, tetragonal, hexagonal,
    rhombohedral or orthorhombic cells)."""
    if hall.endswith(" 2 3"):
        return np.identity(3)
    if "4" in hall:
        return np.diag([1.0, 1.0, 1.7])
    if ("3" in hall and "*" not in hall) or "6" in hall:
        return np.array([[1.0, -0.5, 0.0], [0.0, math.sqrt(3) / 2, 0.0], [0.0, 0.0, 1.6]])
    if "*" in hall:
        c = math.cos(math.radians(70.0))
        ax = np.array([1.0, 0.0, 0.0])
        bx = np.array([c, math.sqrt(1 - c * c), 0.0])
        cx = c
        cy = (c - c * c) / math.sqrt(1 - c * c)
        cz = math.sqrt(1 - cx * cx - cy * cy)
        return np.column_stack([ax, bx, np.array([cx, cy, cz])])
    return np.diag([1.0, 1.3, 1.7])


def cartesian(hall):
    a = metric_basis(hall)
    rots = [a @ r @ np.linalg.inv(a) for r in rotations(hall)]
    if any(np.abs(r @ r.T - np.identity(3)).max() > 1e-9 for r in rots):
        sys.exit("the cell of %s does not keep its rotations orthogonal" % hall)
    return rots


def assoc_legendre(l, m, x):
    pmm = np.ones_like(x)
    somx2 = np.sqrt(np.maximum(0.0, 1 - x * x))
    fact = 1.0
    for _ in range(m):
        pmm = pmm * fact * somx2
        fact += 2.0
    if l == m:
        return pmm
    pmmp1 = x * (2 * m + 1) * pmm
    if l == m + 1:
        return pmmp1
    for ll in range(m + 2, l + 1):
        pll = ((2 * ll - 1) * x * pmmp1 - (ll + m - 1) * pmm) / (ll - m)
        pmm, pmmp1 = pmmp1, pll
    return pmmp1


def real_harmonic(l, m, sign, pts):
    z = pts[:, 2]
    phi = np.arctan2(pts[:, 1], pts[:, 0])
    p = assoc_legendre(l, m, z)
    return p * (np.cos(m * phi) if sign != "-" else np.sin(m * phi))


rng = np.random.default_rng(7)
POINTS = rng.normal(size=(400, 3))
POINTS /= np.linalg.norm(POINTS, axis=1)[:, None]


def harmonic_in_basis(hall, l, m, sign):
    rots = cartesian(hall)
    avg = sum(real_harmonic(l, m, sign, POINTS @ r.T) for r in rots) / len(rots)
    return np.abs(avg).max() > 1e-7


def sh_counts(hall, lmax):
    counts = []
    for l in range(0, lmax + 1, 2):
        total = 0.0
        for r in rotations(hall):
            if round(np.linalg.det(r)) < 0:
                r = -r
            cos_t = max(-1.0, min(1.0, (np.trace(r) - 1) / 2))
            t = math.acos(cos_t)
            total += 2 * l + 1 if abs(t) < 1e-9 else math.sin((2 * l + 1) * t / 2) / math.sin(t / 2)
        counts.append(round(total / len(rotations(hall))))
    return counts


strain = read_classes(sys.argv[1], "strain_classes")
size = read_classes(sys.argv[1], "size_classes")
shift = read_classes(sys.argv[2], "shift_classes")
check(len(strain) == 15 and len(size) == 11 and len(shift) == 15, "table sizes 15, 11, 15")

# Quartic strain and D2_/D4_ shift coefficients.
for table, name in ((strain, "strain"), (shift, "shift")):
    for text, code, heads in table:
        d2 = [h for h in heads if h.startswith("D2_")]
        d4 = [h for h in heads if h.startswith(("D4_", "S_"))]
        hall = GROUPS[text][0]
        rots = rotations(hall)
        if name == "shift":
            check(len(d2) == invariant_rank(rots, 2), "%s %s: %d D2_ terms, %d invariants" % (name, text, len(d2), invariant_rank(rots, 2)))
        inv4 = invariant_rank(rots, 4)
        want = PINNED_QUARTIC.get(text, (inv4, inv4))
        check(want[0] == inv4, "%s %s: %d quartic invariants, pinned %d" % (name, text, inv4, want[0]))
        check(len(d4) == want[1], "%s %s: %d quartic terms, expected %d" % (name, text, len(d4), want[1]))
        big = rotations(QUARTIC_AS.get(text, hall))
        r4 = label_rank(big, 4, d4)
        check(r4 == QUARTIC_RANK.get(text, len(d4)), "%s %s: the quartic labels give %d invariants" % (name, text, r4))
        if name == "shift":
            r2 = label_rank(rots, 2, d2)
            check(r2 == D2_RANK.get(text, len(d2)), "%s %s: the D2_ labels give %d invariants" % (name, text, r2))
        for h in d2:
            check(monomial_in_basis(rots, 2, exps_of(h)), "%s %s: %s not in the invariant basis" % (name, text, h))
        for h in d4:
            check(monomial_in_basis(rots, 4, exps_of(h)), "%s %s: %s not in the invariant basis" % (name, text, h))

# Spherical harmonics.
for text, code, heads in size:
    lower = SH_AS.get(text, text)
    per_l = {}
    for h in heads:
        per_l[int(h[1])] = per_l.get(int(h[1]), 0) + 1
    lmax = max(per_l)
    fits = []
    for hall in GROUPS[lower]:
        counts = sh_counts(hall, lmax)
        ok = all(per_l.get(l, 0) == counts[l // 2] for l in range(0, lmax + 1, 2))
        if heads[0].startswith("Y"):
            for h in heads:
                l, m, sign = int(h[1]), int(h[2]), h[3:]
                if sign:
                    ok = ok and harmonic_in_basis(hall, l, m, sign)
                else:
                    ok = ok and (harmonic_in_basis(hall, l, m, "+") or harmonic_in_basis(hall, l, m, "-"))
        fits.append(ok)
        if lower != text:
            # The shared row is not the upper class's own set.
            up = sh_counts(GROUPS[text][0], lmax)
            check(up != counts, "harmonics %s: the row of %s fits it as well" % (text, lower))
    check(any(fits), "harmonics %s (code %d): labels %s fit none of %s" % (text, code, heads, GROUPS[lower]))

if failures:
    sys.exit("\n".join(failures))
print("Laue tables: %d strain, %d harmonic, %d shift classes checked" % (len(strain), len(size), len(shift)))
