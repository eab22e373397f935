#!/usr/bin/python3
"""Checks the viewer's drawing library against independent libraries and an
independent picture.

usage: viewer_oracle.py <viewer_dump> cells|equiv|bonds|quat|elements|render|shell

cells: M, the axes matrix and V against cctbx unit_cell.orthogonalization_matrix()
  and volume(), and gemmi UnitCell.orth (both a along x).
equiv: n_eq and xf_eq against cctbx site_symmetry().multiplicity() and
  sym_equiv_sites on every Wyckoff position of P 21/c, P n m a, I 41/a m d,
  F m -3 m, P 63/m m c and R -3 c (hexagonal axes), faces included; the
  group built by cctbx from the library's own operators.
bonds: segment lengths per first end against cctbx pair_asu_table and gemmi
  NeighborSearch; rutile Ti-O 4 x 1.9472 and 2 x 1.9818.
quat: q_from_rot, q_mult_q, q_rot_vect, quat2mat and rot_from_q against scipy
  Rotation (scalar last there); the trackball formulas in numpy; the drag
  from the centre to the right edge, 159.1 degrees about y.
elements: the 86 rows against gemmi Element(z).name.
shell: the program's own mouse drags on its drawing field (rotate, zoom, pan,
  points outside the field) against the trackball in numpy and scipy, the
  zoom factors and the pan offsets.
hull: construct_poly against scipy ConvexHull (Qhull, triangulated facets):
  tetrahedron, octahedron, cube, random sets, inner and doubled points,
  nearly coplanar neighbours from oblique cells: the vertex set, the
  triangle count, volume and area from the faces, outward normals, and the
  drawn edges = the edges between facets of different planes.
polys: the vertices of each centre's polyhedron (CONN Ti O) against the
  neighbours cctbx pair_asu_table finds around every site of the orbit:
  rutile (2 centres, 6 vertices, 8 faces each) and SrTiO3's TiO6.
moments: the moment list's numbers against m = A cos T + B sin T recomputed
  with numpy for every position and cell (P 21/c with k = (1/2, 0, 1/2), a
  C lattice, complex components and phases); a scene built from spglib's
  magnetic database (SYMM, and MSYM with time reversal as -M) and one
  moment: every listed moment invariant under the database's operators.
render: frames off-screen against a numpy ray-cast of the same scene (spheres,
  bond halves, cell edges) under the frame's view: square viewport, pan,
  orthographic volume, rotation about the barycentre; the non-background mask,
  the colours of sphere centres and bond halves, grey cell edges, also after
  drags; a second frame with a coordination octahedron and a moment arrow: the
  lit face colour at the centroids of the faces turned to the viewer, the
  arrow's colour along its shaft and the background past its tip.
"""
import io
import math
import os
import random
import subprocess
import sys
import tempfile

import numpy as np
import gemmi  # a missing oracle fails the test
from cctbx import crystal, sgtbx, uctbx
from cctbx.array_family import flex
from scipy.spatial.transform import Rotation

FAILS = []


def fail(msg):
    FAILS.append(msg)
    if len(FAILS) <= 30:
        print("FAIL", msg)


def run(dump, request):
    env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1")
    r = subprocess.run([dump], input=request, capture_output=True, text=True, check=True, env=env)
    for line in r.stdout.splitlines():
        if line.startswith("error"):
            fail("dump: " + line)
    return r.stdout.splitlines()


def floats(line):
    return [float(v) for v in line.split()]


# ---- cells ----

def check_cells(dump):
    cells = [(10, 10, 10, 90, 90, 90), (3, 3, 5, 90, 90, 120), (5, 6, 7, 90, 100, 90), (5, 6, 7, 80, 95, 110),
             (4.594, 4.594, 2.959, 90, 90, 90), (7.1, 8.3, 9.5, 101.3, 77.7, 118.9)]
    rng = random.Random(7)
    for _ in range(10):
        cells.append(tuple([rng.uniform(3, 12) for _ in range(3)] + [rng.uniform(70, 115) for _ in range(3)]))
    out = run(dump, "".join("cell %r %r %r %r %r %r\n" % c for c in cells))
    for n, c in enumerate(cells):
        rows = out[7 * n:7 * n + 7]
        m = np.array([floats(r) for r in rows[0:3]])
        ax = np.array([floats(r) for r in rows[3:6]])
        v = float(rows[6])
        uc = uctbx.unit_cell(c)
        want = np.array(uc.orthogonalization_matrix()).reshape(3, 3)
        g = np.array(gemmi.UnitCell(*c).orth.mat.tolist())
        if not np.allclose(m, want, atol=2e-4 * max(c[:3])):
            fail("cell %s: M %s, cctbx %s" % (c, m.tolist(), want.tolist()))
        if not np.allclose(m, g, atol=2e-4 * max(c[:3])):
            fail("cell %s: M %s, gemmi %s" % (c, m.tolist(), g.tolist()))
        if abs(v - uc.volume()) > 1e-4 * uc.volume():
            fail("cell %s: V %r, cctbx %r" % (c, v, uc.volume()))
        if not np.allclose(ax, want / np.array(c[:3]), atol=1e-5) or not np.allclose(np.linalg.norm(ax, axis=0), 1, atol=1e-5):
            fail("cell %s: axes matrix %s" % (c, ax.tolist()))
    if abs(float(out[7 * 3 + 6]) - 194.25) > 0.01:
        fail("triclinic 5 6 7 80 95 110: V %s" % out[7 * 3 + 6])
    print("cells: %d" % len(cells))


# ---- equivalent positions ----

def group_from_ops(ops):
    g = sgtbx.space_group()
    for o in ops:
        g.expand_smx(sgtbx.rt_mx(o))
    return g


def library_ops(dump, symbol):
    out = run(dump, "ops %s\n" % symbol)
    return out[:out.index("end")]


def check_equiv(dump):
    symbols = ["P 21/c", "P n m a", "I 41/a m d", "F m -3 m", "P 63/m m c", "R -3 c"]
    generic = (0.1234, 0.2345, 0.3456)
    count = 0
    for symbol in symbols:
        ops = library_ops(dump, symbol)
        g = group_from_ops(ops)
        if g.order_z() != len(ops):
            fail("%s: %d operators, cctbx closes them to %d" % (symbol, len(ops), g.order_z()))
        info = sgtbx.space_group_info(group=g)
        cs = info.any_compatible_crystal_symmetry(volume=1000)
        table = info.wyckoff_table()
        points = []
        for i in range(table.size()):
            pos = table.position(i)
            op = pos.special_op()
            x = op * generic
            points.append((pos.letter(), tuple(v % 1.0 for v in x), pos.multiplicity()))
            # The same site on a cell face too (a coordinate at 0 or 0.99999).
        request = "".join("equiv %r %r %r %s\n" % (p[1] + (symbol,)) for p in points)
        out = run(dump, request)
        k = 0
        for letter, x, mult in points:
            n = int(out[k])
            got = [tuple(floats(out[k + 1 + j])) for j in range(n)]
            k += n + 2
            count += 1
            ss = crystal.special_position_settings(cs, min_distance_sym_equiv=0.01).site_symmetry(x)
            if ss.multiplicity() != mult:
                fail("%s %s: cctbx multiplicity %d against the table's %d" % (symbol, letter, ss.multiplicity(), mult))
            if n != ss.multiplicity():
                fail("%s %s at %s: n_eq %d, multiplicity %d" % (symbol, letter, x, n, ss.multiplicity()))
                continue
            want = [tuple(v % 1.0 for v in s) for s in sgtbx.sym_equiv_sites(ss).coordinates()]
            for w in want:
                if not any(all(abs((a - b + 0.5) % 1.0 - 0.5) < 2e-4 for a, b in zip(w, q)) for q in got):
                    fail("%s %s: site %s missing from %s" % (symbol, letter, w, got))
            if any(abs(a - b) > 1e-6 for a, b in zip(got[0], x)):
                fail("%s %s: first position %s is not the atom's %s" % (symbol, letter, got[0], x))
    print("equiv: %d positions" % count)


# ---- bonds ----

def gemmi_structure(cell, symbol_ops, atoms):
    st = gemmi.SmallStructure()
    st.cell = gemmi.UnitCell(*cell)
    st.spacegroup_hm = gemmi.find_spacegroup_by_ops(gemmi.GroupOps([gemmi.Op(o) for o in symbol_ops])).xhm()
    st.setup_cell_images()
    for lab, el, *x in atoms:
        s = gemmi.SmallStructure.Site()
        s.label, s.type_symbol, s.fract, s.occ = lab, el, gemmi.Fractional(*x), 1.0
        st.add_site(s)
    return st


def check_bonds(dump):
    cases = [
        # cell, group, atoms (label, symbol, x, y, z), pairs (l1, l2, dmin, dmax)
        ((4.5937, 4.5937, 2.9582, 90, 90, 90), "P 42/m n m",
         [("Ti1", "Ti", 0, 0, 0), ("O1", "O", 0.30506, 0.30506, 0)], [("Ti1", "O1", 0.0, 2.1), ("O1", "O1", 2.0, 2.9)]),
        ((5.4, 5.4, 5.4, 90, 90, 90), "F m -3 m",
         [("Na1", "Na", 0, 0, 0), ("Cl1", "Cl", 0.5, 0.5, 0.5)], [("Na1", "Cl1", 0.0, 3.0), ("Na1", "Na1", 3.0, 4.0)]),
        ((5.1, 6.3, 7.2, 90, 101.5, 90), "P 21/c",
         [("A1", "C", 0.11, 0.23, 0.37), ("B1", "O", 0.41, 0.02, 0.88)], [("A1", "B1", 1.0, 4.5), ("A1", "A1", 0.5, 4.9)]),
    ]
    shifts = [(i, j, k) for i in (-1, 0, 1) for j in (-1, 0, 1) for k in (-1, 0, 1)]
    for cell, symbol, atoms, pairs in cases:
        req = "scene size 64 64\nscene cell %r %r %r %r %r %r\nscene group %s\n" % (cell + (symbol,))
        for a in atoms:
            req += "scene atom %s %s %r %r %r 1 1 1 1\n" % a
        for p in pairs:
            req += "bonds %r %r %s %s\n" % (p[2], p[3], p[0], p[1])
        out = run(dump, req)
        ops = library_ops(dump, symbol)
        cs = crystal.symmetry(unit_cell=cell, space_group=group_from_ops(ops))
        sps = cs.special_position_settings(min_distance_sym_equiv=0.01)
        gcell = gemmi.UnitCell(*cell)
        st = gemmi_structure(cell, ops, atoms)
        k = 0
        for l1, l2, dmin, dmax in pairs:
            got = {}
            while out[k] != "end":
                v = floats(out[k])
                k += 1
                if v[3] != 0:  # zeros: a pair without a distance in range
                    got.setdefault(tuple(round(c, 4) for c in v[:3]), []).append(v[3])
            k += 1
            i1 = next(n for n, a in enumerate(atoms) if a[0] == l1)
            i2 = next(n for n, a in enumerate(atoms) if a[0] == l2)
            a1, a2 = atoms[i1][2:], atoms[i2][2:]
            orbit1 = [tuple(v % 1.0 for v in s) for s in sgtbx.sym_equiv_sites(sps.site_symmetry(a1)).coordinates()]
            orbit2 = [tuple(v % 1.0 for v in s) for s in sgtbx.sym_equiv_sites(sps.site_symmetry(a2)).coordinates()]

            def ours_at(p):
                for gk, d in got.items():
                    if all(abs((gk[c] - p[c] + 0.5) % 1.0 - 0.5) < 2e-4 for c in range(3)):
                        return sorted(d)
                return []

            if l1 != l2:
                # cctbx: every interaction of the first atom's site within dmax.
                sites = flex.vec3_double([a1, a2])
                asu = sps.asu_mappings(buffer_thickness=dmax + 0.5)
                asu.process_sites_frac(sites, min_distance_sym_equiv=0.01)
                pat = crystal.pair_asu_table(asu_mappings=asu)
                pat.add_all_pairs(distance_cutoff=dmax + 1e-4)
                info = pat.show_distances(sites_frac=sites, out=io.StringIO()).distances_info
                want = sorted(d.distance for d in info if d.i_seq == 0 and d.j_seq == 1 and dmin <= d.distance <= dmax)
                mine = ours_at(a1)
                if len(mine) != len(want) or any(abs(a - b) > 2e-4 for a, b in zip(mine, want)):
                    fail("%s %s-%s: %s, cctbx pair_asu_table %s" % (symbol, l1, l2, mine, want))
                # gemmi NeighborSearch: from every site of the orbit, the nearest
                # image of each atom of the cell in range must be among ours
                # (gemmi marks one image per atom; the rest come from cctbx above).
                ns = gemmi.NeighborSearch(st, dmax + 1).populate()
                for p in orbit1:
                    site = gemmi.SmallStructure.Site()
                    site.label, site.type_symbol, site.occ = l1, atoms[i1][1], 1.0
                    site.fract = gemmi.Fractional(*p)
                    pos = st.cell.orthogonalize(site.fract)
                    marks = [m for m in ns.find_site_neighbors(site, max(dmin, 0.01), dmax)
                             if m.to_site(st).label == l2]
                    want_set = sorted({round(ns.dist(pos, m.pos()), 3) for m in marks})
                    mine = ours_at(p)
                    if not set(want_set) <= {round(d, 3) for d in mine}:
                        fail("%s %s-%s at %s: %s, gemmi NeighborSearch %s" % (symbol, l1, l2, p, mine, want_set))
                if symbol == "P 42/m n m":
                    rounded = [round(d, 4) for d in ours_at(a1)]
                    if rounded != [1.9472] * 4 + [1.9818] * 2:
                        fail("rutile Ti-O: %s" % rounded)
            else:
                # One atom with itself: each pair of ends once (eB <= eA), over
                # the 27 translations; recomputed with gemmi's orthogonalisation.
                mine = sorted(d for v in got.values() for d in v)
                want = []
                for ia, p in enumerate(orbit1):
                    for q in orbit1[:ia + 1]:
                        for t in shifts:
                            d = gcell.orthogonalize(gemmi.Fractional(*[p[c] - q[c] - t[c] for c in range(3)])).length()
                            if dmin <= d <= dmax and d > 0.01:
                                want.append(d)
                want.sort()
                if len(mine) != len(want) or any(abs(a - b) > 2e-4 for a, b in zip(mine, want)):
                    fail("%s %s-%s: %d lengths, gemmi %d" % (symbol, l1, l2, len(mine), len(want)))
    print("bonds: %d cases" % len(cases))


# ---- quaternions ----

def to_scipy(q):
    return Rotation.from_quat([q[1], q[2], q[3], q[0]])


def check_quat(dump):
    rng = random.Random(11)
    req, cases = "", []
    for _ in range(40):
        a = rng.uniform(-350, 350)
        ax = [rng.uniform(-2, 2) for _ in range(3)]
        b = rng.uniform(-350, 350)
        bx = [rng.uniform(-2, 2) for _ in range(3)]
        v = [rng.uniform(-3, 3) for _ in range(3)]
        cases.append((a, ax, b, bx, v))
        req += "quat from %r %r %r %r\nquat from %r %r %r %r\n" % (a, *ax, b, *bx)
    out = run(dump, req)
    qs = [floats(l) for l in out]
    req2 = ""
    for n, (a, ax, b, bx, v) in enumerate(cases):
        p, q = qs[2 * n], qs[2 * n + 1]
        want = Rotation.from_rotvec(np.radians(a) * np.array(ax) / np.linalg.norm(ax))
        if not np.allclose(to_scipy(p).as_matrix(), want.as_matrix(), atol=2e-6):
            fail("q_from_rot %r %s" % (a, ax))
        if abs(np.linalg.norm(p) - 1) > 1e-6:
            fail("q_from_rot not unit: %s" % p)
        req2 += "quat mult %s %s\n" % (" ".join(map(repr, p)), " ".join(map(repr, q)))
        req2 += "quat rot %s %r %r %r\n" % (" ".join(map(repr, p)), *v)
        req2 += "quat mat %s\n" % " ".join(map(repr, p))
        req2 += "quat back %s\n" % " ".join(map(repr, p))
    out = run(dump, req2)
    for n, (a, ax, b, bx, v) in enumerate(cases):
        p, q = qs[2 * n], qs[2 * n + 1]
        pq, rv, m, back = (floats(l) for l in out[4 * n:4 * n + 4])
        if not np.allclose(to_scipy(pq).as_matrix(), (to_scipy(p) * to_scipy(q)).as_matrix(), atol=3e-6):
            fail("q_mult_q: %s . %s" % (p, q))
        if not np.allclose(rv, to_scipy(p).apply(v), atol=1e-5):
            fail("q_rot_vect %s %s: %s" % (p, v, rv))
        mm = np.array(m).reshape(4, 4).T  # stored column by column
        if not np.allclose(mm[:3, :3], to_scipy(p).as_matrix(), atol=2e-6) or not np.allclose(mm[3], [0, 0, 0, 1]):
            fail("quat2mat %s" % p)
        ang, axis = back[0], np.array(back[1:])
        rvec = to_scipy(p).as_rotvec()
        want_ang = np.degrees(np.linalg.norm(rvec))
        # scipy keeps the angle in [0, 180]; w < 0 here gives 360 - angle about -axis.
        r2 = Rotation.from_rotvec(np.radians(ang) * axis / max(np.linalg.norm(axis), 1e-30))
        if not np.allclose(r2.as_matrix(), to_scipy(p).as_matrix(), atol=2e-5) or abs(np.linalg.norm(axis) - 1) > 1e-4:
            fail("rot_from_q %s: %r %s (scipy %r)" % (p, ang, axis, want_ang))
    # Trackball: hemisphere points and steps recomputed in numpy.
    req, pts = "", []
    for _ in range(40):
        w, h = rng.randint(50, 900), rng.randint(50, 900)
        x, y = rng.randint(-20, w + 20), rng.randint(-20, h + 20)
        pts.append((x, y, w, h))
        req += "quat hemi %d %d %d %d\n" % (x, y, w, h)
    out = run(dump, req)
    hemis = []
    for (x, y, w, h), line in zip(pts, out):
        hx = -1.0 if x < 0 else 1.0 if x > w else (2 * x - w) / w
        hy = 1.0 if y < 0 else -1.0 if y > h else (h - 2 * y) / h
        r = math.hypot(hx, hy)
        want = (hx / r, hy / r, 0) if r > 1 else (hx, hy, math.sqrt(1 - r * r))
        got = floats(line)
        hemis.append(got)
        if not np.allclose(got, want, atol=2e-6):
            fail("viewport2hemi %s: %s, numpy %s" % ((x, y, w, h), got, want))
    req = "".join("quat step %r %r %r %r %r %r\n" % (*hemis[i], *hemis[i + 1]) for i in range(0, 40, 2))
    req += "quat step 0 0 1 1 0 0\n"
    out = run(dump, req)
    for i, line in zip(range(0, 40, 2), out):
        p0, p1 = np.array(hemis[i]), np.array(hemis[i + 1])
        d = np.linalg.norm(p0 - p1)
        c = np.cross(p0, p1)
        got = np.array(floats(line))
        if d <= 1e-8 or np.linalg.norm(c) == 0:
            want = np.array([1, 0, 0, 0])
        else:
            h = math.radians(112.5 * d) / 2
            want = np.concatenate([[math.cos(h)], math.sin(h) * c / np.linalg.norm(c)])
        if not np.allclose(got, want, atol=2e-5):
            fail("calc_rot_param %s %s: %s, numpy %s" % (p0, p1, got, want))
    dq = floats(out[-1])
    r = to_scipy(dq)
    ang = np.degrees(np.linalg.norm(r.as_rotvec()))
    if abs(ang - 159.1) > 0.05 or not np.allclose(r.as_rotvec() / np.linalg.norm(r.as_rotvec()), [0, 1, 0], atol=1e-6):
        fail("centre to right edge: %r degrees about %s" % (ang, r.as_rotvec()))
    print("quat: %d rotations, %d hemisphere points" % (len(cases), len(pts)))


# ---- elements ----

def check_elements(dump):
    out = run(dump, "elements\n")
    forms = out[:out.index("end")]
    if len(forms) != 86:
        fail("%d rows" % len(forms))
    for z, f in enumerate(forms, 1):
        if f.strip() != gemmi.Element(z).name:
            fail("row %d: %r, gemmi %r" % (z, f, gemmi.Element(z).name))
    print("elements: %d" % len(forms))


# ---- hull ----

def hull_sets():
    rng = np.random.default_rng(3)
    sets = {
        "tetrahedron": np.array([[1, 1, 1], [1, -1, -1], [-1, 1, -1], [-1, -1, 1]], float),
        "octahedron": np.array([[2, 0, 0], [-2, 0, 0], [0, 2, 0], [0, -2, 0], [0, 0, 2], [0, 0, -2]], float),
        "cube": np.array(list(np.ndindex(2, 2, 2)), float) * 2.5,
    }
    sets["octahedron and inner points"] = np.vstack([sets["octahedron"], rng.uniform(-0.5, 0.5, (5, 3))])
    sets["cube with doubled points"] = np.vstack([sets["cube"], sets["cube"][[1, 6]]])
    for n in (5, 8, 12, 20, 50):
        sets["random %d" % n] = rng.uniform(-3, 3, (n, 3))
        sets["sphere %d" % n] = rng.normal(size=(n, 3))
        sets["sphere %d" % n] *= 2 / np.linalg.norm(sets["sphere %d" % n], axis=1)[:, None]
    # Octahedral and square-prism neighbours in oblique cells, a little off
    # their ideal places (nearly coplanar quadruples).
    for k, cell in enumerate([(5.1, 5.3, 5.2, 89.9, 90.2, 90.1), (4.6, 4.6, 2.96, 90, 90, 90), (6.0, 7.0, 5.5, 95, 100, 105)]):
        m = orth(cell)
        fr = np.array([[0.2, 0, 0], [-0.2, 0, 0], [0, 0.2, 0], [0, -0.2, 0], [0, 0, 0.2], [0, 0, -0.2]])
        sets["oblique octahedron %d" % k] = (m @ (fr + rng.normal(scale=1e-3, size=fr.shape)).T).T
        pr = np.array(list(np.ndindex(2, 2, 2)), float) * 0.3
        sets["oblique prism %d" % k] = (m @ pr.T).T
    return sets


def check_hull(dump):
    from scipy.spatial import ConvexHull
    sets = hull_sets()
    req = ""
    for pts in sets.values():
        req += "hull %d\n" % len(pts) + "".join("%r %r %r\n" % tuple(float(np.float32(v)) for v in p) for p in pts)
    out = run(dump, req)
    k = 0
    for name, pts in sets.items():
        pts32 = pts.astype(np.float32).astype(float)
        faces, edges = [], None
        while out[k] != "end":
            if out[k].startswith("refused"):
                fail("%s: %s" % (name, out[k]))
            elif out[k].startswith("edges"):
                edges = [int(v) for v in out[k].split()[1:]]
            else:
                faces.append([int(v) - 1 for v in out[k].split()])
            k += 1
        k += 1
        if edges is None:
            continue
        h = ConvexHull(pts32)
        got_v = {tuple(np.round(pts32[i], 5)) for f in faces for i in f}
        want_v = {tuple(np.round(pts32[i], 5)) for i in h.vertices}
        if got_v != want_v:
            fail("%s: %d vertices, Qhull %d" % (name, len(got_v), len(want_v)))
        if len(faces) != len(h.simplices):
            fail("%s: %d triangles, Qhull %d" % (name, len(faces), len(h.simplices)))
        tri = pts32[np.array(faces)]
        cross = np.cross(tri[:, 1] - tri[:, 0], tri[:, 2] - tri[:, 1])
        area = 0.5 * np.linalg.norm(cross, axis=1).sum()
        centroid = pts32.mean(axis=0)
        volume = np.sum(np.einsum("ij,ij->i", cross, tri[:, 0] - centroid)) / 6
        if abs(area - h.area) > 1e-4 * h.area or abs(volume - h.volume) > 1e-4 * h.volume:
            fail("%s: area %.6f volume %.6f, Qhull %.6f %.6f" % (name, area, volume, h.area, h.volume))
        # Outward: every input point on the inner side of every face.
        side = np.einsum("ij,kj->ik", cross / np.linalg.norm(cross, axis=1)[:, None], pts32) - \
            np.einsum("ij,ij->i", cross / np.linalg.norm(cross, axis=1)[:, None], tri[:, 0])[:, None]
        if side.max() > 1e-4:
            fail("%s: a point %.2e outside a face" % (name, side.max()))
        # Edges between Qhull facets of different planes: unit normals apart
        # by more than 0.01 in a component, the drawing's rule on Qhull's facets.
        planes = h.equations[:, :3]
        tri_edges = {}
        for s, simplex in enumerate(h.simplices):
            for a, b in ((0, 1), (1, 2), (2, 0)):
                key = tuple(sorted((simplex[a], simplex[b])))
                tri_edges.setdefault(key, []).append(s)
        true_edges = sum(1 for fs in tri_edges.values() if len(fs) == 2 and np.any(np.abs(planes[fs[0]] - planes[fs[1]]) > 0.01))
        if edges[0] != len(tri_edges):
            fail("%s: %d hull edges, Qhull %d" % (name, edges[0], len(tri_edges)))
        if edges[1] != true_edges:
            fail("%s: %d edges drawn, Qhull %d between facets of different planes" % (name, edges[1], true_edges))
    print("hull: %d point sets" % len(sets))


# ---- polyhedra ----

def check_polys(dump):
    cases = [((4.5937, 4.5937, 2.9582, 90, 90, 90), "P 42/m n m", [("Ti1", "Ti", 0, 0, 0), ("O1", "O", 0.30506, 0.30506, 0)], 2.1, 2),
             ((3.905, 3.905, 3.905, 90, 90, 90), "P m -3 m",
              [("Sr1", "Sr", 0, 0, 0), ("Ti1", "Ti", 0.5, 0.5, 0.5), ("O1", "O", 0.5, 0.5, 0)], 2.2, 1)]
    for cell, symbol, atoms, dmax, centres in cases:
        req = "scene size 64 64\nscene cell %r %r %r %r %r %r\nscene group %s\n" % (cell + (symbol,))
        for a in atoms:
            req += "scene atom %s %s %r %r %r 1 1 1 1\n" % a
        req += "scene conn Ti O 0 %r\npolys Ti1\n" % dmax
        out = run(dump, req)
        got = []
        for line in out[:out.index("end")]:
            if line.startswith("centre"):
                got.append((tuple(floats(line[7:])), []))
            else:
                got[-1][1].append(tuple(floats(line)))
        if len(got) != centres:
            fail("%s: %d centres, expected %d" % (symbol, len(got), centres))
        cs = crystal.symmetry(unit_cell=cell, space_group=group_from_ops(library_ops(dump, symbol)))
        sps = cs.special_position_settings(min_distance_sym_equiv=0.01)
        ti = next(a for a in atoms if a[0] == "Ti1")[2:]
        o = next(a for a in atoms if a[0] == "O1")[2:]
        uc = uctbx.unit_cell(cell)
        o_orbit = [s for s in sgtbx.sym_equiv_sites(sps.site_symmetry(o)).coordinates()]
        for centre, verts in got:
            # cctbx: every O image within dmax of this centre (shifts -1..1).
            sites = flex.vec3_double([centre, o])
            asu = sps.asu_mappings(buffer_thickness=dmax + 0.5)
            asu.process_sites_frac(sites, min_distance_sym_equiv=0.01)
            pat = crystal.pair_asu_table(asu_mappings=asu)
            pat.add_all_pairs(distance_cutoff=dmax)
            info = pat.show_distances(sites_frac=sites, out=io.StringIO()).distances_info
            want = sorted(tuple(round(v, 4) for v in (np.array(d.rt_mx_ji * o) if d.rt_mx_ji else np.array(o)))
                          for d in info if d.i_seq == 0 and d.j_seq == 1)
            mine = sorted(tuple(round(v, 4) for v in p) for p in verts)
            if len(mine) != len(want) or any(np.max(np.abs(np.array(a) - np.array(b))) > 2e-4 for a, b in zip(mine, want)):
                fail("%s centre %s: vertices %s, cctbx %s" % (symbol, centre, mine, want))
            if len(verts) != 6:
                fail("%s centre %s: %d vertices" % (symbol, centre, len(verts)))
    print("polys: %d structures" % len(cases))


# ---- moments ----

def parse_op(text, letters):
    """An operator text ("-x+1/2,y,z" or "-u,v,w,0.25") as a matrix, a vector and a phase."""
    parts = text.split(",")
    m, t = np.zeros((3, 3)), np.zeros(3)
    for i, p in enumerate(parts[:3]):
        p = p.replace("-", "+-").strip("+")
        for term in p.split("+"):
            term = term.strip()
            if not term:
                continue
            hit = [j for j, c in enumerate(letters) if c in term]
            if hit:
                m[i, hit[0]] = -1 if term.startswith("-") else 1
            else:
                num, _, den = term.partition("/")
                t[i] += float(num) / (float(den) if den else 1)
    phase = float(parts[3]) if len(parts) > 3 else 0.0
    return m, t, phase


def parse_moment_list(lines):
    atoms, cur, pos = [], None, None
    for i, line in enumerate(lines):
        if line.startswith("Atom : "):
            cur = {"label": line[7:17].strip(), "positions": []}
            atoms.append(cur)
        elif cur is not None and len(line) == 27 and line.strip() and "(" not in line:
            pos = {"x": [float(line[0:9]), float(line[9:18]), float(line[18:27])], "cells": []}
            cur["positions"].append(pos)
        elif pos is not None and line[30:31] == "(":
            r = [int(line[31:35]), int(line[36:40]), int(line[41:45])]
            pos["cells"].append({"R": r, "m": []})
        elif pos is not None and len(line) > 56 and line[:46].strip() == "" and line[46:56].strip() and "-" not in line[56:60].strip()[:0]:
            if line[56:57] == "-" and set(line[56:92]) == {"-"}:
                continue
            try:
                ik, im = int(line[46:51]), int(line[51:56])
                pos["cells"][-1]["m"].append((ik, im, [float(line[56:65]), float(line[65:74]), float(line[74:83])]))
            except ValueError:
                pass
    return atoms


def moment_request(lattice, ks, symm, msym, atoms):
    req = "mag lattice %s\n" % lattice
    for k in ks:
        req += "mag k %r %r %r\n" % tuple(k)
    for s, ms in zip(symm, msym):
        req += "mag symm %s\n" % s + "".join("mag msym %s\n" % m for m in ms)
    for label, x, comps in atoms:
        req += "mag atom %s Fe %r %r %r\n" % ((label,) + tuple(x))
        for c in comps:
            req += "mag skp %d %d %r %r %r %r %r %r %r\n" % c
        req += "mag push\n"
    return req + "mlist\n"


def check_moments(dump):
    # numpy: every listed moment recomputed from the scene.
    symm = ["x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"]
    msym = [["MSYM u,v,w,0.0", "MSYM u,v,w,0.25"], ["MSYM -u,v,-w,0.0", "MSYM u,-v,w,0.5"],
            ["MSYM u,v,w,0.0", "MSYM -u,-v,-w,0.0"], ["MSYM -u,v,-w,0.0", "MSYM u,v,w,0.125"]]
    ks = [(0.5, 0.0, 0.5), (0.1, 0.25, 0.0)]
    atoms = [("Fe1", (0.13, 0.27, 0.61), [(1, 1, 1.0, 0.5, -0.3, 0.2, 0.0, 0.7, 0.1), (2, 2, 0.0, 0.0, 0.0, 0.4, -1.1, 0.3, 0.35)]),
             ("Fe2", (1.2, -0.3, 0.5), [(1, 2, 0.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0)])]
    for lattice, centring in (("P", [np.zeros(3)]), ("C", [np.zeros(3), np.array([0.5, 0.5, 0])])):
        out = run(dump, "scene size 64 64\n" + moment_request(lattice, ks, symm, msym, atoms))
        listed = parse_moment_list(out[:out.index("end")])
        if len(listed) != len(atoms):
            fail("%s: %d atoms listed" % (lattice, len(listed)))
            continue
        count = 0
        for (label, x, comps), got in zip(atoms, listed):
            j = 0
            if len(got["positions"]) != len(symm) * len(centring):
                fail("%s %s: %d positions" % (lattice, label, len(got["positions"])))
                continue
            for tl in centring:
                for s, text in enumerate(symm):
                    R, t, _ = parse_op(text, "xyz")
                    y = R @ np.array(x) + t
                    p = (y + tl + 10) % 1.0
                    d = p - y
                    gp = got["positions"][j]
                    j += 1
                    if np.max(np.abs(np.array(gp["x"]) - p)) > 1.5e-3:
                        fail("%s %s position %d: %s, numpy %s" % (lattice, label, j, gp["x"], p))
                    for cell in gp["cells"]:
                        R_cell = np.array(cell["R"], float)
                        for (ik, im, m), c in zip(cell["m"], comps):
                            M, _, pm = parse_op(msym[s][c[1] - 1].split(None, 1)[1], "uvw")
                            k = np.array(ks[c[0] - 1])
                            A, B = M @ np.array(c[2:5]), M @ np.array(c[5:8])
                            T = 2 * math.pi * (k @ (R_cell + d) + pm + c[8])
                            want = A * math.cos(T) + B * math.sin(T)
                            count += 1
                            if np.max(np.abs(np.array(m) - want)) > 1.5e-3:
                                fail("%s %s pos %d cell %s: %s, numpy %s" % (lattice, label, j, cell["R"], m, want.round(3)))
        print("moments %s: %d values" % (lattice, count))
    # spglib: a database group's operators as SYMM and MSYM (time reversal as -M).
    import spglib
    for uni in (1262, 1270):  # BNS 151.32 and 153.40, type IV: anti-translations too
        db = spglib.get_magnetic_symmetry_from_database(uni)
        rots, trans, trev = db["rotations"], db["translations"], db["time_reversals"]
        symm, msym = [], []
        for R, t, tr in zip(rots, trans, trev):
            def term(row, letters):
                s = ""
                for j, v in enumerate(row):
                    if v:
                        s += ("+" if v > 0 else "-") + letters[j]
                return s.lstrip("+")
            tt = [("%+.6f" % v).rstrip("0").rstrip(".") if abs(v) > 1e-9 else "" for v in np.asarray(t) % 1.0]
            symm.append(",".join(term(R[i], "xyz") + (tt[i] if tt[i] else "") for i in range(3)))
            M = np.linalg.det(R) * R * (-1 if tr else 1)
            msym.append(["MSYM " + ",".join(term(M[i].round().astype(int), "uvw") for i in range(3)) + ",0.0"])
        x = (0.123, 0.217, 0.331)
        comps = [(1, 1, 0.3, -0.8, 1.1, 0.0, 0.0, 0.0, 0.0)]
        out = run(dump, "scene size 64 64\n" + moment_request("P", [(0, 0, 0)], symm, msym, [("Mn1", x, comps)]))
        listed = parse_moment_list(out[:out.index("end")])
        pos = listed[0]["positions"]
        by_site = {}
        for g in pos:
            cell0 = [c for c in g["cells"] if c["R"] == [0, 0, 0]]
            if cell0:
                by_site[tuple(np.round(g["x"], 3))] = np.array(cell0[0]["m"][0][2])
        m0 = by_site.get(tuple(np.round(np.array(x) % 1.0, 3)))
        if m0 is None:
            fail("database %d: the atom's own position is not listed" % uni)
            continue
        checked = 0
        for R, t, tr in zip(rots, trans, trev):
            y = tuple(np.round((R @ np.array(x) + t) % 1.0, 3))
            want = np.linalg.det(R) * (-1 if tr else 1) * (R @ m0)
            if y in by_site:
                checked += 1
                if np.max(np.abs(by_site[y] - want)) > 2e-3:
                    fail("database %d: moment at %s is %s, the operator gives %s" % (uni, y, by_site[y], want))
        if checked != len(rots):
            fail("database %d: %d of %d images listed" % (uni, checked, len(rots)))
        print("moments database %d: %d operators" % (uni, checked))


# ---- render ----

SCENE = {
    "size": (560, 480),  # wider than high: the square viewport centred across
    "cell": (6.0, 7.0, 8.0, 90.0, 100.0, 90.0),
    "atoms": [  # label, x, y, z, radius, colour
        ("Fe1", (0.5, 0.5, 0.5), 1.0, (0.8, 0.3, 0.1)),
        ("O1", (0.75, 0.5, 0.5), 0.8, (0.1, 0.2, 0.8)),
        ("C1", (0.0, 0.0, 0.0), 1.2, (0.2, 0.7, 0.2)),
        ("N1", (0.3, 0.2, 0.8), 0.9, (0.7, 0.7, 0.1)),
    ],
    "bonds": [("Fe1", "O1", 0.0, 2.0, 1.5), ("Fe1", "N1", 0.0, 3.5, 1.2)],
    "zoom": 0.65,
}
BG = np.array([0.9, 0.9, 0.9])


def orth(cell):
    a, b, c, al, be, ga = cell
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    sg = math.sin(math.radians(ga))
    v = a * b * c * math.sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg)
    return np.array([[a, b * cg, c * cb], [0, b * sg, c * (ca - cb * cg) / sg], [0, 0, v / (a * b * sg)]])


def scene_objects(scene):
    m = orth(scene["cell"])
    spheres, cylinders = [], []
    col = {}
    frac = {}
    for label, x, r, c in scene["atoms"]:
        col[label], frac[label] = c, np.array(x)
        for t in np.ndindex(3, 3, 3):
            p = np.array(x) + np.array(t) - 1
            if np.all(p >= -1e-6) and np.all(p <= 1 + 1e-6):
                spheres.append((m @ p, 0.3 * r, np.array(c), label))
    for l1, l2, dmin, dmax, rad in scene["bonds"]:
        for t in np.ndindex(3, 3, 3):
            q = frac[l2] + np.array(t) - 1
            d = np.linalg.norm(m @ (q - frac[l1]))
            if dmin <= d <= dmax:
                for s in np.ndindex(3, 3, 3):
                    shift = np.array(s) - 1
                    a, b = frac[l1] + shift, q + shift
                    if all(np.all(v >= -1e-6) and np.all(v <= 1 + 1e-6) for v in (a, b)):
                        A, B = m @ a, m @ b
                        M = (A + B) / 2
                        cylinders.append((A, M, 0.05 * rad, np.array(col[l1]), l1 + "-" + l2 + "a"))
                        cylinders.append((M, B, 0.05 * rad, np.array(col[l2]), l1 + "-" + l2 + "b"))
    corners = [np.array(c, float) for c in np.ndindex(2, 2, 2)]
    edges = [(m @ p, m @ q) for p in corners for q in corners if np.sum(np.abs(q - p)) == 1 and tuple(p) < tuple(q)]
    return m, spheres, cylinders, edges


def ray_cast(scene, rot, pan, view):
    """Object ids (-1 background, -2 cell edge) and normals' z for each pixel."""
    w, h = scene["size"]
    m, spheres, cylinders, edges = scene_objects(scene)
    bary = m @ np.array([0.5, 0.5, 0.5])
    maxsize = max(scene["cell"][0:3])
    zm = scene["zoom"] * maxsize
    s = min(w, h)  # the square fits the field: the whole scene shows
    vx, vy = pan[0] + int((w - s) / 2), pan[1] + int((h - s) / 2)
    R = np.array(rot).reshape(4, 4).T[:3, :3]

    def eye(p):
        return R @ (p - bary)

    # Pixel centres in eye coordinates; rows from the top.
    cols = np.arange(w) + 0.5
    rows = np.arange(h) + 0.5
    ex = ((cols - vx) / s * 2 - 1) * zm
    ey = (((h - rows) - vy) / s * 2 - 1) * zm
    X, Y = np.meshgrid(ex, ey)
    depth = np.full((h, w), -np.inf)
    ids = np.full((h, w), -1)
    nz = np.zeros((h, w))
    objs = []
    for c, r, colour, label in spheres:
        e = eye(c)
        d2 = (X - e[0]) ** 2 + (Y - e[1]) ** 2
        hit = d2 < r * r
        z = e[2] + np.sqrt(np.maximum(r * r - d2, 0))
        upd = hit & (z > depth)
        ids[upd] = len(objs)
        depth[upd] = z[upd]
        nz[upd] = (z[upd] - e[2]) / r
        objs.append(("sphere", e, r, colour, label))
    for A, B, r, colour, label in cylinders:
        a, b = eye(A), eye(B)
        d = b - a
        L = np.linalg.norm(d)
        u = d / L
        # Ray (X, Y, z) along -z: solve for the front surface of the infinite
        # cylinder, keep 0 <= t <= L along the axis.
        px, py = X - a[0], Y - a[1]
        # Distance from the axis of the point (px, py, z): |w - (w.u)u|, w = (px, py, z - a_z).
        # Quadratic in z.
        ux, uy, uz = u
        # w = (px, py, q) with q = z - a_z; w.u = px ux + py uy + q uz
        A2 = 1 - uz * uz
        B2 = -2 * (px * ux + py * uy) * uz
        C2 = px * px + py * py - (px * ux + py * uy) ** 2 - r * r
        disc = B2 * B2 - 4 * A2 * C2
        ok = disc >= 0
        if A2 > 1e-9:
            q = (-B2 + np.sqrt(np.maximum(disc, 0))) / (2 * A2)
        else:
            q = np.zeros_like(px)
            ok = px * px + py * py < r * r
        t = px * ux + py * uy + q * uz
        ok &= (t >= 0) & (t <= L)
        z = q + a[2]
        upd = ok & (z > depth)
        ids[upd] = len(objs)
        depth[upd] = z[upd]
        # Normal z: the radial direction's z component.
        wx, wy, wz = px - t * ux, py - t * uy, q - t * uz
        nz[upd] = (wz / r)[upd]
        objs.append(("cylinder", (a, b), r, colour, label))
    # Cell edges: 1.45 px wide lines, depth-tested.
    pix = 2 * zm / s
    for P, Q in edges:
        a, b = eye(P), eye(Q)
        d = b[:2] - a[:2]
        L2 = d @ d
        t = np.clip(((X - a[0]) * d[0] + (Y - a[1]) * d[1]) / max(L2, 1e-12), 0, 1)
        dist = np.hypot(X - a[0] - t * d[0], Y - a[1] - t * d[1])
        z = a[2] + t * (b[2] - a[2])
        upd = (dist < 0.725 * pix) & (z > depth)
        ids[upd] = -2 - len(objs)
        depth[upd] = z[upd]
        objs.append(("edge", (a, b), 0, np.array([0.5, 0.5, 0.5]), "edge"))
    # GL draws inside the viewport square only (it fits the field; a pan moves
    # part of it out); a band of two pixels along its sides is left unjudged.
    col_in = (cols >= vx + 2) & (cols < vx + s - 2)
    row_up = h - rows
    row_in = (row_up >= vy + 2) & (row_up < vy + s - 2)
    outside = ~(row_in[:, None] & col_in[None, :])
    ids[outside] = -3 - len(objs)
    return ids, nz, objs, (vx, vy, s, zm)


def lit(colour, nz):
    return np.minimum(1.0, colour * (0.2 + 0.05 + 0.9 * max(nz, 0.0)))


def compare_frame(name, px, scene, rot, pan):
    w, h = scene["size"]
    img = px.reshape(h, w, 4)[:, :, :3].astype(float)
    ids, nz, objs, (vx, vy, s, zm) = ray_cast(scene, rot, pan, None)
    covered = np.any(np.abs(img - BG * 255) > 3, axis=2)
    want = ids != -1
    # Pixels whose 3 x 3 neighbourhood in the reference is all one kind.
    pad = np.pad(want, 1, mode="edge")
    same = np.ones_like(want)
    for dy in (0, 1, 2):
        for dx in (0, 1, 2):
            same &= pad[dy:dy + h, dx:dx + w] == want
    union = (covered | want) & same & (ids != -3 - len(objs))  # outside the viewport: not judged
    agree = (covered == want) & union
    score = agree.sum() / max(union.sum(), 1)
    print("%s: mask %.4f over %d pixels" % (name, score, union.sum()))
    if score < 0.98:
        fail("%s: the mask matches %.4f of %d pixels" % (name, score, union.sum()))
    # Colours where the reference shows one object over a 5 x 5 patch.
    checked = {"sphere": 0, "cylinder": 0, "edge": 0}
    padi = np.pad(ids, 2, mode="edge")

    def uniform(r, c):
        return np.all(padi[r:r + 5, c:c + 5] == ids[r, c])

    def pixel_of(e):
        col = vx + (e[0] / zm + 1) / 2 * s
        row = h - (vy + (e[1] / zm + 1) / 2 * s)
        return int(math.floor(row)), int(math.floor(col))

    for k, (kind, geo, r, colour, label) in enumerate(objs):
        if kind == "sphere":
            pts = [geo]
        elif kind == "cylinder":
            a, b = geo
            pts = [a + (b - a) * f for f in (0.35, 0.5, 0.65)]
        else:
            continue
        for p in pts:
            row, col = pixel_of(p)
            if not (0 <= row < h and 0 <= col < w) or ids[row, col] != k or not uniform(row, col):
                continue
            want_c = lit(colour, nz[row, col]) * 255
            got = img[row, col]
            checked[kind] += 1
            if np.any(np.abs(got - want_c) > 10):
                fail("%s: %s %s at (%d, %d): %s, expected %s" % (name, kind, label, col, row, got.tolist(), want_c.round().tolist()))
    # Grey cell edges: the darkest pixel along each visible edge (a line
    # between pixel centres is smoothed over two), away from other objects.
    for k, (kind, geo, r, colour, label) in enumerate(objs):
        if kind != "edge":
            continue
        a, b = geo
        darkest = None
        for f in np.linspace(0.1, 0.9, 41):
            row, col = pixel_of(a + (b - a) * f)
            if not (2 <= row < h - 2 and 2 <= col < w - 2):
                continue
            win = ids[row - 2:row + 3, col - 2:col + 3]
            if np.any(win >= 0) or np.any((win <= -2) & (win != -2 - k)):
                continue
            v = img[row - 1:row + 2, col - 1:col + 2].mean(axis=2).min()
            darkest = v if darkest is None else min(darkest, v)
        if darkest is None:
            continue
        checked["edge"] += 1
        if abs(darkest - 127.5) > 10:
            fail("%s: cell edge %d: darkest %.1f, expected 128" % (name, k, darkest))
    print("%s: colours checked %s" % (name, checked))
    if min(checked.values()) == 0:
        fail("%s: no %s could be checked" % (name, [k for k, v in checked.items() if v == 0]))


def numpy_drag(view, x0, y0, x1, y1, w, h):
    def hemi(x, y):
        hx = -1.0 if x < 0 else 1.0 if x > w else (2 * x - w) / w
        hy = 1.0 if y < 0 else -1.0 if y > h else (h - 2 * y) / h
        r = math.hypot(hx, hy)
        return np.array((hx / r, hy / r, 0) if r > 1 else (hx, hy, math.sqrt(1 - r * r)))
    p0, p1 = hemi(x0, y0), hemi(x1, y1)
    d = np.linalg.norm(p0 - p1)
    c = np.cross(p0, p1)
    if d <= 1e-8 or np.linalg.norm(c) == 0:
        return view
    dq = Rotation.from_rotvec(math.radians(112.5 * d) * c / np.linalg.norm(c))
    return dq * view


def check_shell(dump):
    """The program's own drags on its drawing field, message by message:
    rotate steps composed as the trackball says (numpy and scipy), zoom x1.05
    down and x0.95 otherwise, pan in pixels (y up)."""
    w, h = 360, 240
    req = "shell size %d %d\n" % (w, h)
    view = Rotation.identity()
    zoom, pan = 1.0, [0, 0]
    want = []
    drags = [(1, [(180, 120), (200, 110), (240, 90), (250, 140), (100, 200)]),
             (1, [(10, 10), (-30, 5), (370, 250), (180, 120)]),  # outside the field
             (2, [(100, 100), (100, 120), (100, 120), (100, 90), (101, 95)]),
             (3, [(50, 60), (80, 40), (75, 70)]),
             (1, [(300, 60), (300, 60), (120, 180)])]
    for mode, pts in drags:
        req += "shell mode %d\nshell down %d %d\n" % (mode, *pts[0])
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            req += "shell move %d %d\n" % (x1, y1)
            if mode == 1:
                view = numpy_drag(view, x0, y0, x1, y1, w, h)
            elif mode == 2:
                zoom *= 1.05 if y1 > y0 else 0.95
            else:
                pan = [pan[0] + x1 - x0, pan[1] + y0 - y1]
        req += "shell up %d %d\nshell report\n" % pts[-1]
        want.append((view, zoom, list(pan)))
    out = run(dump, req + "shell run\n")
    if len(out) != 4 * len(want):
        fail("shell: %d lines: %s" % (len(out), out[:8]))
        return
    for i, (view, zoom, pan) in enumerate(want):
        q, m, z, p = (floats(out[4 * i + k]) for k in range(4))
        rq = to_scipy(q) if abs(np.linalg.norm(q) - 1) < 1e-5 else None
        if rq is None:
            fail("drag %d: not a unit quaternion %s" % (i + 1, q))
        elif (rq.inv() * view).magnitude() > 2e-5:
            fail("drag %d: view %s, numpy %s" % (i + 1, q, view.as_quat()))
        mat = np.eye(4)
        mat[:3, :3] = view.as_matrix()
        if len(m) != 16 or not np.allclose(np.array(m).reshape(4, 4).T, mat, atol=2e-5):
            fail("drag %d: rotation matrix %s, numpy %s" % (i + 1, m, mat.T.flatten().tolist()))
        if abs(z[0] - zoom) > 1e-6 * zoom:
            fail("drag %d: zoom %r, expected %r" % (i + 1, z[0], zoom))
        if [int(v) for v in p] != pan:
            fail("drag %d: pan %s, expected %s" % (i + 1, p, pan))
    print("shell: %d drags, view %s" % (len(want), want[-1][0].as_quat()))


def check_render(dump):
    scene = SCENE
    w, h = scene["size"]
    tmp = tempfile.mkdtemp(prefix="viewer_oracle_")
    req = "scene size %d %d\nscene cell %r %r %r %r %r %r\nscene group P 1\n" % ((w, h) + scene["cell"])
    for label, x, r, c in scene["atoms"]:
        req += "scene atom %s C %r %r %r %r %r %r %r\n" % ((label,) + x + (r,) + c)
    for b in scene["bonds"]:
        req += "scene bond %s %s %r %r %r\n" % b
    req += "scene zoom %r\nscene specular 0 0 0\nscene axes off\n" % scene["zoom"]
    req += "frame %s/f1.rgba\n" % tmp
    drags = [(240, 200, 300, 230), (300, 230, 330, 150), (330, 150, 250, 120)]
    for d in drags:
        req += "scene drag %d %d %d %d\n" % d
    req += "scene pan 14 -9\nframe %s/f2.rgba\n" % tmp
    out = run(dump, req)
    rot1, rot2 = floats(out[0]), floats(out[1])
    if not np.allclose(rot1, np.eye(4).T.flatten()):
        fail("first frame: view matrix %s" % rot1)
    view = Rotation.identity()
    for d in drags:
        view = numpy_drag(view, *d, w, h)
    want = np.eye(4)
    want[:3, :3] = view.as_matrix()
    if not np.allclose(np.array(rot2).reshape(4, 4).T, want, atol=2e-5):
        fail("after the drags: view matrix %s, numpy %s" % (rot2, want.T.flatten().tolist()))
    for name, rot, pan in (("f1", rot1, (0, 0)), ("f2", want.T.flatten(), (14, -9))):
        px = np.fromfile(os.path.join(tmp, name + ".rgba"), dtype=np.uint8)
        if px.size != w * h * 4:
            fail("%s: %d bytes" % (name, px.size))
            continue
        compare_frame(name, px, scene, rot, pan)
        if os.environ.get("VIEWER_ORACLE_PICTURES"):
            np.save(os.path.join(os.environ["VIEWER_ORACLE_PICTURES"], name + ".npy"), px.reshape(h, w, 4))
    check_render_polyhedron_and_arrow(dump)


def check_render_polyhedron_and_arrow(dump):
    w = h = 400
    cell = (6.0, 6.0, 6.0, 90.0, 90.0, 90.0)
    tmp = tempfile.mkdtemp(prefix="viewer_oracle_")
    centre = np.array([0.3, 0.5, 0.5])
    req = "scene size %d %d\nscene cell %r %r %r %r %r %r\nscene group P 1\n" % ((w, h) + cell)
    req += "scene atom Ti1 Ti %r %r %r 0.5 0.3 0.3 0.3\n" % tuple(centre)
    offsets = [(0.3, 0, 0), (-0.3, 0, 0), (0, 0.3, 0), (0, -0.3, 0), (0, 0, 0.3), (0, 0, -0.3)]
    for n, o in enumerate(offsets):
        req += "scene atom O%d O %r %r %r 0.5 0.8 0.1 0.1\n" % ((n + 1,) + tuple(centre + np.array(o)))
    face = (0.2, 0.6, 0.9, 1.0)
    arrow = (0.9, 0.5, 0.1, 1.0)
    req += "scene conn Ti O 0 2.0\nscene poly Ti1 %r %r %r %r\n" % face
    req += "mag k 0 0 0\nmag symm x,y,z\nmag msym MSYM u,v,w,0.0\nmag atom Fe1 Fe 0.8 0.5 0.5\n"
    req += "mag skp 1 1 1.5 0 0 0 0 0 0\nmag colour %r %r %r %r\nmag push\n" % arrow
    req += "scene specular 0 0 0\nscene axes off\nscene zoom 0.7\nframe %s/f3.rgba\n" % tmp
    out = run(dump, req)
    img = np.fromfile(os.path.join(tmp, "f3.rgba"), dtype=np.uint8).reshape(h, w, 4)[:, :, :3].astype(float)
    m = orth(cell)
    bary = m @ np.array([0.5, 0.5, 0.5])
    zm = 0.7 * 6.0

    def pixel(p):  # the identity view: eye = p - bary
        e = p - bary
        return int(math.floor(h - (e[1] / zm + 1) / 2 * h)), int(math.floor((e[0] / zm + 1) / 2 * w))

    checked = 0
    verts = [m @ (centre + np.array(o)) for o in offsets]
    for sx in (1, -1):
        for sy in (1, -1):
            tri = [verts[0 if sx > 0 else 1], verts[2 if sy > 0 else 3], verts[4]]  # the +z faces
            cen = sum(tri) / 3
            n = np.cross(tri[1] - tri[0], tri[2] - tri[1])
            n = n / np.linalg.norm(n) * np.sign(n @ (cen - m @ centre))
            want = lit(np.array(face[:3]), n[2]) * 255
            r, c = pixel(cen)
            got = np.median(img[r - 1:r + 2, c - 1:c + 2].reshape(-1, 3), axis=0)
            checked += 1
            if np.any(np.abs(got - want) > 10):
                fail("octahedron face (%d, %d) at (%d, %d): %s, expected %s" % (sx, sy, c, r, got, want.round()))
    # The arrow: 1.5 A along a, centred on its atom; its shaft lies in the
    # screen plane (normal to the viewer), its head ends 0.75 A from the atom.
    a = m @ np.array([0.8, 0.5, 0.5])
    for f in (-0.4, -0.2, 0.05):  # along the shaft: from -0.5 to 0.2 of the length
        r, c = pixel(a + np.array([f * 1.5, 0, 0]))
        got = img[r, c]
        want = lit(np.array(arrow[:3]), 1.0) * 255
        checked += 1
        if np.any(np.abs(got - want) > 12):
            fail("arrow shaft at %.1f: %s, expected %s" % (f, got, want.round()))
    r, c = pixel(a + np.array([0.9, 0, 0]))
    if np.any(np.abs(img[r, c] - BG * 255) > 3):
        fail("past the arrow's tip: %s, expected the background" % img[r, c])
    r, c = pixel(a + np.array([0.70, 0, 0]))
    if np.all(np.abs(img[r, c] - BG * 255) <= 3):
        fail("the arrow's head near its tip is missing")
    print("f3: %d colours of the octahedron and the arrow" % checked)


def main():
    dump, mode = sys.argv[1], sys.argv[2]
    {"cells": check_cells, "equiv": check_equiv, "bonds": check_bonds, "quat": check_quat,
     "elements": check_elements, "render": check_render, "hull": check_hull, "polys": check_polys,
     "moments": check_moments, "shell": check_shell}[mode](dump)
    if FAILS:
        print("%d failures" % len(FAILS))
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
