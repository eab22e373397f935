"""The reduced forms and the cell reduction of the trial-and-error indexer
against cctbx and spglib.

    plinnar_reduction_oracle.py <dump program> forms|reduct

forms: a metric built to the conditions of each of the 44 reduced forms gives
its own form; its lattice class is cctbx's Bravais type of the metric
(lattice_symmetry.group in the reference setting); the conventional matrix has
|det| = the centring multiplicity and the conventional cell has cctbx's
reference-setting volume; metrics 0.04 A**2 off a condition keep the form,
0.06 off leave it.
reduct: 1,000 seeded random cells and the same cells on random unimodular
bases (entries up to 2): the reduced A, B, C against uctbx niggli_cell() and
spglib.niggli_reduce within 0.05 A**2, the volume within 1e-4 (relative), the
lattice class against lattice_symmetry.
"""
import random
import subprocess
import sys

import numpy as np
import spglib
from cctbx import sgtbx, uctbx
from cctbx.sgtbx import bravais_types, lattice_symmetry

DUMP, MODE = sys.argv[1], sys.argv[2]
failures = []


def fail(msg):
    failures.append(msg)
    if len(failures) <= 25:
        print("FAIL:", msg)


def run(mode, text):
    r = subprocess.run([DUMP, mode], input=text, capture_output=True, text=True, check=False)
    if r.returncode != 0:
        raise SystemExit("dump program failed: %s %s" % (r.returncode, r.stderr))
    return [l.split() for l in r.stdout.splitlines()]


CLASS = {1: "cF", 2: "hR", 3: "cP", 4: "cI", 5: "tI", 6: "oI", 7: "mC", 8: "tP", 9: "hP", 10: "oC", 11: "aP",
         12: "oF", 13: "oP", 14: "mP"}
MULT = {"P": 1, "C": 2, "I": 2, "F": 4, "R": 3}


def bravais(uc, delta=0.5):
    g = lattice_symmetry.group(uc, max_delta=delta)
    sgi = sgtbx.space_group_info(group=g)
    ref = sgi.reference_setting()
    return str(bravais_types.bravais_lattice(group=ref.group())), uc.change_basis(sgi.change_of_basis_op_to_reference_setting())


def uc_of_metric(A, B, C, D, E, F):
    return uctbx.unit_cell(metrical_matrix=(A, B, C, F, E, D))


# One metric per form (A, B, C, D, E, F, type), each written to its row's
# conditions with generic free values; 44 twice: the |F| > t row and the
# catch-all of type 2 metrics.
T3 = 10.0 / 3
FORMS = [
    (1, 10, 10, 10, 5, 5, 5, 1), (2, 10, 10, 10, 3, 3, 3, 1), (3, 10, 10, 10, 0, 0, 0, 2),
    (4, 10, 10, 10, -3, -3, -3, 2), (5, 10, 10, 10, -T3, -T3, -T3, 2), (6, 10, 10, 10, -3, -3, -4, 2),
    (7, 10, 10, 10, -4, -3, -3, 2), (8, 10, 10, 10, -2, -3, -5, 2),
    (9, 10, 10, 15, 5, 5, 5, 1), (10, 10, 10, 15, 2, 2, 3, 1), (11, 10, 10, 15, 0, 0, 0, 2),
    (12, 10, 10, 15, 0, 0, -5, 2), (13, 10, 10, 15, 0, 0, -3, 2), (14, 10, 10, 15, -2, -2, -3, 2),
    (15, 10, 10, 15, -5, -5, 0, 2), (16, 10, 10, 15, -2, -2, -6, 2), (17, 10, 10, 15, -2, -3, -5, 2),
    (18, 10, 15, 15, 2.5, 5, 5, 1), (19, 10, 15, 15, 3, 5, 5, 1), (20, 10, 15, 15, 3, 2, 2, 1),
    (21, 10, 15, 15, 0, 0, 0, 2), (22, 10, 15, 15, -7.5, 0, 0, 2), (23, 10, 15, 15, -3, 0, 0, 2),
    (24, 10, 15, 15, -(15 - T3) / 2, -T3, -T3, 2), (25, 10, 15, 15, -3, -2, -2, 2),
    (26, 10, 12, 15, 2.5, 5, 5, 1), (27, 10, 12, 15, 3, 5, 5, 1), (28, 10, 12, 15, 2, 5, 4, 1),
    (29, 10, 12, 15, 2, 4, 5, 1), (30, 10, 12, 15, 6, 2, 4, 1), (31, 10, 12, 15, 1, 2, 3, 1),
    (32, 10, 12, 15, 0, 0, 0, 2), (33, 10, 12, 15, 0, -3, 0, 2), (34, 10, 12, 15, 0, 0, -3, 2),
    (35, 10, 12, 15, -3, 0, 0, 2), (36, 10, 12, 15, 0, -5, 0, 2), (37, 10, 12, 15, -3, -5, 0, 2),
    (38, 10, 12, 15, 0, 0, -5, 2), (39, 10, 12, 15, -3, 0, -5, 2), (40, 10, 12, 15, -6, 0, 0, 2),
    (41, 10, 12, 15, -6, -3, 0, 2), (42, 10, 12, 15, -6, -5, 0, 2), (43, 10, 12, 15, -5, -4, -2, 2),
    (44, 10, 12, 15, -1, -2, -3, 2), (44, 10, 12, 15, -2, -1.5, 0, 2),
]
# The element moved 0.06 off its condition (none for the catch-all rows and
# for the |F| > t row of form 44, whose signs hold anyway); form 23 needs E
# and F exactly zero, so 1e-4 already leaves it.
OUTSIDE = {1: 3, 2: 4, 3: 3, 4: 3, 5: 3, 6: 3, 7: 4, 8: 5, 9: 3, 10: 3, 11: 3, 12: 5, 13: 3, 14: 4, 15: 3, 16: 4,
           17: 5, 18: 3, 19: 4, 20: 4, 21: 3, 22: 3, 24: 3, 25: 5, 26: 3, 27: 4, 28: 3, 29: 3, 30: 3, 38: 5, 34: 3,
           39: 4, 43: 3, 32: 3, 40: 3, 35: 4, 36: 4, 33: 3, 42: 3, 41: 3, 37: 4}


def metric_line(m):
    return "%.9g %.9g %.9g %.9g %.9g %.9g %d\n" % tuple(m)


def mode_forms():
    rows = [list(r[1:]) for r in FORMS]
    out = run("forms", "".join(metric_line(r) for r in rows))
    if len(out) != 45:
        fail("forms: %d answers for 45 metrics" % len(out))
        return
    for (form_no, *m), o in zip(FORMS, out):
        got_form, got_class, det = int(o[0]), int(o[1]), int(o[2])
        conv = [float(x) for x in o[3:9]]
        vconv = float(o[9])
        if got_form != form_no:
            fail("form %d: classified as %d" % (form_no, got_form))
            continue
        uc = uc_of_metric(*m[:6])
        bt, ref = bravais(uc)
        if CLASS[got_class] != bt:
            fail("form %d: class %s, cctbx %s" % (form_no, CLASS[got_class], bt))
        if det != MULT[bt[1]]:
            fail("form %d: |det| %d for a %s lattice" % (form_no, det, bt))
        if abs(vconv - ref.volume()) > 1e-3 * ref.volume():
            fail("form %d: conventional volume %.4f, cctbx reference %.4f" % (form_no, vconv, ref.volume()))
        if bt[0] != "m" and abs(sorted(conv[:3])[0] - sorted(ref.parameters()[:3])[0]) > 1e-3:
            fail("form %d: conventional edges %s, cctbx %s" % (form_no, conv[:3], ref.parameters()[:3]))
    # Just inside and just outside the tolerance.
    inside, outside, expect_in, expect_out = [], [], [], []
    for form_no, *m in FORMS:
        for e in (3, 4, 5):
            x = list(m)
            if form_no == 23 and e != 3:
                continue
            # F of form 16 depends on 2|D|: half the step keeps it inside.
            step = 0.02 if (form_no == 16 and e == 3) else 0.04
            x[e] += step if (m[6] == 1 or x[e] < 0) else -step
            inside.append(x)
            expect_in.append(form_no)
        if form_no in OUTSIDE or form_no == 23:
            e = OUTSIDE.get(form_no, 4)
            x = list(m)
            step = 1e-4 if form_no == 23 else 0.06
            x[e] += step if m[6] == 1 else -step
            outside.append(x)
            expect_out.append(form_no)
    for x, want, o in zip(inside, expect_in, run("forms", "".join(metric_line(r) for r in inside))):
        if int(o[0]) != want:
            fail("form %d moved 0.04 (%s): classified as %s" % (want, x[3:6], o[0]))
    for x, want, o in zip(outside, expect_out, run("forms", "".join(metric_line(r) for r in outside))):
        if int(o[0]) == want:
            fail("form %d moved off its condition (%s): still form %s" % (want, x[3:6], o[0]))
    print("forms: 45 rows, %d inside, %d outside" % (len(inside), len(outside)))


def random_cell(rng):
    while True:
        a, b, c = (rng.uniform(3, 15) for _ in range(3))
        al, be, ga = (rng.uniform(60, 120) for _ in range(3))
        try:
            uc = uctbx.unit_cell((a, b, c, al, be, ga))
        except Exception:
            continue
        if uc.volume() > 0.3 * a * b * c:
            return uc


def unimodular(rng):
    while True:
        m = [rng.randint(-2, 2) for _ in range(9)]
        M = np.array(m).reshape(3, 3)
        if round(abs(np.linalg.det(M))) == 1:
            return m


def input_volume(uc):
    f = np.float32
    a, b, c, al, be, ga = (f(float("%.7f" % x)) if k < 3 else f(float("%.6f" % x)) for k, x in enumerate(uc.parameters()))
    r = f(0.0174533)
    A, B, C = a * a, b * b, c * c
    D, E, F = c * b * np.cos(al * r), c * a * np.cos(be * r), b * a * np.cos(ga * r)
    G = np.array([[A, F, E], [F, B, D], [E, D, C]], dtype=float)
    return float(np.sqrt(np.linalg.det(G)))


def mode_reduct():
    rng = random.Random(20261227)
    cells = []
    for _ in range(500):
        uc = random_cell(rng).niggli_cell()
        cells.append(uc)
        # The basis that the matrix m (entries up to 2) reduces: the reduced
        # cell's vectors are the rows of m applied to it.
        m = unimodular(rng)
        M = np.array(m, dtype=float).reshape(3, 3)
        G = np.array(uc.metrical_matrix())
        G = np.array([[G[0], G[3], G[4]], [G[3], G[1], G[5]], [G[4], G[5], G[2]]])
        Mi = np.linalg.inv(M)
        Gt = Mi @ G @ Mi.T
        cells.append(uctbx.unit_cell(metrical_matrix=(Gt[0, 0], Gt[1, 1], Gt[2, 2], Gt[0, 1], Gt[0, 2], Gt[1, 2])))
    text = "".join("%.7f %.7f %.7f %.6f %.6f %.6f\n" % uc.parameters() for uc in cells)
    out = run("reduct", text)
    if len(out) != len(cells):
        fail("reduct: %d answers for %d cells" % (len(out), len(cells)))
        return
    n_diag = n_impossible = 0
    for i, (uc, o) in enumerate(zip(cells, out)):
        got = [float(x) for x in o[:6]]
        cls, found, vred = int(o[8]), int(o[9]), float(o[10])
        n_diag += int(o[18])
        n_impossible += int(o[19])
        if not found:
            fail("cell %d %s: no reduced cell found" % (i, uc.parameters()))
            continue
        nig = uc.niggli_cell().metrical_matrix()
        lat = np.array(uc.orthogonalization_matrix()).reshape(3, 3).T
        ok, red = spglib.niggli_reduce(lat), None
        red = np.array(ok)
        sp = sorted(float(np.dot(v, v)) for v in red)
        for k in range(3):
            if abs(got[k] - nig[k]) > 0.05:
                fail("cell %d %s: reduced %s, niggli_cell %s" % (i, uc.parameters(), got[:3], nig[:3]))
                break
            if abs(got[k] - sp[k]) > 0.05:
                fail("cell %d: reduced %s, spglib %s" % (i, got[:3], sp))
                break
        # The volume of the metric the program starts from: its single-precision
        # products with its own degree factor (a skewed input cell carries
        # their rounding into every reduced value).
        v_in = input_volume(uc)
        if abs(vred - v_in) > 1e-4 * v_in:
            fail("cell %d: reduced volume %.6f, of the input metric %.6f" % (i, vred, v_in))
        if abs(v_in - uc.volume()) > 1e-3 * uc.volume():
            fail("cell %d: input volume %.6f, cctbx %.6f" % (i, v_in, uc.volume()))
        # The 0.05 A**2 tolerance is no angle: the class must be cctbx's for
        # one of the angular tolerances around it.
        if not any(CLASS[cls] == bravais(uc.niggli_cell(), d)[0] for d in (0.01, 0.03, 0.1, 0.3, 1.0)):
            fail("cell %d %s: class %s, lattice_symmetry %s" % (i, uc.parameters(), CLASS[cls], bravais(uc, 0.5)[0]))
    print("reduct: %d cells, %d space-diagonal passes, %d without a reduced cell" % (len(cells), n_diag, n_impossible))


{"forms": mode_forms, "reduct": mode_reduct}[MODE]()
if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("ok")
