"""math_3d against numpy (3x3 algebra, Jacobi eigen) and cctbx (integer systems).

Usage: oracle_math_3d.py <math_3d_dump executable> matrices|systems

matrices: the dump program writes seeded random matrices with their
  determinant, inverse and eigen-decomposition; they must agree with numpy.
systems: for every operator (R, t) of the 530 settings that cctbx's
  space-group symbol iterator yields, the executable solves (R - I) x = -t_loc
  (t_loc the location part of t) and (R - I) x = -t. The first system is
  consistent: every solution must be a fixed point and the number of free
  parameters must be 3 - rank(R - I). The second carries the screw or glide
  component: it must be accepted with the same number of free parameters
  (a pure translation, whose all-zero system has no solution, must fail).
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
from cctbx import sgtbx


def run_dump(exe, test, env_extra):
    env = dict(os.environ, **env_extra)
    subprocess.run([exe, test], env=env, check=True, stdout=subprocess.DEVNULL)


def check_matrices(exe):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "matrices.txt")
        run_dump(exe, "matrices", {"MATH_3D_DUMP": path})
        with open(path) as f:
            lines = [ln.split() for ln in f]
    records = {}
    order = []
    for parts in lines:
        records.setdefault(parts[0], []).append(np.array([float(v) for v in parts[1:]]))
        order.append(parts[0])
    count = len(records["A"])
    failures = 0
    # Column-major storage as written by the dump.
    as_mat = lambda v: v.reshape(3, 3, order="F")
    for k in range(count):
        a = as_mat(records["A"][k]).astype(np.float64)
        det = records["D"][k][0]
        inv = as_mat(records["I"][k])
        err = records["E"][k][0]
        vals = records["L"][k]
        vecs = as_mat(records["V"][k])
        scale = np.abs(a).max()
        ref_det = np.linalg.det(a)
        if abs(det - ref_det) > 1e-5 * scale**3:
            print(f"matrix {k}: det {det} numpy {ref_det}")
            failures += 1
        if np.linalg.cond(a) < 1e3:
            ref_inv = np.linalg.inv(a)
            if np.abs(inv - ref_inv).max() > 1e-4 * np.abs(ref_inv).max():
                print(f"matrix {k}: inverse differs from numpy by {np.abs(inv - ref_inv).max()}")
                failures += 1
        sym = np.triu(a) + np.triu(a, 1).T  # the matrix that the upper triangle stands for
        if err != 0:
            print(f"matrix {k}: diagonalization reported no convergence")
            failures += 1
        ref_vals = np.linalg.eigvalsh(sym)
        if np.abs(np.sort(vals) - ref_vals).max() > 1e-5 * max(1.0, np.abs(ref_vals).max()):
            print(f"matrix {k}: eigenvalues {np.sort(vals)} numpy {ref_vals}")
            failures += 1
        if np.abs(sym @ vecs - vecs * vals).max() > 1e-4 * max(1.0, np.abs(ref_vals).max()):
            print(f"matrix {k}: eigenvector residual too large")
            failures += 1
        if np.abs(vecs.T @ vecs - np.eye(3)).max() > 1e-5:
            print(f"matrix {k}: eigenvectors not orthonormal")
            failures += 1
    print(f"{count} matrices, {failures} failures")
    return failures == 0 and count == 300


def operators():
    """Yields (setting, operator text, R as integers, t, t_loc) for every operator."""
    for symbol in sgtbx.space_group_symbol_iterator():
        group = sgtbx.space_group(symbol.hall())
        for op in group.all_ops():
            r = np.array(op.r().as_double()).reshape(3, 3)
            t = np.array(op.t().as_double())
            t_loc = np.array(sgtbx.translation_part_info(op).location_part().as_double())
            yield symbol.universal_hermann_mauguin(), op.as_xyz(), r.round().astype(int), t, t_loc


def point_set(row, par):
    """The coordinates of a dumped solution at free-parameter values par[1..3]."""
    v = [int(x) for x in row[0:3]]
    c, f, g = row[3:6], row[6:9], row[9:12]
    free = [k + 1 for k in range(3) if v[k] == k + 1]
    second = free[-1] if free else 0
    x = np.zeros(3)
    for k in range(3):
        p = v[k]
        if p == 0:
            x[k] = c[k]
        elif p == k + 1:
            x[k] = par[p]
        else:
            x[k] = c[k] + f[k] * par[p] + g[k] * par[second]
    return x, v


def check_systems(exe):
    ops = list(operators())
    with tempfile.TemporaryDirectory() as tmp:
        sys_path = os.path.join(tmp, "systems.txt")
        out_path = os.path.join(tmp, "solutions.txt")
        with open(sys_path, "w") as f:
            for _, _, r, t, t_loc in ops:
                w = r - np.eye(3, dtype=int)
                for rhs in (-t_loc, -t):
                    f.write(" ".join(str(x) for x in w.flatten()) + " " + " ".join(f"{x:.9g}" for x in rhs) + "\n")
        run_dump(exe, "integer_systems", {"MATH_3D_SYSTEMS": sys_path, "MATH_3D_DUMP": out_path})
        with open(out_path) as f:
            rows = [[float(x) for x in ln.split()] for ln in f]
    if len(rows) != 2 * len(ops):
        print(f"expected {2 * len(ops)} solutions, got {len(rows)}")
        return False
    rng = np.random.default_rng(5)
    failures = 0
    for i, (setting, xyz, r, t, t_loc) in enumerate(ops):
        w = r - np.eye(3, dtype=int)
        n_free = 3 - np.linalg.matrix_rank(w)
        for which, row in (("location", rows[2 * i]), ("full", rows[2 * i + 1])):
            rhs = t_loc if which == "location" else t
            if not w.any() and np.abs(rhs).max() >= 1e-5:
                # A pure translation has no fixed point: the all-zero system must fail.
                if row[12] == 0:
                    print(f"{setting} {xyz} ({which}): inconsistent system accepted")
                    failures += 1
                continue
            if row[12] != 0:
                print(f"{setting} {xyz} ({which}): error reported")
                failures += 1
                continue
            v = [int(x) for x in row[0:3]]
            got_free = sum(1 for k in range(3) if v[k] == k + 1)
            if got_free != n_free:
                print(f"{setting} {xyz} ({which}): {got_free} free parameters, expected {n_free}")
                failures += 1
                continue
            if which == "full":
                continue
            for _ in range(3):
                x, _ = point_set(row, rng.uniform(-2, 2, 4))
                if np.abs(w @ x + t_loc).max() > 1e-5:
                    print(f"{setting} {xyz}: {x} is not a fixed point")
                    failures += 1
                    break
        if failures > 20:
            break
    print(f"{len(ops)} operators, {failures} failures")
    return failures == 0


def main():
    exe, mode = sys.argv[1], sys.argv[2]
    ok = check_matrices(exe) if mode == "matrices" else check_systems(exe)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
