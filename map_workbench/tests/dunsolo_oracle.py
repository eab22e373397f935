#!/usr/bin/python3
"""Checks Dunsolo's map resampling, cell frame, sections and contour lines
against independent libraries.

usage: dunsolo_oracle.py <dunsolo_dump> resample|frame|sections|contours|fortranfile|export|iso|turn|overlay|fragment|textmap

resample  rho_ext over limits inside and across the cell against
          scipy.ndimage.map_coordinates(order=1, mode='grid-wrap') and gemmi's
          FloatGrid.interpolate_value (trilinear), and the whole cell as a
          copy of rho closed by its first planes.
frame     the Cartesian frame against M with M^T = J chol(J G J) J from
          cctbx's metrical matrix G (z along c, J the exchange matrix).
sections  upright layers and sums of layer ranges against numpy slices and
          sums of the closed map; an oblique section (gamma 120) against
          map_coordinates at the fractional points of its Cartesian grid.
contours  the contour lines the drawing recorded against matplotlib's
          contour(...).allsegs on the same section and levels (Hausdorff
          distance at most 1e-3, fractions of the cell or angstrom for an
          oblique section).
export    the ASCII export's lines (2F10.4,3X,F15.3), horizontal index outer,
          against numpy slices and sums of the closed map, and an oblique
          section's in angstrom against its sampled section.
iso       the isosurface mesh (edge midpoints) against
          skimage.measure.marching_cubes of the map padded by wrapping: the
          same crossed edges over the periodic cell, and the enclosed volume
          within 0.1 A times skimage's area.
turn      rota_ox/oy/oz, rotad and rotai against scipy's Rotation (the
          matrices of the view turn the axes the other way: R(-theta)).
overlay   the atom overlay of a layer: the circles drawn against cctbx's
          expand_to_p1 (sites mod positive) of the atoms plus the cell
          translations, those within the cell and one layer step of the layer.
fragment  the bond fragment's Cartesian entries (mol_cart) against cctbx's
          rt_mx of each entry's operator applied to its atom, orthogonalised
          in the frame checked by `frame`, less their mean.
textmap   a text map ("MAP format", eight F10 fields a line, every other
          field without a decimal point) written from a cctbx fft_map of a
          random structure, converted and loaded: rho equal to the written
          values.
fortranfile  a binary map written record by record by scipy.io.FortranFile
          (the records of a map in Dunsil's layout, its title, statistics and
          density replaced) loads with those values; cut short, it is refused.
"""
import os
import subprocess
import sys
import tempfile

import numpy as np  # a missing oracle fails the test
from scipy import ndimage
import gemmi
from cctbx import uctbx
import struct

from scipy.io import FortranFile
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

dump, mode = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp(prefix="dunsolo_oracle_")
rng = np.random.default_rng(20261228)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def write_rho(rho, name):
    # rho[i, j, k] (x, y, z) written x fastest.
    path = os.path.join(work, name)
    np.ascontiguousarray(rho.transpose(2, 1, 0), dtype=np.float32).tofile(path)
    return path


def run(*a):
    r = subprocess.run([dump] + [str(x) for x in a], capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("dunsolo_dump %s failed: %s" % (a[0], r.stderr))
    return r.stdout


def smooth_map(n):
    """A map of a few Gaussian atoms, periodic, rho[i, j, k]."""
    nx, ny, nz = n
    x = np.arange(nx)[:, None, None] / nx
    y = np.arange(ny)[None, :, None] / ny
    z = np.arange(nz)[None, None, :] / nz
    rho = np.zeros(n)
    for (x0, y0, z0, h) in ((0.3, 0.25, 0.1, 10), (0.7, 0.6, 0.5, 6), (0.1, 0.8, 0.75, 4)):
        d2 = sum((((c - c0 + 0.5) % 1.0) - 0.5) ** 2 for c, c0 in ((x, x0), (y, y0), (z, z0)))
        rho = rho + h * np.exp(-d2 / 0.01)
    return rho.astype(np.float32)


def resample():
    n = (8, 6, 5)
    rho = rng.normal(size=n).astype(np.float32)
    path = write_rho(rho, "rho.f32")
    g = gemmi.FloatGrid(*n)
    g.set_unit_cell(gemmi.UnitCell(5, 5, 5, 90, 90, 90))
    arr = np.array(g, copy=False)
    arr[:, :, :] = rho
    cases = [((-0.5, 0.5), (0.25, 1.25), (0.1, 0.7)), ((0.3, 1.9), (-0.8, 0.2), (0.0, 1.0)),
             ((0.0, 1.0), (0.0, 1.0), (0.0, 1.0))]
    for lims in cases:
        out = os.path.join(work, "ext.f32")
        run("resample", path, *n, *[v for l in lims for v in l], out)
        ext = np.fromfile(out, dtype=np.float32).reshape(n[2] + 1, n[1] + 1, n[0] + 1).transpose(2, 1, 0)
        axes = [l[0] + np.arange(m + 1) * (l[1] - l[0]) / m for l, m in zip(lims, n)]
        fx, fy, fz = np.meshgrid(*axes, indexing="ij")
        coords = np.array([fx * n[0], fy * n[1], fz * n[2]])
        want = ndimage.map_coordinates(rho.astype(np.float64), coords, order=1, mode="grid-wrap")
        err = np.abs(ext - want).max()
        check(err < 2e-4, "resample %s: map_coordinates differs by %g" % (lims, err))
        worst = 0.0
        for idx in [(0, 0, 0), (3, 2, 1), (n[0], n[1], n[2]), (5, 6, 2), (1, 4, 5)]:
            v = g.interpolate_value(gemmi.Fractional(fx[idx], fy[idx], fz[idx]))
            worst = max(worst, abs(v - ext[idx]))
        check(worst < 2e-4, "resample %s: gemmi differs by %g" % (lims, worst))
        if lims == ((0.0, 1.0),) * 3:
            closed = np.pad(rho, ((0, 1),) * 3, mode="wrap")
            check(np.array_equal(ext, closed), "whole cell: not rho closed by its first planes")
    print("resample: %d limit sets" % len(cases))


def frame_matrix(cell):
    """M with M^T = J chol(J G J) J, G cctbx's metrical matrix: z along c."""
    J = np.array([[0, 0, 1], [0, 1, 0], [1, 0, 0]], dtype=float)
    G = np.array(uctbx.unit_cell(cell).metrical_matrix())
    Gm = np.array([[G[0], G[3], G[4]], [G[3], G[1], G[5]], [G[4], G[5], G[2]]])
    return (J @ np.linalg.cholesky(J @ Gm @ J) @ J).T


def frame():
    cells = [(5, 5, 5, 90, 90, 90), (4.913, 4.913, 5.405, 90, 90, 120), (7.1, 8.3, 9.5, 90, 104.5, 90),
             (5.2, 6.1, 7.3, 71.3, 83.9, 97.2), (12.0, 3.5, 6.0, 110, 95, 78)]
    for cell in cells:
        out = run("frame", *cell).split()
        ours = np.array([float(v) for v in out[:9]]).reshape(3, 3)
        M = frame_matrix(cell)
        err = np.abs(ours - M).max()
        check(err < 2e-4 * max(cell[:3]), "frame %s: differs by %g\n%s\n%s" % (cell, err, ours, M))
        XYZ = np.array([float(v) for v in out[9:12]])
        check(np.abs(XYZ - M @ np.array([0.1, 0.7, -0.4])).max() < 1e-4 * max(cell[:3]), "frame %s: frac2orth" % (cell,))
        back = np.array([float(v) for v in out[12:15]])
        check(np.abs(back - [0.1, 0.7, -0.4]).max() < 1e-4, "frame %s: orth2frac round trip %s" % (cell, back))
    print("frame: %d cells" % len(cells))


def section_of(path, n, cell, view, layer, sums=(0, 0, 0, 0, 0), nlevels=20):
    out = os.path.join(work, "sec")
    run("section", path, *n, *cell, view, layer, *sums, nlevels, out)
    raw = np.fromfile(out + ".f32", dtype=np.int32, count=2)
    nh, nv = int(raw[0]), int(raw[1])
    sec = np.fromfile(out + ".f32", dtype=np.float32, offset=8).reshape(nv, nh).T  # sec[h, v]
    info = {"levels": [], "lines": []}
    for line in open(out + ".txt"):
        w = line.split()
        if w[0] == "level":
            info["levels"].append(float(w[1]))
            info["lines"].append([])
        elif w[0] == "line":
            p = np.array([float(v) for v in w[1:]]).reshape(-1, 2)
            info["lines"][-1].append(p)
        else:
            info[w[0]] = [float(v) for v in w[1:]]
    return sec, info


def sections():
    n = (10, 8, 12)
    rho = rng.normal(size=n).astype(np.float32)
    path = write_rho(rho, "rho.f32")
    closed = np.pad(rho.astype(np.float64), ((0, 1),) * 3, mode="wrap")
    cell = (5, 6, 7, 90, 90, 90)
    count = 0
    for view, layer in ((1, 1), (1, 13), (2, 4), (3, 7)):
        sec, _ = section_of(path, n, cell, view, layer)
        if view == 1:
            want = closed[:, :, layer - 1]
        elif view == 2:
            want = closed[layer - 1, :, :]
        else:
            want = closed[:, layer - 1, :].T
        check(sec.shape == want.shape and np.abs(sec - want).max() < 1e-5, "view %d layer %d: not the slice" % (view, layer))
        count += 1
    # Sums of layer ranges along z: layer of c is nint(c * nz) + 1.
    for sums, layers in (((1, 0.25, 0.5, 0, 0), range(4, 8)), ((2, 0.75, 1.0, 0.0, 0.1), list(range(10, 14)) + [1, 2])):
        sec, _ = section_of(path, n, cell, 1, 1, sums)
        want = sum(closed[:, :, l - 1] for l in layers)
        check(np.abs(sec - want).max() < 1e-4, "sum %s: not the layers %s" % (sums, list(layers)))
        count += 1
    # Oblique sections: gamma 120, view 1, layer 5 (z = 4/12); and a triclinic
    # cell, whose layer is drawn projected along c onto the Cartesian plane
    # Z = const through its origin: the density at (x, y, 4/12) for the x, y of
    # each point of that plane.
    for cell in ((5, 5, 7, 90, 90, 120), (5, 5.5, 7, 80, 100, 115)):
        count += oblique(path, n, rho, cell)
    print("sections: %d cases" % count)


def oblique(path, n, rho, cell):
    sec, info = section_of(path, n, cell, 1, 5)
    x0, dx, _, y0, dy, _ = info["sec_cart"]
    M = frame_matrix(cell)
    Minv = np.linalg.inv(M)
    zc = (M @ np.array([0, 0, 4 / 12]))[2]
    h = x0 + dx * np.arange(sec.shape[0])
    v = y0 + dy * np.arange(sec.shape[1])
    H, V = np.meshgrid(h, v, indexing="ij")
    frac = np.einsum("ij,jab->iab", Minv, np.array([H, V, np.full_like(H, zc)]))
    coords = np.array([frac[0] * n[0], frac[1] * n[1], np.full_like(H, 4 / 12 * n[2])])
    want = ndimage.map_coordinates(rho.astype(np.float64), coords, order=1, mode="grid-wrap")
    err = np.abs(sec - want).max()
    check(sec.shape == (2 * n[0] + 1, 2 * n[1] + 1) and err < 1e-4, "oblique section %s differs by %g" % (cell, err))
    return 1


def hausdorff(a, b):
    if len(a) == 0 or len(b) == 0:
        return 0.0 if len(a) == len(b) else np.inf
    d = np.sqrt(((a[:, None, :] - b[None, :, :]) ** 2).sum(axis=2))
    return max(d.min(axis=1).max(), d.min(axis=0).max())


def densify(polylines, step=0.002):
    pts = []
    for p in polylines:
        for a, b in zip(p[:-1], p[1:]):
            k = max(1, int(np.ceil(np.linalg.norm(b - a) / step)))
            t = np.linspace(0, 1, k, endpoint=False)[:, None]
            pts.append(a + t * (b - a))
        if len(p):
            pts.append(p[-1:])
    return np.concatenate(pts) if pts else np.zeros((0, 2))


def contours():
    n = (24, 20, 16)
    rho = smooth_map(n)
    path = write_rho(rho, "smooth.f32")
    worst, lines = 0.0, 0
    for view, layer, nlevels, gamma in ((1, 1, 20, 90), (1, 9, 7, 90), (2, 3, 12, 90), (1, 2, 10, 120)):
        sec, info = section_of(path, n, (6, 6, 6, 90, 90, gamma), view, layer, nlevels=nlevels)
        if info["oblique"][0]:
            x0, dx, _, y0, dy, _ = info["sec_cart"]
            h = x0 + dx * np.arange(sec.shape[0])
            v = y0 + dy * np.arange(sec.shape[1])
        else:
            smin, smax = info["sec_min"], info["sec_max"]
            h = np.linspace(smin[0], smax[0], sec.shape[0])
            v = np.linspace(smin[1], smax[1], sec.shape[1])
        fig = plt.figure()
        cs = plt.contour(h, v, sec.T, levels=info["levels"])
        for k, level in enumerate(info["levels"]):
            theirs = [np.asarray(s) for s in cs.allsegs[k] if len(s)]
            ours = info["lines"][k]
            lines += len(ours)
            d = hausdorff(densify(ours), densify(theirs))
            worst = max(worst, d)
            check(d <= 1e-3, "view %d layer %d level %g: Hausdorff %g" % (view, layer, level, d))
        plt.close(fig)
    print("contours: %d lines, largest Hausdorff distance %.2e" % (lines, worst))


def fortranfile():
    n = (6, 5, 4)
    ours = os.path.join(work, "ours.bin")
    run("write", ours, *n)
    f = FortranFile(ours, "r", header_dtype="<u4")
    records = []
    while True:
        try:
            records.append(f.read_record(np.uint8).tobytes())
        except Exception:
            break
    f.close()
    check(len(records) == 10 + n[0] * n[1] + 2, "our file has %d records" % len(records))
    rho = rng.normal(size=n).astype(np.float32)
    title = b"Written by scipy".ljust(80)
    records[0] = title
    records[9] = struct.pack("<2f", 0.125, 2.5)
    k = 10
    for i in range(n[0]):
        for j in range(n[1]):
            records[k] = rho[i, j, :].astype("<f4").tobytes()
            k += 1
    theirs = os.path.join(work, "scipy.bin")
    w = FortranFile(theirs, "w", header_dtype="<u4")
    for r in records:
        w.write_record(np.frombuffer(r, dtype=np.uint8))
    w.close()
    out = run("load", theirs, os.path.join(work, "loaded.f32"))
    got = np.fromfile(os.path.join(work, "loaded.f32"), dtype=np.float32).reshape(n[2], n[1], n[0]).transpose(2, 1, 0)
    check(np.array_equal(got, rho), "the density scipy wrote does not come back")
    lines = dict(l.split(" ", 1) for l in out.splitlines())
    check(lines["title"] == "Written by scipy", "title %r" % lines["title"])
    check(lines["grid"] == "6 5 4", "grid %r" % lines["grid"])
    check(lines["atoms"] == "1 merged 3", "atoms %r" % lines["atoms"])
    check(lines["stats"] == "0.125 2.5", "statistics %r" % lines["stats"])
    check(np.allclose([float(v) for v in lines["cell"].split()], [4, 5, 6, 90, 95, 90]), "cell %r" % lines["cell"])
    # Cut inside the merged list, or inside the density: refused, naming the record.
    data = open(theirs, "rb").read()
    cut = os.path.join(work, "cut.bin")
    # (A file that cannot hold its grid's density is refused at the grid record.)
    density = sum(len(r) + 8 for r in records[:10])
    inside = density + 3 * (4 * n[2] + 8) + 10
    for keep, record in ((len(data) - 200, "(Peaks information...)"), (inside, "(Grid size of FFT...)")):
        open(cut, "wb").write(data[:keep])
        r = subprocess.run([dump, "load", cut, os.path.join(work, "cut.f32")], capture_output=True, text=True)
        check(r.returncode == 3 and record in r.stdout, "a file cut at %d: %d %r" % (keep, r.returncode, r.stdout))
    print("fortranfile: %d records written by scipy" % len(records))


def export_lines(path):
    rows = []
    for line in open(path).read().splitlines()[3:]:
        check(len(line) == 38, "export line %r is not 2F10.4,3X,F15.3" % line)
        rows.append((float(line[0:10]), float(line[10:20]), float(line[23:38])))
    return np.array(rows)


def export():
    n = (6, 5, 7)
    rho = rng.normal(size=n).astype(np.float32)
    path = write_rho(rho, "rho.f32")
    closed = np.pad(rho.astype(np.float64), ((0, 1),) * 3, mode="wrap")
    cell = (5, 6, 7, 90, 90, 90)
    cases = 0
    for view, layer, sums, want, axes in (
            (1, 3, (0, 0, 0, 0, 0), closed[:, :, 2], (n[0], n[1])),
            (3, 4, (0, 0, 0, 0, 0), closed[:, 3, :].T, (n[2], n[0])),
            # x from 0.2 to 0.6 of 6 steps: layers nint(1.2) + 1 = 2 to nint(3.6) + 1 = 5.
            (2, 1, (1, 0.2, 0.6, 0, 0), closed[1:5, :, :].sum(axis=0), (n[1], n[2]))):
        section_of(path, n, cell, view, layer, sums)
        got = export_lines(os.path.join(work, "sec.asc"))
        h = np.repeat(np.arange(axes[0] + 1) / axes[0], axes[1] + 1)
        v = np.tile(np.arange(axes[1] + 1) / axes[1], axes[0] + 1)
        check(got.shape == (h.size, 3), "view %d: %s lines" % (view, got.shape))
        check(np.abs(got[:, 0] - h).max() < 1e-4 and np.abs(got[:, 1] - v).max() < 1e-4, "view %d: coordinates" % view)
        check(np.abs(got[:, 2] - want.reshape(-1)).max() < 1e-3, "view %d: densities" % view)
        cases += 1
    # An oblique section: its own points in angstrom.
    sec, info = section_of(path, n, (5, 5, 7, 90, 90, 120), 1, 2)
    got = export_lines(os.path.join(work, "sec.asc"))
    x0, dx, _, y0, dy, _ = info["sec_cart"]
    check(abs(got[1, 1] - (y0 + dy)) < 1e-4 and abs(got[sec.shape[1], 0] - (x0 + dx)) < 1e-4, "oblique: coordinates")
    check(np.abs(got[:, 2] - sec.reshape(-1)).max() < 1e-3, "oblique: densities")
    print("export: %d sections" % (cases + 1))


def read_mesh(path):
    raw = open(path, "rb").read()
    npts, cut = struct.unpack("<2i", raw[:8])
    v = np.frombuffer(raw[8:], dtype=np.float32)
    return npts, cut, v[:3].astype(np.float64), v[3:].reshape(npts, 4).astype(np.float64)


def edge_keys(g, n):
    """Crossed edges of points in grid units: twice the coordinate on the grid
    axes, 2 floor + 1 along the edge, folded into the cell."""
    r = np.round(g)
    on = np.abs(g - r) < 1e-3
    k = np.where(on, 2 * r, 2 * np.floor(g) + 1).astype(np.int64) % (2 * np.array(n))
    return set(map(tuple, k))


def signed_volume(tris):
    return np.einsum("ij,ij->i", tris[:, 0], np.cross(tris[:, 1], tris[:, 2])).sum() / 6


def mesh_volume(pts, rho, cell, n, origin):
    """The volume inside our polygons, each triangle faced down the density
    (trilinear, periodic) so that the library's winding does not matter. The
    pieces as drawn: codes 1-4 their triangles and quadrilaterals; a code 5
    pair (a hexagon) its two triangles and the quadrilateral their closing
    lines bound (from point 1 of each); code 6 (a pentagon) its two triangles
    and the triangle its closing line bounds (from point 4)."""
    tris = []

    def poly(r):
        for t in range(1, len(r) - 1):
            tris.append((r[0], r[t], r[t + 1]))

    group = {1: 3, 2: 4, 3: 7, 4: 10, 5: 4, 6: 7}
    i, npts = 0, len(pts)
    while i < npts:
        code = int(round(pts[i, 3]))
        g = pts[i:i + group[code], :3]
        if code == 1:
            poly(g)
        elif code == 2:
            poly(g)
        elif code == 3:
            poly(g[:3]), poly(g[3:7])
        elif code == 4:
            poly(g[:3]), poly(g[3:6]), poly(g[6:10])
        elif code == 5:
            b = pts[i + 4:i + 8, :3]
            check(int(round(pts[i + 4, 3])) == 5 and np.allclose(b[2], g[3]) and np.allclose(b[3], g[1]),
                  "code 5 at %d: not a hexagon's halves" % i)
            poly(g[:3]), poly(b[:3]), poly([g[0], g[3], b[0], g[1]])
            i += 4
        elif code == 6:
            poly(g[:3]), poly(g[3:6])
            shared = [q for q in g[4:6] if any(np.allclose(q, r) for r in g[:3]) and not np.allclose(q, g[6])]
            check(len(shared) == 1, "code 6 at %d: not a pentagon" % i)
            if shared:
                poly([g[3], g[6], shared[0]])
        i += group[code]
    tris = np.array(tris)
    # Face each triangle towards lower density.
    step = cell / np.array(n)
    nrm = np.cross(tris[:, 1] - tris[:, 0], tris[:, 2] - tris[:, 0])
    nrm /= np.linalg.norm(nrm, axis=1)[:, None] + 1e-30
    mid = tris.mean(axis=1)
    ahead = ndimage.map_coordinates(rho.astype(np.float64), ((mid + 0.05 * nrm + origin) / step).T, order=1, mode="grid-wrap")
    behind = ndimage.map_coordinates(rho.astype(np.float64), ((mid - 0.05 * nrm + origin) / step).T, order=1, mode="grid-wrap")
    sign = np.where(ahead < behind, 1.0, -1.0)
    return (sign * np.einsum("ij,ij->i", tris[:, 0], np.cross(tris[:, 1], tris[:, 2]))).sum() / 6


def iso():
    from skimage import measure
    cell = np.array([8.0, 9.6, 7.2])
    n = (20, 24, 18)
    x = np.arange(n[0])[:, None, None] / n[0]
    y = np.arange(n[1])[None, :, None] / n[1]
    z = np.arange(n[2])[None, None, :] / n[2]
    level = 2.5
    # A map whose atoms cross the cell's faces (the crossed edges), and one
    # whose surfaces close inside the cell (the volume).
    for name, atoms in (("wrapping", smooth_map(n)), ("inside", None)):
        if atoms is None:
            rho = np.zeros(n)
            for (x0, y0, z0, h) in ((0.35, 0.4, 0.45, 10), (0.68, 0.62, 0.55, 7)):
                d2 = ((x - x0) * cell[0]) ** 2 + ((y - y0) * cell[1]) ** 2 + ((z - z0) * cell[2]) ** 2
                rho = rho + h * np.exp(-d2 / (2 * 0.9 ** 2))
            rho = rho.astype(np.float32)
        else:
            rho = atoms
        path = write_rho(rho, "iso.f32")
        out = os.path.join(work, "mesh.f32")
        run("iso", path, *n, *cell, level, out)
        npts, cut, centre, pts = read_mesh(out)
        check(npts > 0 and not cut, "%s: %d points, cut %d" % (name, npts, cut))
        frac = (pts[:, :3] + centre) / cell
        ours = edge_keys(frac * np.array(n), n)
        padded = np.pad(rho, ((0, 1),) * 3, mode="wrap")
        verts, faces, _, _ = measure.marching_cubes(padded, level)
        theirs = edge_keys(verts, n)
        check(ours == theirs, "%s: crossed edges differ: %d only ours, %d only skimage"
              % (name, len(ours - theirs), len(theirs - ours)))
        if name == "inside":
            v_ours = mesh_volume(pts, rho, cell, n, centre)
            sk = verts[faces] * (cell / np.array(n))
            v_sk = abs(signed_volume(sk))
            area = 0.5 * np.linalg.norm(np.cross(sk[:, 1] - sk[:, 0], sk[:, 2] - sk[:, 0]), axis=1).sum()
            check(abs(v_ours - v_sk) <= 0.1 * area,
                  "inside: volume %.3f against skimage's %.3f (area %.3f)" % (v_ours, v_sk, area))
            print("iso: volume %.3f, skimage %.3f, area %.3f" % (v_ours, v_sk, area))
        print("iso %s: %d points, %d crossed edges" % (name, npts, len(ours)))


def turn():
    from scipy.spatial.transform import Rotation
    for polar, azimuth, theta in ((0, 0, 90), (35, 120, -17.5), (150, 300, 233)):
        p = rng.normal(size=3)
        got = np.array([list(map(float, l.split())) for l in
                        run("turn", polar, azimuth, theta, *p).splitlines()])
        want = [Rotation.from_euler(ax, -theta, degrees=True).apply(p) for ax in "xyz"]
        to_plane = Rotation.from_euler("zy", [-azimuth, -polar], degrees=True)  # Mz first, then My
        want += [to_plane.apply(p), to_plane.inv().apply(p)]
        check(np.abs(got - np.array(want)).max() < 1e-5, "turn %s: %s against %s" % ((polar, azimuth, theta), got, want))
    print("turn: 3 cases")


def overlay():
    from cctbx import crystal, xray
    from cctbx.array_family import flex
    cases = 0
    for symbol, cell, nz, layer, sites in (
            ("P 21/c", (5.0, 6.0, 7.0, 90, 101.5, 90), 8, 3, ((0.12, 0.31, 0.27), (0.45, 0.08, 0.71))),
            ("P 43 21 2", (6.0, 6.0, 9.0, 90, 90, 90), 12, 5, ((0.21, 0.33, 0.38),)),
            ("F m -3 m", (8.0, 8.0, 8.0, 90, 90, 90), 8, 1, ((0.0, 0.0, 0.0), (0.25, 0.25, 0.25)))):
        got = [tuple(map(float, l.split())) for l in
               run("overlay", symbol, *cell, nz, layer, *[c for s in sites for c in s]).splitlines()]
        cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
        xs = xray.structure(crystal_symmetry=cs, scatterers=flex.xray_scatterer(
            [xray.scatterer(label="O%d" % i, site=s, scattering_type="O") for i, s in enumerate(sites)]))
        p1 = xs.expand_to_p1(sites_mod_positive=True)
        z0 = (layer - 1) / nz
        want = []
        for site in p1.sites_frac():
            for t in np.ndindex(3, 3, 3):
                f = np.array(site) + np.array(t) - 1
                if (-1e-4 <= f[0] <= 1 + 1e-4 and -1e-4 <= f[1] <= 1 + 1e-4
                        and z0 - 1 / nz - 1e-4 <= f[2] <= z0 + 1 / nz + 1e-4):
                    want.append((f[0], f[1]))
        g = sorted((round(x, 4), round(y, 4)) for x, y in got)
        w = sorted((round(x, 4), round(y, 4)) for x, y in want)
        check(g == w, "overlay %s: %d circles, expand_to_p1 gives %d" % (symbol, len(g), len(w)))
        cases += 1
        print("overlay %s: %d circles" % (symbol, len(g)))


def fragment():
    from cctbx import sgtbx
    cases = 0
    for symbol, cell, atoms, entries in (
            ("P 21/c", (5.0, 6.0, 7.0, 90, 101.5, 90), ((0.12, 0.31, 0.27), (0.45, 0.08, 0.71)),
             ((1, 1), (1, 2), (2, 3), (2, 4), (1, 3))),
            ("P -1", (5.5, 6.5, 7.5, 80, 95, 110), ((0.1, 0.2, 0.3),), ((1, 1), (1, 2))),
            ("P 61 2 2", (6.0, 6.0, 12.0, 90, 90, 120), ((0.21, 0.33, 0.08),), ((1, 1), (1, 5), (1, 9)))):
        with open(os.path.join(work, "frag.enl"), "w") as f:
            f.write("! a fragment\n")
            for e, (a, op) in enumerate(entries):
                f.write("%d %d 1 %d\n" % (a, op, 1 + (e + 1) % len(entries)))
        r = subprocess.run([dump, "fragment", symbol, *map(str, cell), "frag", *[str(c) for s in atoms for c in s]],
                           capture_output=True, text=True, cwd=work)
        check(r.returncode == 0, "fragment %s: dump ended with %d" % (symbol, r.returncode))
        ops = [l.split(None, 1)[1] for l in r.stdout.splitlines() if l.startswith("op ")]
        got = np.array([list(map(float, l.split()[1:])) for l in r.stdout.splitlines() if l.startswith("cart ")])
        centre = np.array([float(x) for l in r.stdout.splitlines() if l.startswith("centre") for x in l.split()[1:]])
        group = sgtbx.space_group_info(symbol).group()
        M = frame_matrix(cell)
        want = []
        for a, op in entries:
            rt = sgtbx.rt_mx(ops[op - 1].replace(" ", ""))
            check(group.contains(rt.mod_positive()) or group.contains(rt),
                  "fragment %s: operator %d (%s) not in the group" % (symbol, op, ops[op - 1]))
            want.append(M @ np.array(rt * atoms[a - 1]))
        want = np.array(want)
        mean = want.mean(axis=0)
        check(got.shape == want.shape and np.abs(got - (want - mean)).max() < 1e-4,
              "fragment %s: mol_cart %s against %s" % (symbol, got, want - mean))
        check(np.abs(centre - mean).max() < 1e-4, "fragment %s: centre %s against %s" % (symbol, centre, mean))
        cases += 1
    print("fragment: %d fragments" % cases)


def textmap():
    from cctbx.development import random_structure
    from cctbx import sgtbx
    import random
    from scitbx.array_family import flex
    random.seed(7)
    flex.set_random_seed(7)
    xs = random_structure.xray_structure(sgtbx.space_group_info("P 21/c"), elements=["O", "C", "N", "C"],
                                         volume_per_atom=18, min_distance=1.2)
    fc = xs.structure_factors(d_min=1.2, algorithm="direct").f_calc()
    fm = fc.fft_map(resolution_factor=1 / 3)
    fm.apply_volume_scaling()
    rho = fm.real_map_unpadded().as_numpy_array()  # rho[i, j, k]
    n = rho.shape
    written = np.round(rho.astype(np.float64), 4)
    path = os.path.join(work, "cctbx.map")
    with open(path, "w") as f:
        f.write("written from a cctbx fft_map\n%s\n" % "Random P 21/c")
        f.write("%.4f %.4f %.4f %.3f %.3f %.3f\n" % xs.unit_cell().parameters())
        f.write("%d %d %d 0 0 0 0 0 0\n" % n)
        for k in range(n[2]):
            vals = written[:, :, k].T.reshape(-1)  # i fastest, then j
            for at in range(0, len(vals), 8):
                fields = []
                for m, v in enumerate(vals[at:at + 8]):
                    fields.append("%10d" % int(round(v * 1e4)) if (at + m) % 2 else "%10.4f" % v)
                f.write("".join(fields) + "\n")
    out = os.path.join(work, "textmap.f32")
    printed = run("textmap", path, out)
    check(printed.split() == ["grid", *map(str, n)], "textmap: %s" % printed.strip())
    got = np.fromfile(out, dtype=np.float32).reshape(n[2], n[1], n[0]).transpose(2, 1, 0)
    check(np.abs(got - written).max() < 1e-6 * max(1, np.abs(written).max()) + 1e-5,
          "textmap: largest difference %g" % np.abs(got - written).max())
    print("textmap: %s grid, values to %.2g" % (n, np.abs(got - written).max()))


{"textmap": textmap, "fragment": fragment, "overlay": overlay, "iso": iso, "turn": turn, "export": export, "fortranfile": fortranfile, "resample": resample, "frame": frame, "sections": sections, "contours": contours}[mode]()
if failures:
    sys.exit("dunsolo_oracle %s: %d failures" % (mode, len(failures)))
print("dunsolo_oracle %s: ok" % mode)
