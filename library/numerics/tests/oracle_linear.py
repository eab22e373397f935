"""Checks the dense linear algebra, eigen solvers, SVD, rank, dependence test,
splines, smoothing and index sort of math_gen against numpy and scipy.

Usage: oracle_linear.py <math_gen_linear_dump executable>
The dump program reads tasks on stdin and prints the library's results; this
script builds the inputs with fixed seeds and compares with float32 tolerances.
"""
import subprocess
import sys

import numpy as np
import scipy.interpolate

rng = np.random.default_rng(20240611)
tasks = []      # text sent to the dump program
checks = []     # (name, function taking the parsed output lines)
failures = []


def fmt(values):
    return " ".join(repr(float(v)) for v in np.ravel(values, order="F"))


def fmt_c(values):
    z = np.ravel(values, order="F")
    return " ".join(f"{float(c.real)!r} {float(c.imag)!r}" for c in z)


def add(head, body, name, check):
    tasks.append(head + "\n" + body + "\n")
    checks.append((name, check))


def expect(cond, name, detail=""):
    if not cond:
        failures.append(f"{name}: {detail}")


def rel_err(a, b):
    return np.max(np.abs(a - b)) / max(np.max(np.abs(b)), 1e-30)


def well_conditioned(n, scale=1.0):
    a = rng.standard_normal((n, n)) + n * 0.5 * np.eye(n)
    return (a * scale).astype(np.float32)


# --- determinants, inverses, solutions -------------------------------------
for n in [1, 2, 3, 5, 8, 17, 40, 60, 150]:
    a = well_conditioned(n, 2.0 / n)  # determinant of order 1, inside the float range
    ref = np.linalg.det(a.astype(np.float64))
    add(f"det {n}", fmt(a), f"det n={n}",
        lambda out, ref=ref, n=n: expect(abs(float(out[0][0]) - ref) <= 2e-5 * n * abs(ref),
                                         f"det n={n}", f"{out[0][0]} vs {ref}"))
    b = rng.standard_normal(n).astype(np.float32)
    xref = np.linalg.solve(a.astype(np.float64), b.astype(np.float64))
    add(f"solve {n}", fmt(a) + " " + fmt(b), f"solve n={n}",
        lambda out, xref=xref, n=n: (expect(out[0] == [0], f"solve n={n}", "singular"),
                                     expect(rel_err(np.array(out[1]), xref) < 1e-5 * n, f"solve n={n}",
                                            f"err {rel_err(np.array(out[1]), xref)}")))
    for scale in [1.0, 1e-9]:
        s = (a * scale).astype(np.float32)
        iref = np.linalg.inv(s.astype(np.float64))

        def check_inv(out, iref=iref, n=n, scale=scale):
            tag = f"inv n={n} scale={scale}"
            expect(out[0] == [0], tag, "reported singular")
            lu = np.array(out[1]).reshape((n, n), order="F")
            gj = np.array(out[2]).reshape((n, n), order="F")
            expect(rel_err(lu, iref) < 1e-5 * n, tag, f"LU err {rel_err(lu, iref)}")
            expect(rel_err(gj, iref) < 1e-5 * n, tag, f"GJ err {rel_err(gj, iref)}")
        add(f"inv {n}", fmt(s), f"inv n={n}", check_inv)

for n in [2, 3, 6]:
    a = rng.standard_normal((n, n)) + 1j * rng.standard_normal((n, n))
    a = a.astype(np.complex64)
    ref = abs(np.linalg.det(a.astype(np.complex128))) ** 2
    add(f"detc {n}", fmt_c(a), f"detc n={n}",
        lambda out, ref=ref, n=n: expect(abs(float(out[0][0]) - ref) <= 1e-4 * n * ref, f"detc n={n}",
                                         f"{out[0][0]} vs {ref}"))

# --- symmetric and Hermitian eigen problems ---------------------------------
def random_unitary(n, cplx):
    z = rng.standard_normal((n, n)) + (1j * rng.standard_normal((n, n)) if cplx else 0)
    q, _ = np.linalg.qr(z)
    return q


def eig_check(out, a, n, cplx, tag):
    expect(out[0] == [0], tag, "error flag")
    w = np.array(out[1])
    ref = np.sort(np.linalg.eigvalsh(a.astype(np.complex128 if cplx else np.float64)))[::-1]
    scale = max(np.max(np.abs(ref)), 1.0)
    expect(np.max(np.abs(w - ref)) < 2e-5 * scale * n, tag, f"values {w} vs {ref}")
    if cplx:
        raw = np.array(out[2])
        v = (raw[0::2] + 1j * raw[1::2]).reshape((n, n), order="F")
    else:
        v = np.array(out[2]).reshape((n, n), order="F")
    resid = np.max(np.abs(a @ v - v * w[None, :]))
    expect(resid < 5e-5 * scale * n, tag, f"residual {resid}")
    ortho = np.max(np.abs(v.conj().T @ v - np.eye(n)))
    expect(ortho < 1e-5 * n, tag, f"orthonormality {ortho}")


for n in [1, 2, 4, 9, 25, 120]:
    b = rng.standard_normal((n, n))
    a = ((b + b.T) / 2).astype(np.float32)
    add(f"eigs {n}", fmt(a), f"eigs n={n}", lambda out, a=a, n=n: eig_check(out, a, n, False, f"eigs n={n}"))
    b = rng.standard_normal((n, n)) + 1j * rng.standard_normal((n, n))
    h = ((b + b.conj().T) / 2).astype(np.complex64)
    add(f"eigh {n}", fmt_c(h), f"eigh n={n}", lambda out, h=h, n=n: eig_check(out, h, n, True, f"eigh n={n}"))

# Repeated eigenvalues: the eigenvectors must still be orthonormal.
for values in [[2.0, 2.0], [5.0, 5.0, 5.0, 1.0], [3.0, -1.0, 3.0, -1.0, 0.5, 3.0]]:
    n = len(values)
    for cplx in [False, True]:
        q = random_unitary(n, cplx)
        a = q @ np.diag(values) @ q.conj().T
        if cplx:
            a = ((a + a.conj().T) / 2).astype(np.complex64)
            add(f"eigh {n}", fmt_c(a), f"eigh degenerate {values}",
                lambda out, a=a, n=n, v=values: eig_check(out, a, n, True, f"eigh degenerate {v}"))
        else:
            a = ((a + a.T) / 2).real.astype(np.float32)
            add(f"eigs {n}", fmt(a), f"eigs degenerate {values}",
                lambda out, a=a, n=n, v=values: eig_check(out, a, n, False, f"eigs degenerate {v}"))

# --- singular value decomposition and rank ----------------------------------
def svd_check(out, a, m, n, tol, tag):
    expect(out[0] == [0], tag, "error flag")
    w = np.array(out[1])
    u = np.array(out[2]).reshape((m, n), order="F")
    v = np.array(out[3]).reshape((n, n), order="F")
    ref = np.linalg.svd(a.astype(np.float64), compute_uv=False)
    ref = np.concatenate([ref, np.zeros(n - len(ref))])
    scale = max(ref[0] if len(ref) else 0.0, 1e-30)
    expect(np.all(w >= 0), tag, "negative singular value")
    expect(np.max(np.abs(np.sort(w)[::-1] - ref), initial=0) < tol * scale, tag, f"values {np.sort(w)[::-1]} vs {ref}")
    if m > 0:
        rec = u @ np.diag(w) @ v.T
        expect(np.max(np.abs(rec - a), initial=0) < tol * scale, tag, "reconstruction")
        # Columns of U for non-zero values are orthonormal, V is orthogonal.
        nz = w > tol * scale
        uu = u[:, nz].T @ u[:, nz]
        expect(np.max(np.abs(uu - np.eye(int(nz.sum()))), initial=0) < tol * 10, tag, "U orthonormal")
    expect(np.max(np.abs(v.T @ v - np.eye(n)), initial=0) < tol * 10, tag, "V orthogonal")


for m, n in [(1, 1), (3, 3), (7, 4), (4, 7), (1, 5), (30, 30), (50, 20), (20, 50), (0, 3), (120, 100)]:
    a = rng.standard_normal((m, n))
    add(f"svdd {m} {n}", fmt(a), f"svd_dp {m}x{n}",
        lambda out, a=a, m=m, n=n: svd_check(out, a, m, n, 1e-12, f"svd_dp {m}x{n}"))
    s = a.astype(np.float32)
    add(f"svds {m} {n}", fmt(s), f"svd_sp {m}x{n}",
        lambda out, a=s, m=m, n=n: svd_check(out, a, m, n, 3e-6 * max(m, n, 1) ** 0.5, f"svd_sp {m}x{n}"))

# Rank-deficient products of known rank, in both orientations.
for m, n, r in [(6, 6, 3), (10, 4, 2), (4, 10, 4), (40, 30, 17), (12, 12, 0)]:
    a = rng.standard_normal((m, r)) @ rng.standard_normal((r, n))
    add(f"rank {m} {n} 1e-9", fmt(a), f"rank {m}x{n}",
        lambda out, a=a, m=m, n=n: expect(out[0][0] == np.linalg.matrix_rank(a, tol=1e-9), f"rank {m}x{n}",
                                          f"{out[0][0]} vs {np.linalg.matrix_rank(a, tol=1e-9)}"))

# --- complex and real linear dependence --------------------------------------
def dependence_cases():
    cases = []
    for dim, k in [(3, 1), (4, 2), (6, 3), (12, 5), (40, 12)]:
        b = (rng.standard_normal((dim, k)) + 1j * rng.standard_normal((dim, k))).astype(np.complex64)
        coef = rng.standard_normal(k) + 1j * rng.standard_normal(k)
        inside = (b @ coef).astype(np.complex64)
        outside = (rng.standard_normal(dim) + 1j * rng.standard_normal(dim)).astype(np.complex64)
        cases.append((b, inside, True))
        cases.append((b, outside, False))
    return cases


for b, v, dep in dependence_cases():
    dim, k = b.shape
    stack = np.column_stack([b, v]).astype(np.complex128)
    ref = np.linalg.matrix_rank(stack, tol=1e-4) < k + 1
    expect(ref == dep, "case construction", f"{dim}x{k}")
    # Columns form (nvec = nrows) and rows form (nvec = ncols) of the same set.
    add(f"ldc {dim} {dim} {k}", fmt_c(v) + " " + fmt_c(b), f"ldc columns {dim}x{k}",
        lambda out, dep=dep, t=f"ldc columns {dim}x{k}": expect(out[0] == [int(dep), 0], t, str(out[0])))
    bt = b.T.copy()
    add(f"ldc {dim} {k} {dim}", fmt_c(v) + " " + fmt_c(bt), f"ldc rows {dim}x{k}",
        lambda out, dep=dep, t=f"ldc rows {dim}x{k}": expect(out[0] == [int(dep), 0], t, str(out[0])))
    br = b.real.astype(np.float32)
    vr = (br @ rng.standard_normal(k)).astype(np.float32) if dep else v.real.astype(np.float32)
    add(f"ldr {dim} {dim} {k}", fmt(vr) + " " + fmt(br), f"ldr columns {dim}x{k}",
        lambda out, dep=dep, t=f"ldr columns {dim}x{k}": expect(out[0] == [int(dep), 0], t, str(out[0])))

# --- splines, derivatives, smoothing, index sort -----------------------------
for n, ends in [(2, "clamped"), (5, "natural"), (12, "clamped"), (40, "natural"), (40, "mixed")]:
    x = np.sort(rng.uniform(0.0, 10.0, n)).astype(np.float32)
    x[0], x[-1] = 0.0, 10.0
    y = np.sin(x).astype(np.float32)
    q = np.linspace(-0.5, 10.5, 23).astype(np.float32)
    s1, sn = 0.7, -0.3
    yp1 = 2e30 if ends == "natural" else s1
    ypn = 2e30 if ends in ("natural", "mixed") else sn
    bc = (((2, 0.0) if yp1 > 1e30 else (1, s1)), ((2, 0.0) if ypn > 1e30 else (1, sn)))
    cs = scipy.interpolate.CubicSpline(x.astype(np.float64), y.astype(np.float64), bc_type=bc, extrapolate=True)

    def check_spline(out, cs=cs, x=x, q=q, tag=f"spline n={n} {ends}"):
        y2 = np.array(out[0])
        expect(np.max(np.abs(y2 - cs(x.astype(np.float64), 2))) < 2e-3 * max(1.0, np.max(np.abs(y2))), tag, "y2")
        expect(np.max(np.abs(np.array(out[1]) - cs(q.astype(np.float64)))) < 2e-4, tag, "values")
        h = np.diff(x.astype(np.float64))
        h = np.append(h, h[-1])
        d1ref = (cs(x + h / 2) - cs(x - h / 2)) / h
        expect(np.max(np.abs(np.array(out[2]) - d1ref)) < 2e-3, tag, "first derivative")
    add(f"spline {n} {len(q)} {yp1!r} {ypn!r}", fmt(x) + " " + fmt(y) + " " + fmt(q), f"spline n={n}", check_spline)

for n, passes in [(6, 1), (7, 2), (50, 3), (200, 1)]:
    y = rng.standard_normal(n).astype(np.float32)
    ref = y.astype(np.float64)
    kernel = np.array([1, 5, 10, 0, 10, 5, 1], dtype=np.float64)
    for _ in range(passes):
        padded = np.concatenate([np.zeros(3), ref, np.zeros(3)])
        num = np.convolve(padded, kernel, mode="valid")
        present = np.concatenate([np.zeros(3), np.ones(n), np.zeros(3)])
        den = np.convolve(present, kernel, mode="valid")
        ref = num / den
    add(f"smooth {n} {passes}", fmt(y), f"smooth n={n}",
        lambda out, ref=ref, t=f"smooth n={n} passes={passes}": expect(
            np.max(np.abs(np.array(out[0]) - ref)) < 1e-5, t, "values"))

for n in [1, 7, 8, 100, 5000]:
    keys = rng.integers(-50, 50, n).astype(np.float32)  # many equal keys
    def check_sort(out, keys=keys, n=n):
        idx = np.array(out[0]) - 1
        expect(sorted(idx.tolist()) == list(range(n)), f"sort n={n}", "not a permutation")
        expect(np.array_equal(keys[idx], np.sort(keys)), f"sort n={n}", "not ordered")
    add(f"sort {n}", fmt(keys), f"sort n={n}", check_sort)


def main():
    if len(sys.argv) != 2:
        print("usage: oracle_linear.py <dump program>")
        return 2
    run = subprocess.run([sys.argv[1]], input="".join(tasks), capture_output=True, text=True, check=False)
    if run.returncode != 0:
        print("dump program failed:", run.stderr)
        return 1
    lines = run.stdout.splitlines()
    pos = 0
    for name, check in checks:
        if pos >= len(lines):
            failures.append(f"{name}: no output")
            break
        pos += 1  # the task keyword
        out = []
        while pos < len(lines) and lines[pos].startswith(" ") or (pos < len(lines) and lines[pos] == ""):
            out.append([float(t) if any(c in t for c in ".eEn") else int(t) for t in lines[pos].split()])
            pos += 1
        check(out)
    for f in failures:
        print("FAIL", f)
    print(f"{len(checks)} tasks, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
