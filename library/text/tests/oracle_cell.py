"""Checks the unit cell of crystal_types against cctbx (uctbx, adptbx), gemmi and scipy.

Usage: oracle_cell.py <crystal_types_tests executable>

The executable's CellOracle.Dump case reads a table of cells and writes, per
cell, the record, the displacement-parameter conversions, two setting changes,
a rotation and the derivatives of both orthogonalisation matrices. Each value is
compared with the same quantity from the independent libraries, within a
tolerance of single-precision rounding (widened for nearly flat cells, whose
volume loses digits by cancellation). Cells that describe no real cell must be
rejected both here and by cctbx.
"""
import math
import os
import subprocess
import sys
import tempfile

import gemmi
import numpy as np
from cctbx import adptbx, uctbx
from scipy.spatial.transform import Rotation

ACCEPTED = [
    (5.43, 5.43, 5.43, 90, 90, 90),  # cubic
    (5, 5, 5, 0, 0, 0),  # zero angles stand for 90
    (4.2, 4.2, 9.8, 90, 90, 90),  # tetragonal
    (5, 6, 7, 90, 90, 90),  # orthorhombic
    (3.2, 3.2, 5.2, 90, 90, 120),  # hexagonal
    (5.4, 5.4, 5.4, 55.3, 55.3, 55.3),  # rhombohedral, acute
    (6, 6, 6, 105, 105, 105),  # rhombohedral, obtuse
    (7.1, 5.2, 9.3, 90, 104.5, 90),  # monoclinic, unique b
    (5, 6, 7, 90, 90, 112),  # monoclinic, unique c
    (5, 6, 7, 97, 90, 90),  # monoclinic, unique a
    (5, 6, 7, 80, 95, 110),  # triclinic
    (7.3, 8.9, 11.2, 101.2, 94.7, 117.6),  # triclinic
    (45.1, 61.3, 102.7, 90, 97.3, 90),  # a large cell
    (1.5, 1.5, 80, 90, 90, 120),  # long and thin
    (8, 9, 10, 89.999, 90.001, 90.0005),  # nearly right
    (3, 3, 3, 119.9, 119.9, 119.9),  # nearly flat
    (4, 4, 4, 10, 10, 10),  # acute, nearly flat
    (5, 6, 7, 60, 70, 128),  # triclinic, nearly flat
    (5, 6, 7, 1e-6, 90, 90),  # an angle below 1e-5 stands for 90
]
REJECTED = [
    (5, 6, 7, 130, 130, 130),
    (5, 6, 7, 60, 60, 120),
    (5, 6, 7, 30, 40, 100),
    (5, -6, 7, 90, 90, 90),
    (5, 6, 7, -90, 90, 90),
    (5, 6, 7, 200, 90, 90),
    (5, 6, 7, 90, 90, 180),
    (5, 0, 7, 90, 90, 90),
]
U = (0.021, 0.015, 0.034, 0.003, -0.004, 0.005)
SETTING = np.array([[1, 1, 0], [-1, 1, 0], [0, 0, 1]], dtype=float)  # rows: new vectors
ROT_AXIS, ROT_ANGLE = (1, 2, 3), 37.0

failures = []


def check(label, got, want, tol):
    got = np.asarray(got, dtype=float).ravel()
    want = np.asarray(want, dtype=float).ravel()
    scale = max(1.0, float(np.max(np.abs(want)))) if want.size else 1.0
    err = float(np.max(np.abs(got - want))) / scale if want.size else 0.0
    if not np.all(np.isfinite(got)) or err > tol:
        failures.append(f"{label}: got {got.tolist()} want {want.tolist()} (relative {err:.2e} > {tol:.1e})")


def run_dump(exe, cells):
    with tempfile.TemporaryDirectory() as tmp:
        inp, out = os.path.join(tmp, "cells.txt"), os.path.join(tmp, "dump.txt")
        with open(inp, "w") as f:
            for c in cells:
                f.write(" ".join(repr(float(x)) for x in c) + "\n")
        env = dict(os.environ, CELL_ORACLE_INPUT=inp, CELL_ORACLE_OUTPUT=out)
        subprocess.run([exe, "--gtest_filter=CellOracle.Dump"], env=env, check=True, stdout=subprocess.DEVNULL)
        blocks, cur = [], None
        for line in open(out):
            key, _, rest = line.rstrip("\n").partition(" ")
            if key == "cell":
                cur = {}
                blocks.append(cur)
            elif key == "error":
                cur["error"] = rest
            else:
                cur[key] = np.array([float(x) for x in rest.split()])
        return blocks


def col_major(v):
    return np.asarray(v).reshape(3, 3, order="F")


def frame_c_matrix(params):
    """Crystal-to-Cartesian matrix with z along c, x along a*, from gemmi's x-along-a matrix."""
    cell = gemmi.UnitCell(*params)
    orth = np.array(cell.orth.mat.tolist())
    frac = np.array(cell.frac.mat.tolist())
    z = orth[:, 2] / np.linalg.norm(orth[:, 2])
    x = frac[0, :] / np.linalg.norm(frac[0, :])  # a* in Cartesian components
    y = np.cross(z, x)
    return np.vstack([x, y, z]) @ orth


def frame_a_matrix(params):
    return np.array(gemmi.UnitCell(*params).orth.mat.tolist())


def derivatives(matrix_of, params):
    """Central differences of the matrix over the six parameters (angles per radian)."""
    d = np.zeros((3, 3, 6))
    for k in range(6):
        h = 1e-6 if k < 3 else math.degrees(1e-6)
        p, m = list(params), list(params)
        p[k] += h
        m[k] -= h
        d[:, :, k] = (matrix_of(p) - matrix_of(m)) / (2e-6)
    return d


def lengths_angles(basis):
    """Lengths and angles of three Cartesian vectors (columns)."""
    l = np.linalg.norm(basis, axis=0)
    ang = lambda i, j: math.degrees(math.acos(np.dot(basis[:, i], basis[:, j]) / (l[i] * l[j])))
    return l, [ang(1, 2), ang(0, 2), ang(0, 1)]


def main():
    exe = sys.argv[1]
    blocks = run_dump(exe, ACCEPTED + REJECTED)
    if len(blocks) != len(ACCEPTED) + len(REJECTED):
        print(f"expected {len(ACCEPTED) + len(REJECTED)} cells in the dump, got {len(blocks)}")
        return 1

    for params, b in zip(REJECTED, blocks[len(ACCEPTED):]):
        if "error" not in b:
            failures.append(f"{params}: accepted, expected a rejection")
        try:
            uctbx.unit_cell(params)
            failures.append(f"{params}: cctbx accepts this cell; the table is wrong")
        except (RuntimeError, ValueError):
            pass

    for given, b in zip(ACCEPTED, blocks[: len(ACCEPTED)]):
        if "error" in b:
            failures.append(f"{given}: rejected ({b['error']})")
            continue
        params = tuple(given[:3]) + tuple(a if a >= 1e-5 else 90.0 for a in given[3:])
        label = str(given)
        uc = uctbx.unit_cell(params)
        gc = gemmi.UnitCell(*params)
        cosines = [math.cos(math.radians(a)) for a in params[3:]]
        flat = 1 - sum(c * c for c in cosines) + 2 * cosines[0] * cosines[1] * cosines[2]  # (V/abc)^2
        tol = 1.5e-6 + 5e-7 / flat  # float rounding, amplified by cancellation in flat cells

        check(label + " angles", b["angles"], params[3:], 1e-6)
        check(label + " volume", b["volume"] / uc.volume(), 1.0, tol)
        check(label + " volume (gemmi)", b["volume"] / gc.volume, 1.0, tol)
        check(label + " recip_volume", b["recip_volume"] * uc.volume(), 1.0, tol)
        rp = uc.reciprocal_parameters()
        check(label + " recip_lengths", np.array(b["recip_lengths"]) / np.array(rp[:3]), [1, 1, 1], tol)
        check(label + " recip_angles", b["recip_angles"], rp[3:], 20 * tol)
        g = uc.metrical_matrix()
        gd = np.array([[g[0], g[3], g[4]], [g[3], g[1], g[5]], [g[4], g[5], g[2]]])
        check(label + " GD", col_major(b["GD"]), gd, 3e-6)
        check(label + " GD (gemmi)", col_major(b["GD"]), np.array(gc.metric_tensor().as_mat33().tolist()), 3e-6)
        gr = np.linalg.inv(gd)
        check(label + " GR", col_major(b["GR"]) / np.max(np.abs(gr)), gr / np.max(np.abs(gr)), 2 * tol)

        ca = frame_a_matrix(params)
        check(label + " Cr_Orth A (gemmi)", col_major(b["Cr_Orth_A"]), ca, tol)
        check(label + " Cr_Orth A (cctbx)", col_major(b["Cr_Orth_A"]), np.array(uc.orthogonalization_matrix()).reshape(3, 3), tol)
        fa = np.array(uc.fractionalization_matrix()).reshape(3, 3)
        check(label + " Orth_Cr A", col_major(b["Orth_Cr_A"]) / np.max(np.abs(fa)), fa / np.max(np.abs(fa)), 2 * tol)
        cc = frame_c_matrix(params)
        check(label + " Cr_Orth C", col_major(b["Cr_Orth_C"]), cc, tol)
        fc = np.linalg.inv(cc)
        check(label + " Orth_Cr C", col_major(b["Orth_Cr_C"]) / np.max(np.abs(fc)), fc / np.max(np.abs(fc)), 2 * tol)

        # Displacement parameters.
        u = np.array(U)
        check(label + " U", b["U"], u, 1e-7)
        bb = np.array(adptbx.u_as_b(U))
        check(label + " u_b", b["u_b"], bb, 1e-6)
        check(label + " b_u", b["b_u"], adptbx.b_as_u(tuple(bb)), 1e-6)
        beta = np.array(adptbx.u_star_as_beta(adptbx.u_cif_as_u_star(uc, U)))
        check(label + " u_betas", b["u_betas"] / np.max(np.abs(beta)), beta / np.max(np.abs(beta)), tol)
        check(label + " b_betas", b["b_betas"] / np.max(np.abs(beta)), beta / np.max(np.abs(beta)), tol)
        check(label + " betas_u", b["betas_u"], adptbx.u_star_as_u_cif(uc, adptbx.beta_as_u_star(tuple(beta))), tol * 0.1)
        check(label + " betas_b", b["betas_b"], adptbx.u_as_b(adptbx.u_star_as_u_cif(uc, adptbx.beta_as_u_star(tuple(beta)))), tol)
        ueq = adptbx.u_star_as_u_iso(uc, adptbx.u_cif_as_u_star(uc, U))
        check(label + " u_equiv", b["u_equiv"] / ueq, 1.0, tol)

        # Setting changes: rows of the matrix as new vectors, or (kind IT) its columns.
        for kind, m in (("rows", SETTING), ("IT", SETTING.T)):
            l_new, a_new = lengths_angles(ca @ m.T)
            check(f"{label} setting {kind}", b["setting_" + kind] / l_new, [1, 1, 1], tol)
            check(f"{label} setting angles {kind}", b["setting_angles_" + kind], a_new, 20 * tol)

        # Rotation about a crystal axis (frame z // c), against scipy.
        axis = cc @ np.array(ROT_AXIS, dtype=float)
        rot = Rotation.from_rotvec(axis / np.linalg.norm(axis) * math.radians(ROT_ANGLE)).as_matrix()
        check(label + " rot_matrix", col_major(b["rot"]), rot, tol)

        # Derivatives of both orthogonalisation matrices.
        for frame, matrix_of, mat in (("A", frame_a_matrix, ca), ("C", frame_c_matrix, cc)):
            want = derivatives(matrix_of, params)
            got = np.asarray(b["deriv_" + frame]).reshape(3, 3, 6, order="F")
            scale = np.max(np.abs(mat))
            check(f"{label} derivatives {frame}", got / scale, want / scale, 10 * tol + 1e-5)

    for f in failures:
        print(f)
    print(f"{len(ACCEPTED)} cells checked, {len(REJECTED)} rejections; {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
