#!/usr/bin/python3
"""Checks Dunsil's maps, peaks and binary map file against cctbx, gemmi, numpy
and scipy.

    dunsil_oracle.py DUNSIL MODE

MODE:
  maps    rutile and random structures in P 1, P -1, P 1 21/c 1, P 21 21 21,
          P 43 21 2, R -3 :H, P 63/m m c, F d -3 m :2 and I a -3 d: kinds 1,
          2, 3 and 6 against miller.array.fft_map on Dunsil's grid with volume
          scaling (F000/V and the scale added as the program defines them),
          kinds 4 and 5 against miller.patterson_map; gemmi's
          transform_f_phi_grid_to_map as a second opinion; the grid holds
          every expanded index (2 max|h'| < n); P 63/m m c also against numpy
          on a doubled grid; the statistics of the listing and of the file
          against numpy; the count of reflections used
  peaks   every atom site found once (modulo the group) within a grid step,
          cctbx's peak_search finds the same maxima, occupancy = site
          multiplicity / order_z
  binary  the .bin read with scipy.io.FortranFile (4-byte markers): record
          lengths, the cell record against uctbx, the operators as a set
          against all_ops, the atom records, the map values against the
          listing; fixed bytes of the 228-, 68764- and 292-byte records
Exits non-zero and prints the failures when anything disagrees.
"""
import os
import random
import re
import struct
import subprocess
import sys
import tempfile

import gemmi
import numpy as np
from cctbx import crystal, maptbx, miller, sgtbx, uctbx, xray
from cctbx.array_family import flex
from cctbx.development import random_structure
from scipy.io import FortranFile

PROGRAM, MODE = os.path.abspath(sys.argv[1]), sys.argv[2]
failures = []


def fail(msg):
    failures.append(msg)
    print("FAIL:", msg)


# Groups, the symbol Dunsil reads, the symbol cctbx reads.
GROUPS = [
    ("P 1", "P 1"),
    ("P -1", "P -1"),
    ("P 1 21/c 1", "P 1 21/c 1"),
    ("P 21 21 21", "P 21 21 21"),
    ("P 43 21 2", "P 43 21 2"),
    ("R -3", "R -3 :H"),
    ("P 63/m m c", "P 63/m m c"),
    ("F d -3 m", "F d -3 m :2"),
    ("I a -3 d", "I a -3 d"),
]


def rutile():
    cs = crystal.symmetry(unit_cell=(4.594, 4.594, 2.959, 90, 90, 90), space_group_symbol="P 42/m n m")
    xs = xray.structure(crystal_symmetry=cs)
    xs.add_scatterer(xray.scatterer("Ti", site=(0.0, 0.0, 0.0), u=0.006))
    xs.add_scatterer(xray.scatterer("O", site=(0.3049, 0.3049, 0.0), u=0.008))
    return xs


def random_xs(symbol, seed, elements=("Si", "O", "O")):
    random.seed(seed)
    flex.set_random_seed(seed)
    return random_structure.xray_structure(sgtbx.space_group_info(symbol), elements=list(elements),
                                           volume_per_atom=18, min_distance=1.5, u_iso=0.01)


def structures():
    yield "P 42/m n m", rutile()
    for i, (ours, theirs) in enumerate(GROUPS):
        yield ours, random_xs(theirs, 11 + i)


class job:
    """The files of one Dunsil run from a structure, and the values as written."""

    def __init__(self, folder, symbol, xs, d_min, kind="fobs", layout="default", f000=None, extra=(), seed=5,
                 atoms=False, scan=0):
        self.folder, self.xs = folder, xs
        rng = random.Random(seed)
        fc = xs.structure_factors(d_min=d_min, algorithm="direct").f_calc()
        self.indices = list(fc.indices())
        lines, self.values = [], []
        for h, f in zip(fc.indices(), fc.data()):
            a = abs(f)
            fo = a * (1.0 + 0.05 * rng.gauss(0.0, 1.0))
            si = 0.05 * a + 0.1
            ph = (np.degrees(np.angle(f)) + 360.0) % 360.0
            if layout == "ab":
                line = "%5d%5d%5d%14.5f%14.5f" % (h[0], h[1], h[2], f.real, f.imag)
            elif layout == "sigma":
                line = "%5d%5d%5d%12.4f%12.4f%10.4f%10.3f" % (h[0], h[1], h[2], fo, a, si, ph)
            else:
                line = "%5d%5d%5d%12.4f%12.4f%10.3f" % (h[0], h[1], h[2], fo, a, ph)
            lines.append(line)
            w = [float(v) for v in line.split()]
            self.values.append(w)
        with open(os.path.join(folder, "job.fou"), "w") as f:
            f.write("reflections of the model\n   h   k   l  ...\n")
            f.write("\n".join(lines) + "\n")
        uc = xs.unit_cell().parameters()
        inp = ["! oracle job", "titl oracle job in " + symbol, "cell %.5f %.5f %.5f %.4f %.4f %.4f" % uc,
               "spgr " + symbol, "four " + kind]
        if layout == "ab":
            inp.append("form h k l a b")
        elif layout == "sigma":
            inp.append("form h k l fo fc si ph")
        if f000 is not None:
            inp.append("f000 %g %g" % f000)
        if atoms:
            for sc in xs.scatterers():
                inp.append("atom %s %.6f %.6f %.6f" % ((sc.label[:4],) + tuple(sc.site)))
        if scan:
            inp.append("scan %d" % scan)
        inp += list(extra) + ["file fou job.fou", "file bin", "end"]
        with open(os.path.join(folder, "job.inp"), "w") as f:
            f.write("\n".join(inp) + "\n")
        self.layout = layout

    def run(self):
        r = subprocess.run([PROGRAM, "job.inp"], cwd=self.folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.listing = open(os.path.join(self.folder, "job.fout")).read()
        if r.returncode != 0 or "Dunsil Program finished OK" not in self.listing:
            fail("%s: run failed (status %d)\n%s" % (self.folder, r.returncode, self.listing[-3000:]))
            return False
        self.bin = read_bin(os.path.join(self.folder, "job.bin"))
        return True

    def coefficients(self, kind):
        out = []
        for w in self.values:
            if self.layout == "ab":
                out.append(complex(w[3], w[4]))
                continue
            fo, fc = w[3], w[4]
            ph = np.radians(w[-1])
            e = complex(np.cos(ph), np.sin(ph))
            out.append({1: fo * e, 2: fc * e, 3: (fo - fc) * e, 4: fo, 5: fc}[kind])
        return out


def read_bin(path):
    """The binary map file: records 1-10, the density, the merged list."""
    f = FortranFile(path, "r", header_dtype="<u4")
    b = {}
    b["sizes"] = []

    def rec():
        r = f.read_record(np.uint8).tobytes()
        b["sizes"].append(len(r))
        return r

    b["title"] = rec()
    b["version"] = rec()
    b["cell"] = rec()
    b["spg"] = rec()
    (b["natoms"],) = struct.unpack("<i", rec())
    b["atoms"] = rec()
    b["names"] = rec()
    b["synth"] = rec()
    r9 = rec()
    b["grid"] = struct.unpack("<3i", r9[:12])
    b["r9"] = struct.unpack("<3i11f", r9)
    b["r10"] = struct.unpack("<2f", rec())
    nx, ny, nz = b["grid"]
    rho = np.zeros((nx, ny, nz), dtype=np.float32)
    for i in range(nx):
        for j in range(ny):
            r = f.read_record("<f4")
            b["sizes"].append(4 * r.size)
            rho[i, j, :] = r
    b["rho"] = rho
    try:
        (n,) = struct.unpack("<i", f.read_record(np.uint8).tobytes())
        b["merged_n"] = n
        b["merged"] = f.read_record(np.uint8).tobytes()
    except Exception:
        b["merged_n"] = None
    return b


def cctbx_map(xs, indices, coeffs, n, kind):
    ms = miller.set(xs.crystal_symmetry(), flex.miller_index(indices), anomalous_flag=False)
    if kind in (4, 5):
        fa = miller.array(ms, data=flex.double([abs(c) for c in coeffs])).set_observation_type_xray_amplitude()
        fp = fa.expand_to_p1().patterson_symmetry()
        cg = maptbx.crystal_gridding(fp.unit_cell(), space_group_info=fp.space_group_info(), pre_determined_n_real=n)
        m = miller.patterson_map(crystal_gridding=cg, f_patt=fp)
    else:
        ma = miller.array(ms, data=flex.complex_double(coeffs)).expand_to_p1()
        cg = maptbx.crystal_gridding(ma.unit_cell(), space_group_info=ma.space_group_info(), pre_determined_n_real=n)
        m = ma.fft_map(crystal_gridding=cg)
    m.apply_volume_scaling()
    return m.real_map_unpadded().as_numpy_array()


def full_p1(xs, indices, coeffs, kind):
    """Every index of the cell with its coefficient, Friedel mates included."""
    ms = miller.set(xs.crystal_symmetry(), flex.miller_index(indices), anomalous_flag=False)
    if kind in (4, 5):
        # |F|^2 is the same on every image.
        p1 = miller.array(ms, data=flex.double([abs(c) ** 2 for c in coeffs])).expand_to_p1()
        out = {}
        for h, v in zip(p1.indices(), p1.data()):
            out[tuple(h)] = complex(v, 0)
            out[tuple(-x for x in h)] = complex(v, 0)
        return out
    p1 = miller.array(ms, data=flex.complex_double(coeffs)).expand_to_p1()
    out = {}
    for h, v in zip(p1.indices(), p1.data()):
        out[tuple(h)] = v
        out[tuple(-x for x in h)] = v.conjugate()
    return out


def numpy_map(full, n, volume):
    a = np.zeros(n, dtype=complex)
    for h, v in full.items():
        a[h[0] % n[0], h[1] % n[1], h[2] % n[2]] = v
    return np.fft.fftn(a).real / volume


def gemmi_map(xs, full, n):
    g = gemmi.ReciprocalComplexGrid(n[0], n[1], n[2])
    for h, v in full.items():
        g.set_value(h[0], h[1], h[2], v)
    g.unit_cell = gemmi.UnitCell(*xs.unit_cell().parameters())
    g.spacegroup = gemmi.find_spacegroup_by_name("P1")
    m = gemmi.transform_f_phi_grid_to_map(g)
    return np.array(m, copy=False)


def listing_number(listing, label):
    m = re.search(re.escape(label) + r"\s*(-?[\d.]+)", listing)
    return float(m.group(1)) if m else None


def compare(name, got, ref):
    tol = 2e-5 * np.abs(ref).max() + 1e-5
    d = np.abs(got.astype(np.float64) - ref).max()
    if not d <= tol:
        fail("%s: max |diff| %.3g > %.3g (max |rho| %.3g)" % (name, d, tol, np.abs(ref).max()))
    return d


def check_maps(tmp):
    kinds = {1: "fobs", 2: "fcal", 3: "diff", 4: "patt fosq", 5: "patt fcsq", 6: "aabb"}
    for gi, (symbol, xs) in enumerate(structures()):
        for kind, word in kinds.items():
            folder = os.path.join(tmp, "m%d_%d" % (gi, kind))
            os.makedirs(folder)
            f000 = (10.0, 2.0) if kind in (1, 6) else None
            layout = "ab" if kind == 6 else ("sigma" if kind == 3 else "default")
            j = job(folder, symbol, xs, d_min=1.0, kind=word, layout=layout, f000=f000)
            if not j.run():
                continue
            rho, n = j.bin["rho"], tuple(j.bin["grid"])
            coeffs = j.coefficients(kind)
            ref = cctbx_map(xs, j.indices, coeffs, n, kind)
            vol = xs.unit_cell().volume()
            if f000:
                ref = f000[1] * (ref + f000[0] / vol)
            compare("%s kind %d vs cctbx" % (symbol, kind), rho, ref)
            # The grid holds every image of the list.
            p1 = miller.set(xs.crystal_symmetry(), flex.miller_index(j.indices), False).expand_to_p1().indices()
            for axis in range(3):
                hm = max(abs(h[axis]) for h in p1)
                if not 2 * hm < n[axis]:
                    fail("%s: grid %d on axis %d does not hold index %d" % (symbol, n[axis], axis + 1, hm))
            full = full_p1(xs, j.indices, coeffs, kind)
            if kind in (1, 2):
                gm = gemmi_map(xs, full, n)
                if f000:
                    gm = f000[1] * (gm + f000[0] / vol)
                compare("%s kind %d vs gemmi" % (symbol, kind), rho, gm)
            if symbol == "P 63/m m c" and kind == 1:
                big = numpy_map(full, tuple(2 * v for v in n), vol)[::2, ::2, ::2]
                if f000:
                    big = f000[1] * (big + f000[0] / vol)
                compare("%s kind 1 vs numpy on the doubled grid" % symbol, rho, big)
            # Statistics: file records 9 and 10, and the listing.
            r = rho.astype(np.float64)
            mx, mn, mean, sd = r.max(), r.min(), r.mean(), r.std()
            if sd * sd <= 1e-4:
                sd = 0.0
            _, _, _, fmin, fmax = j.bin["r9"][:5]
            fmean, fsd = j.bin["r10"]
            for nm, a, b in (("max", fmax, mx), ("min", fmin, mn), ("mean", fmean, mean), ("sigma", fsd, sd)):
                if abs(a - b) > 1e-4 * max(1.0, abs(mx)):
                    fail("%s kind %d: %s %g in the file, numpy %g" % (symbol, kind, nm, a, b))
            for label, b in (("Density Max:", mx), ("Density Min:", mn), ("Average Den:", mean),
                             ("Sigma Den:", sd)):
                v = listing_number(j.listing, label)
                if v is None or abs(v - b) > 0.0015 + 1e-6 * abs(b):
                    fail("%s kind %d: listing %s %s, numpy %.4f" % (symbol, kind, label, v, b))
            # With the default cut 0 every reflection with Fo >= 0 is used.
            used = listing_number(j.listing, "Reflections used:")
            want = len(j.indices) if layout == "ab" else sum(1 for w in j.values if w[3] >= 0)
            if used != want:
                fail("%s kind %d: %s reflections used, %d expected" % (symbol, kind, used, want))
    # An s range and a sigma cut: the count of reflections used.
    xs = random_xs("P 1 21/c 1", 3)
    folder = os.path.join(tmp, "range")
    os.makedirs(folder)
    j = job(folder, "P 1 21/c 1", xs, d_min=0.9, kind="fobs", layout="sigma",
            extra=["refl sran 0.15 0.45", "refl sigm 12"])
    if j.run():
        uc = xs.unit_cell()
        want = 0
        for h, w in zip(j.indices, j.values):
            s = 0.5 / uc.d(h)
            if 0.15 <= s <= 0.45 and w[3] >= 12 * w[5]:
                want += 1
        used = listing_number(j.listing, "Reflections used:")
        if used != want:
            fail("s range and sigma cut: %s reflections used, %d expected" % (used, want))
        # The reference map from the same subset.
        sub = [(h, c) for h, c, w in zip(j.indices, j.coefficients(1), j.values)
               if 0.15 <= 0.5 / uc.d(h) <= 0.45 and w[3] >= 12 * w[5]]
        ref = cctbx_map(xs, [h for h, _ in sub], [c for _, c in sub], tuple(j.bin["grid"]), 1)
        compare("s range and sigma cut", j.bin["rho"], ref)


def site_distance(uc, sg, a, b):
    """Shortest distance between b and the images of a."""
    best = 1e9
    for op in sg.all_ops():
        x = op * a
        d = [x[i] - b[i] for i in range(3)]
        d = [v - round(v) for v in d]
        best = min(best, uc.length(d))
    return best


def check_cell_list(symbol, xs, listing):
    """The listing's atoms of the unit cell against cctbx's expansion to P 1."""
    part = listing.split("Atoms List in the Unit Cell", 1)
    if len(part) < 2:
        fail("%s: no atoms-in-the-cell section" % symbol)
        return
    body = part[1].split(" !----\n !----  DUNSIL", 1)[0]
    got = []
    for line in body.splitlines():
        m = re.match(r"^    (\S+)\s+(\S+)\s+(-?\d+\.\d{4})\s+(-?\d+\.\d{4})\s+(-?\d+\.\d{4})\s", line)
        if m:
            got.append(tuple(float(m.group(k)) for k in (3, 4, 5)))
    want = [tuple(v) for v in xs.expand_to_p1(sites_mod_positive=True).sites_frac()]

    def near(a, b):
        return all(abs((x - y + 0.5) % 1.0 - 0.5) < 2e-4 for x, y in zip(a, b))

    if len(got) != len(want):
        fail("%s: %d atoms in the cell, cctbx %d" % (symbol, len(got), len(want)))
    for w in want:
        if not any(near(w, g) for g in got):
            fail("%s: cctbx site %s not in the cell list" % (symbol, w))
            break


def check_peaks(tmp):
    for gi, (symbol, xs) in enumerate(structures()):
        folder = os.path.join(tmp, "p%d" % gi)
        os.makedirs(folder)
        nat = xs.scatterers().size()
        j = job(folder, symbol, xs, d_min=0.6, kind="fcal", atoms=True, scan=nat + 4, extra=["list atom"])
        if not j.run():
            continue
        check_cell_list(symbol, xs, j.listing)
        uc, sg = xs.unit_cell(), xs.space_group()
        n = j.bin["grid"]
        step = max(uc.parameters()[i] / n[i] for i in range(3))
        text = open(os.path.join(folder, "job.pks")).read().splitlines()
        peaks = []
        for line in text:
            w = line.split()
            if w and w[0].startswith("Pk_"):
                peaks.append([float(v) for v in w[1:6]])
        if len(peaks) != nat + 4:
            fail("%s: %d peaks in the peak file, %d asked" % (symbol, len(peaks), nat + 4))
        # Each atom once among the peaks, within one grid step.
        for sc in xs.scatterers():
            near = [p for p in peaks if site_distance(uc, sg, sc.site, p[:3]) <= step]
            if len(near) != 1:
                fail("%s: atom %s at %s matched by %d peaks" % (symbol, sc.label, sc.site, len(near)))
                continue
            p = near[0]
            ss = sgtbx.site_symmetry(uc, sg, sc.site, 0.5)
            occ = ss.multiplicity() / sg.order_z()
            if abs(p[3] - occ) > 1e-4:
                fail("%s: peak at atom %s occupancy %g, cctbx %g" % (symbol, sc.label, p[3], occ))
        # Every peak's occupancy from cctbx's site symmetry of its own position.
        for p in peaks:
            ss = sgtbx.site_symmetry(uc, sg, p[:3], 0.05)
            occ = ss.multiplicity() / sg.order_z()
            if abs(p[3] - occ) > 1e-4:
                fail("%s: peak at %s occupancy %g, cctbx %g" % (symbol, p[:3], p[3], occ))
        # cctbx's own peak search on the same map finds the same strongest maxima.
        fc = xs.structure_factors(d_min=0.6, algorithm="direct").f_calc()
        ms = miller.set(xs.crystal_symmetry(), flex.miller_index(j.indices), False)
        ma = miller.array(ms, data=flex.complex_double(j.coefficients(2)))
        try:
            cg = maptbx.crystal_gridding(uc, space_group_info=xs.space_group_info(), pre_determined_n_real=n,
                                         symmetry_flags=maptbx.use_space_group_symmetry)
            fm = ma.fft_map(crystal_gridding=cg, symmetry_flags=maptbx.use_space_group_symmetry)
            fm.apply_volume_scaling()
            ps = fm.peak_search(maptbx.peak_search_parameters(peak_search_level=1, max_peaks=nat, interpolate=True,
                                                              min_distance_sym_equiv=0.5), verify_symmetry=False)
        except RuntimeError:
            continue  # a power-of-two grid that the group's translations do not fit (R -3)
        for site, height in zip(ps.sites(), ps.heights()):
            near = [p for p in peaks if site_distance(uc, sg, site, p[:3]) <= step]
            if not near:
                fail("%s: cctbx peak at %s (%.2f) not among Dunsil's" % (symbol, tuple(site), height))
            elif abs(near[0][4] - height) > 0.02 * abs(height) + 0.05:
                fail("%s: cctbx peak %.3f at %s, Dunsil %.3f" % (symbol, height, tuple(site), near[0][4]))
        if fc.size() == 0:
            fail("%s: no reflections" % symbol)


def check_binary(tmp):
    xs = rutile()
    folder = os.path.join(tmp, "bin")
    os.makedirs(folder)
    j = job(folder, "P 42/m n m", xs, d_min=0.8, kind="fobs", atoms=True, scan=6, f000=(20.0, 1.0))
    if not j.run():
        return
    b = j.bin
    nx, ny, nz = b["grid"]
    want = [80, 5, 228, 20 + 68764, 4, 292 * 2, 648, 28, 56, 8]
    if b["sizes"][:10] != want:
        fail("record lengths %s, want %s" % (b["sizes"][:10], want))
    if b["version"] != b"04.04":
        fail("version %r" % b["version"])
    if not b["title"].startswith(b"oracle job in p 42/m n m") or len(b["title"]) != 80:
        fail("title %r" % b["title"])
    # Cell record against uctbx.
    c = struct.unpack("<57f", b["cell"][:228])
    uc = xs.unit_cell()
    p = uc.parameters()
    if not np.allclose(c[0:6], p, atol=1e-4):
        fail("cell %s, uctbx %s" % (c[0:6], p))
    if not np.allclose(c[12:18], uc.reciprocal_parameters(), rtol=1e-5):
        fail("reciprocal cell %s, uctbx %s" % (c[12:18], uc.reciprocal_parameters()))
    g = np.array(uc.metrical_matrix())
    gd = np.array(c[18:27]).reshape(3, 3, order="F")
    gref = np.array([[g[0], g[3], g[4]], [g[3], g[1], g[5]], [g[4], g[5], g[2]]])
    if not np.allclose(gd, gref, rtol=1e-5):
        fail("metric tensor %s, uctbx %s" % (gd, gref))
    gr = np.array(c[27:36]).reshape(3, 3, order="F")
    if not np.allclose(gr, np.linalg.inv(gref), rtol=1e-4, atol=1e-7):
        fail("reciprocal metric tensor %s" % gr)
    m = np.array(c[36:45]).reshape(3, 3, order="F")
    jx = np.fliplr(np.eye(3))
    mref = (jx @ np.linalg.cholesky(jx @ gref @ jx) @ jx).T
    if not np.allclose(m, mref, atol=1e-4):
        fail("Cr_Orth_cel %s, expected %s" % (m, mref))
    if abs(c[54] - uc.volume()) > 1e-3 or b["cell"][224:228] != b"C\0\0\0":
        fail("volume %g (uctbx %g) or frame %r" % (c[54], uc.volume(), b["cell"][224:228]))
    # Space-group record.
    sym, rec = b["spg"][:20], b["spg"][20:]
    if sym != b"P 42/M N M".ljust(20):
        fail("space-group symbol %r" % sym)
    (number,) = struct.unpack("<i", rec[0:4])
    mult, ngen = struct.unpack("<2i", rec[456:464])
    sg = xs.space_group()
    if number != 136 or mult != sg.order_z() or rec[4:24].upper() != b"P 42/M N M".ljust(20):
        fail("group number %d, multiplicity %d, symbol %r" % (number, mult, rec[4:24]))
    ops = set()
    for k in range(mult):
        o = 464 + 48 * k
        r = np.array(struct.unpack("<9i", rec[o:o + 36])).reshape(3, 3, order="F")
        t = struct.unpack("<3f", rec[o + 36:o + 48])
        if k == 0 and not (r == np.eye(3)).all():
            fail("operator 1 is not the identity: %s" % r)
        ops.add((tuple(r.flatten()), tuple(round(v % 1.0, 4) % 1.0 for v in t)))
    want_ops = set()
    for op in sg.all_ops(mod=1):
        r = np.array(op.r().as_double()).reshape(3, 3)
        t = op.t().as_double()
        want_ops.add((tuple(int(v) for v in r.flatten()), tuple(round(v % 1.0, 4) % 1.0 for v in t)))
    if ops != want_ops:
        fail("operators %d, cctbx %d, differing %s" % (len(ops), len(want_ops), sorted(ops ^ want_ops)[:4]))
    (ntext,) = struct.unpack("<i", rec[17360:17364])
    lower = struct.unpack("<3f", rec[68740:68752])
    upper = struct.unpack("<3f", rec[68752:68764])
    if rec[9680:9680 + 40].rstrip() != b"x,y,z" or lower != (0.0, 0.0, 0.0) or upper != (0.5, 0.5, 0.5):
        fail("first operator text %r, asymmetric unit %s %s" % (rec[9680:9720], lower, upper))
    # Atom records.
    if b["natoms"] != 2:
        fail("%d atoms in the file" % b["natoms"])
    for k, sc in enumerate(xs.scatterers()):
        a = b["atoms"][292 * k:292 * (k + 1)]
        label = a[0:10].decode().strip()
        x = struct.unpack("<3f", a[28:40])
        occ = struct.unpack("<f", a[76:80])[0]
        occ_ref = sgtbx.site_symmetry(uc, sg, sc.site, 0.5).multiplicity() / sg.order_z()
        if label != sc.label.lower()[:4] or not np.allclose(x, sc.site, atol=1e-5) or abs(occ - occ_ref) > 1e-6:
            fail("atom record %d: %r %s %g" % (k + 1, label, x, occ))
        if struct.unpack("<i", a[16:20])[0] != 1 or a[117:120] != b"\0\0\0":
            fail("atom record %d: active flag or padding" % (k + 1))
    # The whole record of the first atom, byte for byte, from the layout.
    ti = xs.scatterers()[0]
    want = (b"ti".ljust(10) + b"Ti" + b"    " + struct.pack("<3i", 1, 0, 2) + struct.pack("<3f", *ti.site) +
            bytes(24) + bytes(12) + struct.pack("<f", 0.125) + bytes(8) + bytes(4) + bytes(12) + bytes(4) +
            b"none" + b"isotr" + bytes(3) + bytes(24 * 2) + bytes(4) + bytes(24) + bytes(24) + bytes(8) +
            bytes(24) + bytes(40))
    if len(want) != 292 or b["atoms"][:292] != want:
        diff = [k for k in range(min(len(want), 292)) if want[k] != b["atoms"][k]]
        fail("atom record 1 differs from the layout at bytes %s" % diff[:12])
    # Records 7-10.
    names = b["names"]
    if names[0:150].rstrip() != b"job.inp" or names[150:300].rstrip() != b"job.bin" or \
            names[300:450].rstrip() != b"job.fou":
        fail("file names %r" % names[:450])
    cols = struct.unpack("<9i", names[600:636])
    if cols != (1, 2, 3, 4, 5, 0, 6, 0, 0):
        fail("column positions %s" % (cols,))
    lm, dmin, dmax = struct.unpack("<i2f", names[636:648])
    if (lm, dmin, dmax) != (0, 1.0, 2.5):
        fail("list mode and distances %s" % ((lm, dmin, dmax),))
    f0, sc_, kind, smin, smax, cut, npk = struct.unpack("<2fi3fi", b["synth"])
    if (f0, sc_, kind, cut, npk) != (20.0, 1.0, 1, 0.0, 6):
        fail("synthesis record %s" % ((f0, sc_, kind, smin, smax, cut, npk),))
    r9 = b["r9"]
    if r9[5:11] != (0.0, 1.0, 0.0, 1.0, 0.0, 1.0) or not np.allclose(r9[11:14], (1 / nx, 1 / ny, 1 / nz)):
        fail("ranges and steps %s" % (r9,))
    if b["sizes"][10:10 + nx * ny] != [4 * nz] * (nx * ny):
        fail("density records")
    # The map values: the listing's figures and the F000/V shift.
    rho = b["rho"]
    ref = cctbx_map(xs, j.indices, j.coefficients(1), (nx, ny, nz), 1) + 20.0 / uc.volume()
    compare("rutile map in the binary file", rho, ref)
    v = listing_number(j.listing, "Density Max:")
    if v is None or abs(v - rho.max()) > 0.0015:
        fail("listing max %s, file %g" % (v, rho.max()))
    # Merged list: the atoms first (chem symbol = peak number), then the free peaks.
    if b["merged_n"] is None:
        fail("no merged list after the peak search")
    else:
        merged = b["merged"]
        if len(merged) != 292 * b["merged_n"]:
            fail("merged record of %d bytes for %d entries" % (len(merged), b["merged_n"]))
        labels = [merged[292 * k:292 * k + 10].decode().strip() for k in range(b["merged_n"])]
        symbols = [merged[292 * k + 10:292 * k + 12].decode() for k in range(b["merged_n"])]
        if labels[:2] != ["ti", "o"] or symbols[:2] != [" 1", " 2"] or \
                not all(l.startswith("Pk_") and s == "**" for l, s in zip(labels[2:], symbols[2:])):
            fail("merged list %s %s" % (labels, symbols))
        if b["merged_n"] != 6:
            fail("merged list of %d entries, 6 expected" % b["merged_n"])


def main():
    with tempfile.TemporaryDirectory(prefix="dunsil_oracle_") as tmp:
        {"maps": check_maps, "peaks": check_peaks, "binary": check_binary}[MODE](tmp)
    if failures:
        print("%d failures" % len(failures))
        sys.exit(1)
    print("dunsil oracle %s: all agree" % MODE)


if __name__ == "__main__":
    main()
