#!/usr/bin/python3
"""The 3D model's smoothing and build against numpy and scipy:
  model3d_smooth is scipy's savgol_coeffs(5, 2) applied with numpy.convolve
  inside every profile, then inside every X point's column of profiles (the
  two first and last values kept);
  the surface's vertices follow the build's formulas from the smoothed
  matrix; every 3D text's transformation is the product, composed with numpy,
  of the build's rotations, scales and translations (the last given acts
  first), which puts the labels and titles at the places the build names;
  the two rods' vertices lie on their solids of revolution (radius and
  position of the rod's profile in the rod's own frame).

    model3d_oracle.py TOOL"""
import subprocess
import sys

import numpy as np
from scipy.signal import savgol_coeffs

failures = []


def check(name, ok, detail=""):
    if not ok:
        failures.append(name)
        print("FAIL %s %s" % (name, detail))


def rot(deg, axis):
    a = np.radians(deg)
    c, s = np.cos(a), np.sin(a)
    m = np.eye(4)
    i, j = {1: (1, 2), 2: (2, 0), 3: (0, 1)}[axis]
    m[i, i], m[i, j], m[j, i], m[j, j] = c, -s, s, c
    return m


def scale(x, y, z):
    return np.diag([x, y, z, 1.0])


def trans(x, y, z):
    m = np.eye(4)
    m[:3, 3] = [x, y, z]
    return m


def compose(*ms):
    r = np.eye(4)
    for m in ms:
        r = r @ m
    return r


def smooth(z, nx, ny):
    w = savgol_coeffs(5, 2)   # (-3, 12, 17, 12, -3) / 35
    z = z.astype(np.float64).reshape(ny, nx).copy()
    for j in range(ny):
        if nx >= 5:
            z[j, 2:nx - 2] = np.convolve(z[j], w[::-1], mode="valid")
    for i in range(nx):
        if ny >= 5:
            z[2:ny - 2, i] = np.convolve(z[:, i], w[::-1], mode="valid")
    return z


def rod_profile(l):
    h, q = l / 2, l / 4
    r = [0, .025, .025, .005, .005, .025, .025, .005, .005, .025, .025, .005, .005, .025, .025, .005, .005, .025, .025, 0]
    p = [-h, -h, -h + .005, -h + .005, -q, -q, -q + .005, -q + .005, -.0025, -.0025, .0025, .0025, q, q, q - .005,
         q - .005, h, h, h - .005, h - .005]
    return np.array(r), np.array(p)


def case(tool, nx, ny, sx, sy, sz, seed):
    rng = np.random.default_rng(seed)
    z = (rng.random(nx * ny) * 1000 + np.repeat(np.arange(ny), nx) * 30).astype(np.float32)
    text = "%d %d %r %r %r\n" % (nx, ny, sx, sy, sz) + " ".join(repr(float(v)) for v in z) + "\n"
    out = subprocess.run([tool], input=text, capture_output=True, text=True, check=True).stdout
    tag = "%dx%d s=(%g,%g,%g)" % (nx, ny, sx, sy, sz)
    verts, texts = [], []
    for line in out.splitlines():
        k, _, rest = line.partition(" ")
        if k == "smoothed":
            got = np.array([float(v) for v in rest.split()]).reshape(ny, nx)
        elif k == "floor":
            fo = float(rest)
        elif k == "vertex":
            verts.append([float(v) for v in rest.split()])
        elif k == "text":
            nums, _, t = rest.partition(" |")
            texts.append((np.array([float(v) for v in nums.split()]).reshape(4, 4).T, t.rstrip("|")))
    verts = np.array(verts)
    want = smooth(z, nx, ny)
    err = np.max(np.abs(got - want)) / np.max(np.abs(want))
    check("smooth " + tag, err < 2e-6, "relative error %.3g" % err)

    lx, lz, height = 3 * sx, 2 * sz, 2.5 * sy
    check("floor " + tag, abs(fo - height / 3) < 1e-6, str(fo))
    zmin, zmax = got.min(), got.max()
    i, j = np.meshgrid(np.arange(nx), np.arange(ny))
    vx = -lx / 2 + i * lx / (nx - 1)
    vy = (got - zmin) * height / (zmax - zmin) - fo
    vz = -sz + j * lz / (ny - 1)
    surf = np.stack([vx.ravel(), vy.ravel(), vz.ravel()], axis=1)
    err = np.max(np.abs(verts[:nx * ny] - surf))
    check("surface " + tag, err < 1e-5, "max error %.3g" % err)

    # The rods: local frames composed as the build gives them.
    for name, m, l, first in (("X rod", compose(rot(-90, 3), trans(fo, 0, 1.1 * sz)), lx, nx * ny),
                              ("Z rod", compose(rot(90, 1), trans(-1.65 * sx, 0, fo)), lz, nx * ny + 160)):
        local = (np.linalg.inv(m) @ np.c_[verts[first:first + 160], np.ones(160)].T).T
        r, p = rod_profile(l)
        rr = np.hypot(local[:, 0], local[:, 2])
        err = max(np.max(np.abs(rr - np.repeat(r, 8))), np.max(np.abs(local[:, 1] - np.repeat(p, 8))))
        check(name + " " + tag, err < 1e-5, "max error %.3g" % err)

    xsteps, zsteps = [-10, -5, 0, 5, 10], [-8.33333, -4.16667, 0, 4.16667, 8.33333]
    expected = []
    for m in range(5):
        expected.append((compose(rot(-90, 1), scale(.05, .12, .08), trans(lx * xsteps[m], -10.41667 * sz, -12.5 * fo)),
                         (sx * (-1.5 + 0.75 * m), -fo, 1.25 * sz)))
    expected.append((compose(rot(-90, 1), scale(.08, .15, .1), trans(0, -9.33333 * sz, -10 * fo)), (0, -fo, 1.4 * sz)))
    for m in range(5):
        expected.append((compose(rot(-90, 1), scale(.05, .12, .08), trans(-11.2 * lx, sz * zsteps[m], -12.5 * fo)),
                         (-1.68 * sx, -fo, sz * (1 - 0.5 * m))))
    expected.append((compose(rot(-90, 1), rot(-90, 3), scale(.08, .15, .1), trans(0, 0, 0), trans(0, -4.66667 * lx, -10 * fo)),
                     (-2.1 * sx, -fo, 0)))
    check("text count " + tag, len(texts) == 12, str(len(texts)))
    for k, ((want_m, place), (got_m, t)) in enumerate(zip(expected, texts)):
        err = np.max(np.abs(got_m - want_m))
        check("text %d matrix %s" % (k, tag), err < 1e-6, "max error %.3g" % err)
        origin = got_m @ np.array([0, 0, 0, 1.0])
        err = np.max(np.abs(origin[:3] - np.array(place)))
        check("text %d place %s" % (k, tag), err < 2e-4, "%s vs %s" % (origin[:3], place))
    x = 5 + 0.25 * np.arange(nx, dtype=np.float32)
    xl = [x[0]] + [np.float32(x[0] + np.float32(p) * (x[-1] - x[0])) for p in (0.25, 0.5, 0.75)] + [x[-1]]
    yv = 300 - 10 * np.arange(ny)
    zl = [yv[ny - 1], yv[3 * ny // 4 - 1], yv[ny // 2 - 1], yv[ny // 4 - 1], yv[0]]
    want_t = ["%.1f" % v for v in xl] + ["2Theta"] + ["%.1f" % v for v in zl] + ["Temperature"]
    if ny < 5:
        want_t[7:10] = ["", "", ""]
    check("texts " + tag, [t for _, t in texts] == want_t, "%s vs %s" % ([t for _, t in texts], want_t))


def main():
    tool = sys.argv[1]
    case(tool, 12, 4, 1, 1, 1, 1)
    case(tool, 40, 9, 1, 1, 1, 2)
    case(tool, 23, 17, 0.5, 2, 1.5, 3)
    case(tool, 10, 5, 5, 0.2, 3, 4)
    if failures:
        sys.exit(1)
    print("model3d oracle: all cases agree")


main()
