#!/usr/bin/python3
"""Checks the keyword structure file readers and writer against cctbx and gemmi.

usage: structure_files_oracle.py <structure_files_dump> zkf|roundtrip|job|cifgen|cifpkg|cifreal|cifworld|shx|sites|rulings|...

Every structure is built here with cctbx (space group, Wyckoff positions,
random cell of the group's crystal system, anisotropic values) and written as
a keyword structure file in the temporary folder.

zkf: each of cctbx's 530 settings, the group given by its Hall symbol, the
  230 reference settings by their Hermann-Mauguin symbol, and the 230 numbers
  alone (the table's first setting: origin choice 1, hexagonal axes; the
  warning naming it where the number has two). The cell and its
  reciprocal lengths and volume against gemmi.UnitCell; the group's operators
  as a set (rotation, translation mod 1) against
  sgtbx.space_group_info(symbol).group(); each atom's multiplicity against
  sgtbx.site_symmetry; U_IJ and B_IJ values and their deviations against
  adptbx.u_cif_as_u_star -> u_star_as_beta (B through adptbx.b_as_u).
roundtrip: every file of zkf read, written with write_zkf and read again:
  cell, group, labels, species, coordinates, B, occupancy, moment, charge and
  the betas with their deviations come back.
cifgen: CIFs written here by gemmi.cif (both name families, operators with and
  without an id column, quoted and not), cctbx (xray.structure.as_cif_simple),
  pymatgen (CifWriter) and ase (io.write) from structures of every group
  family with special positions and anisotropic atoms; read through the
  front with mode "CIF" and compared with cifcheck below.
cifworld: CIFs written here in the layouts other programs write (also
  through iotbx.cif's build_crystal_structures where it builds them): setting
  suffixes after a blank ("F d -3 m :1", "R -3 m :R"), compact symbols, the
  number alone, operators alone, one atom as single items, "+" signs,
  occupancy and type symbol "?", labels such as "C(1)", "CL2'", "Fe3a",
  anisotropic atoms without U_iso; compared with cifcheck below (elements
  too: gemmi's, from the label where gemmi gives none).
  cifgen, cifworld and shx: every file is also read, written as a keyword
  structure file and read back: the same operators, labels, elements,
  multiplicities, coordinates, occupancies and U to the printed precision.
cifsymbols: every setting of cctbx's 530 as a CIF of its Hall item alone (the
  three names in turn) and of its H-M item alone, and every number alone, with
  the warning naming the setting of a number of two origins or two sets of
  axes; compared with cifcheck below.
cifpkg: the CIFs that Debian packages install (iotbx, smtbx, pyobjcryst), and
cifreal: the real CIFs of ../shared/data/realfiles, read where they are,
  compared likewise.
  cifcheck: cell and su against gemmi.cif (find_value, as_number) and PyCifRW
  (ReadCif); the group as operator sets against cctbx (from the symop loop
  when there is one, else the Hall or H-M symbol); atoms (labels, xyz,
  occupancy x site_symmetry multiplicity / order_z, Biso = 8 pi^2 Uiso)
  against gemmi.read_small_structure, betas against adptbx.
shx: SHELX files written here for every setting of sgtbx whose centre (if
  any) is at the origin (SYMM and LATT, FVAR codes on sof and U, "="
  continuation lines, riding H with U -1.2 and -1.5, special positions with
  coordinates of four and five decimals, Q peaks after END), and the
  Debian-installed thpp.ins, sucrose_p1.res and shelx.ins read in place: cell
  and the group as operator sets against iotbx.shelx crystal_symmetry_from_ins;
  atoms (labels, species, xyz, multiplicity, occupancy x multiplicity / order_z,
  betas, Biso = 8 pi^2 Uiso, riding U) against cctbx.xray.structure.from_shelx;
  wavelength, Z, sigmas and sof against shelxfile.
shxtpl: write_shx_template for every setting of sgtbx, for reverse-setting
  R groups and for groups with a (0,0,1/2) centring beside their own (which
  no LATT code names), read back with crystal_symmetry_from_ins (and our
  reader) as the group written.
sites: every Wyckoff position of twenty groups (settings, both origins, R on
  both axes) in a small and a large cell, written with two, three and four
  decimals and half occupied, as CIF and keyword files: multiplicities
  against cctbx's site symmetry and gemmi's images in the cell (see
  mode_sites).
rulings: cells of no volume in all three readers, and cells flat along a
  lattice vector that is no edge against their Niggli cells (cctbx
  niggli_cell, gemmi GruberVector); atoms that their file
  marks as their own images (disorder group -1, PART -1, occupancy 1/k)
  against cctbx's site symmetry; PART n sof against cctbx.xray.structure.from_shelx.
ciftpl: write_cif_template of kinds 0, 1 and 2 and write_cif_powder_profile
  parse with gemmi.cif.read_string and hold every name of their kind.
job: pattern lines of every kind against sin(theta)/lambda, Q = 4 pi sin(theta)/lambda,
  d = lambda / (2 sin theta) and t = dtt1 d + dtt2 d^2, in float64.
"""
import math
from fractions import Fraction
import os
import random
import subprocess
import sys
import tempfile

import glob
import re

import gemmi  # a missing oracle fails the test
import CifFile  # PyCifRW
from cctbx import adptbx, crystal, sgtbx, uctbx, xray
from cctbx.array_family import flex

# The symbol texts with axes and glides out of place that the space-group
# constructor's oracle reads too.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "symmetry", "tests"))
import symbol_texts  # noqa: E402

FAILS = []
# The readers count as one the images of a site closer than this (angstrom):
# cctbx's site symmetry is asked with the same distance.
SITE_DISTANCE = 0.2


# An atom that its file marks as one of its own images (a negative disorder
# group or PART, or an occupancy of at most 1/k of the k images the distance
# above would merge, as written with three decimals) keeps them: cctbx's
# site symmetry asked at the rounding of four decimals.
IMAGE_DISTANCE = 0.01


def atom_multiplicity(uc, group, x, occ, own_images):
    m = sgtbx.site_symmetry(uc, group, x, min_distance_sym_equiv=SITE_DISTANCE).multiplicity()
    if m == group.order_z() or (occ is None and not own_images):
        return m
    apart = sgtbx.site_symmetry(uc, group, x, min_distance_sym_equiv=IMAGE_DISTANCE).multiplicity()
    if own_images or (apart > m and occ <= m / apart + 0.005):
        return max(m, apart)
    return m


def fail(msg):
    FAILS.append(msg)
    if len(FAILS) <= 40:
        print("FAIL", msg)


def run(dump, args):
    out = []
    for k in range(0, len(args[1]), 80):
        r = subprocess.run([dump, args[0]] + args[2] + args[1][k:k + 80], capture_output=True, text=True)
        if r.returncode != 0:
            fail("dump exited %d: %s" % (r.returncode, r.stderr[-500:]))
        out.extend(r.stdout.splitlines())
    return out


def by_file(lines):
    res, cur = {}, None
    for l in lines:
        if l.startswith("file "):
            cur = l[5:]
            res[cur] = []
        elif cur is not None:
            res[cur].append(l)
    return res


def structure(rng, sym_info, spgr_text):
    """A zkf text and the expected values of its atoms."""
    sg = sym_info.group()
    # A random metric made invariant under the group's rotations (any setting).
    start = uctbx.unit_cell([rng.uniform(3.5, 15.0) for _ in range(3)] + [rng.uniform(80, 100) for _ in range(3)])
    avg = sg.average_unit_cell(start).parameters()
    cell = tuple(round(v, 4) for v in avg[:3]) + tuple(round(v, 3) for v in avg[3:])
    uc = uctbx.unit_cell(cell)
    sig = [rng.randint(1, 9) for _ in range(6)]
    lines = ["TITLE oracle structure", "CELL " + " ".join("%.4f(%d)" % (cell[i], sig[i]) if i < 3 else
                                                       "%.3f(%d)" % (cell[i], sig[i]) for i in range(6)),
             "SPGR " + spgr_text]
    atoms = []
    sites = []
    table = sym_info.wyckoff_table()
    picks = list(range(table.size()))
    rng.shuffle(picks)
    for k in picks[:3]:
        pos = table.position(k)
        x = [rng.uniform(0.05, 0.95) for _ in range(3)]
        site = pos.special_op() * x
        sites.append([float(v) for v in site])
    sites.append([rng.uniform(0.05, 0.95) for _ in range(3)])  # general
    kinds = ["u_ij", "b_ij", "beta", "isotr"]
    for i, x in enumerate(sites):
        x = [round(v % 1.0, 6) for v in x]
        label = "At%d_%d" % (i + 1, rng.randint(10, 99))
        kind = kinds[i % 4]
        species = rng.choice(["Fe3+", "O2-", "Na+", "Cl-", "C", "Si4+"])
        biso = round(rng.uniform(0.1, 3), 3)
        occ = round(rng.uniform(0.2, 1), 3)
        xs = [rng.randint(1, 9) for _ in range(3)]
        lines.append("ATOM %s %s %.6f(%d) %.6f(%d) %.6f(%d) %.3f(%d) %.3f(%d)" % (
            label, species, x[0], xs[0], x[1], xs[1], x[2], xs[2], biso, 7, occ, 3))
        a = {"label": label, "x": x, "xs": [v * 1e-6 for v in xs], "biso": biso, "occ": occ, "kind": kind,
             "species": species}
        if kind != "isotr":
            if kind == "beta":
                vals = [rng.uniform(0.001, 0.01) for _ in range(3)] + [rng.uniform(-0.001, 0.001) for _ in range(3)]
                text = ["%.6f(%d)" % (v, 3) for v in vals]
                sg_vals = [float("%.6f" % v) for v in vals]
                sigs = [3e-6] * 6
                betas, bsig = sg_vals, sigs
            else:
                vals = [rng.uniform(0.005, 0.05) for _ in range(3)] + [rng.uniform(-0.004, 0.004) for _ in range(3)]
                if kind == "b_ij":
                    vals = [v * 8 * math.pi ** 2 for v in vals]
                text = ["%.5f(%d)" % (v, 4) for v in vals]
                rv = [float("%.5f" % v) for v in vals]
                sigs = [4e-5] * 6
                u = rv if kind == "u_ij" else [adptbx.b_as_u(v) for v in rv]
                su = sigs if kind == "u_ij" else [adptbx.b_as_u(v) for v in sigs]
                betas = adptbx.u_star_as_beta(adptbx.u_cif_as_u_star(uc, tuple(u)))
                bsig = adptbx.u_star_as_beta(adptbx.u_cif_as_u_star(uc, tuple(su)))
            lines.append({"u_ij": "U_IJ", "b_ij": "B_IJ", "beta": "BETA"}[kind] + " " + " ".join(text))
            a["beta"] = list(betas)
            a["beta_sigma"] = list(bsig)
        a["mult"] = sgtbx.site_symmetry(uc, sg, x, min_distance_sym_equiv=SITE_DISTANCE).multiplicity()
        atoms.append(a)
    return "\n".join(lines) + "\n", cell, sig, atoms


def op_set_of(ops):
    s = set()
    for rot, tr in ops:
        s.add((tuple(rot), tuple(round((t % 1.0) * 24) % 24 for t in tr)))
    return s


def cctbx_op_set(group):
    ops = []
    for op in group.all_ops():
        r = op.r().num()
        t = op.t().as_double()
        ops.append((r, t))
    return op_set_of(ops)


def parse_read(lines):
    d = {"ops": [], "atoms": []}
    for l in lines:
        w = l.split()
        if w[0] == "error":
            d["error"] = l
        elif w[0] == "cell":
            d["cell"] = [float(v) for v in w[1:]]
        elif w[0] == "sigma":
            d["sigma"] = [float(v) for v in w[1:]]
        elif w[0] == "recip":
            d["recip"] = [float(v) for v in w[1:]]
        elif w[0] == "group":
            d["mult"] = int(w[1])
            d["group_ok"] = w[2] == "ok"
        elif w[0] == "warning":
            d.setdefault("warnings", []).append(l.split(None, 1)[1] if len(w) > 1 else "")
        elif w[0] == "op":
            d["ops"].append(([int(v) for v in w[1:10]], [float(v) for v in w[10:13]]))
        elif w[0] == "atom":
            w = [x if x != "-" else "" for x in w]
            d["atoms"].append({"label": w[1], "chem": w[2], "scatt": w[3], "mult": int(w[4]),
                               "x": [float(v) for v in w[5:8]], "xs": [float(v) for v in w[8:11]],
                               "biso": float(w[11]), "bs": float(w[12]), "occ": float(w[13]), "os": float(w[14]),
                               "u_type": w[15], "th_type": w[16], "u": [float(v) for v in w[17:23]],
                               "us": [float(v) for v in w[23:29]], "moment": float(w[29]), "charge": float(w[30])})
    return d


def close(a, b, rel=2e-6, ab=1e-9):
    return abs(a - b) <= ab + rel * abs(b)


def build_cases(tmp):
    rng = random.Random(2026)
    cases = []
    for n, sym in enumerate(sgtbx.space_group_symbol_iterator()):
        info = sgtbx.space_group_info(symbol="Hall: " + sym.hall())
        text = sym.hall().strip()
        try:
            # A Hall symbol that is also a Hermann-Mauguin symbol of another
            # group ("P 2") is read as the latter: such settings by their H-M.
            other = sgtbx.space_group_info(symbol=text)
            if other.group() != info.group():
                text = sym.hermann_mauguin()
        except (RuntimeError, ValueError):
            pass
        cases.append(("hall%03d" % n, info, text))
    for number in range(1, 231):
        info = sgtbx.space_group_info(number=number)
        hm = gemmi.find_spacegroup_by_number(number).hm
        cases.append(("hm%03d" % number, info, hm))
    # The number alone: the first setting of the number, origin choice 1
    # where there are two (cctbx's reference is origin 2), hexagonal axes.
    for number in range(1, 231):
        kinds = {s.extension() for s in sgtbx.space_group_symbol_iterator() if s.number() == number}
        info = sgtbx.space_group_info(symbol="%d:1" % number if "1" in kinds else "%d" % number)
        cases.append(("num%03d" % number, info, "%d" % number))
    files = {}
    for name, info, text in cases:
        body, cell, sig, atoms = structure(rng, info, text)
        path = os.path.join(tmp, name + ".zkf")
        with open(path, "w") as f:
            f.write(body)
        files[path] = (name, info, text, cell, sig, atoms)
    return files


def check_read(path, case, d):
    name, info, text, cell, sig, atoms = case
    label = "%s (%s)" % (name, text)
    if "error" in d:
        fail("%s: %s" % (label, d["error"]))
        return
    gc = gemmi.UnitCell(*cell)
    for i in range(6):
        if not close(d["cell"][i], cell[i]):
            fail("%s: cell %d %r != %r" % (label, i, d["cell"][i], cell[i]))
        want = sig[i] * (1e-4 if i < 3 else 1e-3)
        if not close(d["sigma"][i], want, 1e-5):
            fail("%s: cell sigma %d %r != %r" % (label, i, d["sigma"][i], want))
    rc = gc.reciprocal()
    for i, v in enumerate((rc.a, rc.b, rc.c, gc.volume)):
        if not close(d["recip"][i], v, 2e-5):
            fail("%s: reciprocal/volume %d %r != %r" % (label, i, d["recip"][i], v))
    group = info.group()
    if not d["group_ok"] or d["mult"] != group.order_z():
        fail("%s: group multiplicity %d (%s) != %d" % (label, d["mult"], d["group_ok"], group.order_z()))
    elif op_set_of(d["ops"]) != cctbx_op_set(group):
        fail("%s: operators differ from cctbx's" % label)
    if len(d["atoms"]) != len(atoms):
        fail("%s: %d atoms != %d" % (label, len(d["atoms"]), len(atoms)))
        return
    for got, want in zip(d["atoms"], atoms):
        al = "%s %s" % (label, want["label"])
        if got["label"] != want["label"]:
            fail("%s: label %r" % (al, got["label"]))
        if got["mult"] != want["mult"]:
            fail("%s: multiplicity %d != site_symmetry %d at %r" % (al, got["mult"], want["mult"], want["x"]))
        for k in range(3):
            if not close(got["x"][k], want["x"][k], 1e-6, 1e-7) or not close(got["xs"][k], want["xs"][k], 1e-5):
                fail("%s: x %r(%r) != %r(%r)" % (al, got["x"], got["xs"], want["x"], want["xs"]))
        if not close(got["biso"], want["biso"]) or not close(got["occ"], want["occ"]):
            fail("%s: biso/occ %r %r" % (al, got["biso"], got["occ"]))
        if not close(got["bs"], 0.007, 1e-5) or not close(got["os"], 0.003, 1e-5):
            fail("%s: biso/occ sigma %r %r" % (al, got["bs"], got["os"]))
        if want["kind"] == "isotr":
            if got["th_type"] != "isotr" or got["u_type"] != "none":
                fail("%s: isotropic atom got %s %s" % (al, got["th_type"], got["u_type"]))
            continue
        if got["u_type"] != "beta" or got["th_type"] != "aniso":
            fail("%s: u_type %s th_type %s" % (al, got["u_type"], got["th_type"]))
        for k in range(6):
            if not close(got["u"][k], want["beta"][k], 1e-5, 1e-10):
                fail("%s: beta %d %r != adptbx %r" % (al, k, got["u"][k], want["beta"][k]))
            if not close(got["us"][k], want["beta_sigma"][k], 1e-5, 1e-11):
                fail("%s: beta sigma %d %r != adptbx %r" % (al, k, got["us"][k], want["beta_sigma"][k]))


def number_warning(info, line):
    """The warning of a group given by its number alone, when the number has
    two origin choices or two sets of axes: the setting built is named."""
    number = info.type().number()
    kinds = {s.extension() for s in sgtbx.space_group_symbol_iterator() if s.number() == number}
    universal = str(info)  # "F d -3 m :1", "R -3 m :H"
    table = universal.upper().replace(" :", ":")
    if table.endswith((":2", ":H")):
        table = table[:-2]  # the table's rows without a suffix
    if kinds & {"1", "2"}:
        return ["Line %d: the space group number %d does not say its origin choice; origin choice %s (%s) is used" %
                (line, number, universal[-1], table)]
    if kinds & {"H", "R"}:
        return ["Line %d: the space group number %d does not say its axes; %s axes (%s) are used" %
                (line, number, "rhombohedral" if universal.endswith("R") else "hexagonal", table)]
    return []


def mode_zkf(dump, tmp):
    files = build_cases(tmp)
    res = by_file(run(dump, ("read", list(files), ["1"])))
    warned = 0
    for path, case in files.items():
        if path not in res:
            fail("%s: no answer" % case[0])
            continue
        d = parse_read(res[path])
        check_read(path, case, d)
        # The SPGR line is the third; only a number alone of two settings warns.
        want = number_warning(case[1], 3) if case[0].startswith("num") else []
        warned += bool(want)
        if d.get("warnings", []) != want:
            fail("%s: warnings %r, expected %r" % (case[0], d.get("warnings", []), want))
    two = {s.number() for s in sgtbx.space_group_symbol_iterator() if s.extension() in ("1", "R")}
    print("%d numbers alone warned of their setting" % warned)
    if warned != len(two) or warned < 20:
        fail("%d numbers alone warned, cctbx lists %d of two settings" % (warned, len(two)))
    return len(files)


def mode_roundtrip(dump, tmp):
    files = build_cases(tmp)
    pairs = []
    for path in files:
        pairs += [path, path + ".out"]
    wrote = by_file(run(dump, ("write", pairs, [])))
    first = by_file(run(dump, ("read", list(files), ["1"])))
    second = by_file(run(dump, ("read", [p + ".out" for p in files], ["1"])))
    for path, case in files.items():
        name = case[0]
        if not any(l.startswith("written") for l in wrote.get(path, [])):
            fail("%s: not written: %r" % (name, wrote.get(path)))
            continue
        a, b = parse_read(first[path]), parse_read(second[path + ".out"])
        if "error" in a or "error" in b:
            fail("%s: %r %r" % (name, a.get("error"), b.get("error")))
            continue
        for i in range(6):
            if not close(b["cell"][i], a["cell"][i], 1e-6) or not close(b["sigma"][i], a["sigma"][i], 1e-5, 1e-9):
                fail("%s: cell %d %r(%r) -> %r(%r)" % (name, i, a["cell"][i], a["sigma"][i], b["cell"][i], b["sigma"][i]))
        if op_set_of(a["ops"]) != op_set_of(b["ops"]):
            fail("%s: group changed" % name)
        if len(a["atoms"]) != len(b["atoms"]):
            fail("%s: %d atoms -> %d" % (name, len(a["atoms"]), len(b["atoms"])))
            continue
        for p, q in zip(a["atoms"], b["atoms"]):
            al = "%s %s" % (name, p["label"])
            for key in ("label", "chem", "scatt", "mult", "u_type", "th_type"):
                if p[key] != q[key]:
                    fail("%s: %s %r -> %r" % (al, key, p[key], q[key]))
            for k in range(3):
                if not close(q["x"][k], p["x"][k], 0, 1e-6) or not close(q["xs"][k], p["xs"][k], 1e-5):
                    fail("%s: x %r -> %r" % (al, p["x"], q["x"]))
            for key, skey in (("biso", "bs"), ("occ", "os")):
                if not close(q[key], p[key], 1e-6) or not close(q[skey], p[skey], 1e-5):
                    fail("%s: %s %r(%r) -> %r(%r)" % (al, key, p[key], p[skey], q[key], q[skey]))
            for key in ("moment", "charge"):
                if not close(q[key], p[key], 1e-6):
                    fail("%s: %s %r -> %r" % (al, key, p[key], q[key]))
            for k in range(6):
                # A beta is written with the decimals its deviation needs.
                tol = max(p["us"][k], 1e-6)
                if abs(q["u"][k] - p["u"][k]) > tol or not close(q["us"][k], p["us"][k], 0.3, 1e-7):
                    fail("%s: beta %d %r(%r) -> %r(%r)" % (al, k, p["u"][k], p["us"][k], q["u"][k], q["us"][k]))
    return len(files)


def mode_job(dump, tmp):
    rng = random.Random(7)
    lines, want = ["TITLE ranges"], []
    for k in range(40):
        kind = rng.choice(["XRAY_2THE", "NEUT_2THE", "XRAY_SXTA", "NEUT_SXTA", "NEUT_TOF", "XRAY_ENER"])
        if kind == "NEUT_TOF":
            dtt1 = round(rng.uniform(2000, 20000), 2)
            dtt2 = rng.choice([0.0, round(rng.uniform(-5, 5), 3)])
            t1, t2 = round(rng.uniform(1000, 5000), 1), round(rng.uniform(8000, 60000), 1)
            lines.append("PATT_%d %s %.2f %.3f %.1f %.1f" % (k + 1, kind, dtt1, dtt2, t1, t2))
            want.append((kind, dtt1, dtt2, t1, t2))
        elif kind == "XRAY_ENER":
            c = round(rng.uniform(5, 13), 3)
            e1, e2 = round(rng.uniform(5, 20), 2), round(rng.uniform(30, 100), 2)
            lines.append("PATT_%d %s %.3f 0 %.2f %.2f" % (k + 1, kind, c, e1, e2))
            want.append((kind, c, e1, e2))
        else:
            l1 = round(rng.uniform(0.5, 2.5), 4)
            l2 = round(l1 * rng.uniform(1.0, 1.003), 4)
            tt1, tt2 = round(rng.uniform(1, 20), 2), round(rng.uniform(100, 170), 2)
            lines.append("PATT_%d %s %.4f %.4f 0.5 %.2f %.2f" % (k + 1, kind, l1, l2, tt1, tt2))
            want.append((kind, l1, l2, tt1, tt2))
    path = os.path.join(tmp, "job.zkf")
    with open(path, "w") as f:
        f.write("\n".join(lines + ["CELL 5 5 5 90 90 90", "SPGR P 1"]) + "\n")
    res = by_file(run(dump, ("job", [path], [])))[path]
    if len(res) != len(want):
        fail("job: %d patterns != %d: %r" % (len(res), len(want), res[:3]))
        return 0
    for k, (line, w) in enumerate(zip(res, want)):
        v = [float(x) for x in line.split()[2:]]
        lam, tth, tof, ener, stl, q, d = (v[2 * i:2 * i + 2] for i in range(7))
        kind = w[0]
        if kind == "NEUT_TOF":
            _, dtt1, dtt2, t1, t2 = w
            expect_d = []
            for t in (t1, t2):
                dd = t / dtt1 if dtt2 == 0 else (-dtt1 + math.sqrt(dtt1 ** 2 + 4 * dtt2 * t)) / (2 * dtt2)
                expect_d.append(dd)
                if abs(dtt1 * dd + dtt2 * dd * dd - t) > 1e-6 * t:
                    fail("job %d: oracle d does not give t" % k)
            exp_stl = [0.5 / expect_d[1], 0.5 / expect_d[0]]
        elif kind == "XRAY_ENER":
            _, c, e1, e2 = w
            expect_d = [c / e2, c / e1]
            exp_stl = [0.5 / expect_d[1], 0.5 / expect_d[0]]
        else:
            _, l1, l2, tt1, tt2 = w
            exp_stl = [math.sin(math.radians(tt1 / 2)) / l1, math.sin(math.radians(tt2 / 2)) / l2]
            # d = lambda / (2 sin theta) at each end.
            expect_d = [l2 / (2 * math.sin(math.radians(tt2 / 2))), l1 / (2 * math.sin(math.radians(tt1 / 2)))]
            if not (close(lam[0], l1) and close(lam[1], l2) and close(tth[0], tt1) and close(tth[1], tt2)):
                fail("job %d: lambda/2theta %r %r" % (k, lam, tth))
        for i in range(2):
            if not close(stl[i], exp_stl[i], 2e-6):
                fail("job %d %s: stl %d %r != %r" % (k, kind, i, stl[i], exp_stl[i]))
            if not close(q[i], 4 * math.pi * exp_stl[i], 2e-6):
                fail("job %d %s: Q %d %r != %r" % (k, kind, i, q[i], 4 * math.pi * exp_stl[i]))
            if not close(d[i], expect_d[i], 2e-6):
                fail("job %d %s: d %d %r != %r" % (k, kind, i, d[i], expect_d[i]))
    return len(want)


def su_of(text):
    """The su written in parentheses after a CIF number, in units of the value."""
    t = text.strip()
    if "(" not in t:
        return 0.0
    v, d = t.split("(", 1)
    d = d.rstrip(")")
    dec = len(v.split(".")[1]) if "." in v else 0
    if "e" in v.lower():
        return None
    return int(d) * 10.0 ** (-dec)


def first_block(doc):
    blocks = [b for b in doc if b.name.lower() != "global"]
    return blocks[0] if blocks else doc[0]


def cif_expect(path):
    """What the assembly must give for the first block, from gemmi, PyCifRW and cctbx."""
    doc = gemmi.cif.read(path)
    blk = first_block(doc)
    def fv(*names):
        for n in names:
            v = blk.find_value(n)
            if v is not None:
                return v
        return None
    cell, sig = [], []
    names = ["length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"]
    for i, n in enumerate(names):
        v = fv("_cell_" + n, "_cell." + n)
        num = gemmi.cif.as_number(v) if v is not None else float("nan")
        if math.isnan(num):
            num, v = (1.0 if i < 3 else 90.0), None
        cell.append(num)
        sig.append(su_of(v) if v is not None else 0.0)
    # PyCifRW reads the same values.
    pc = CifFile.ReadCif(path)
    pblk = pc[blk.name] if blk.name in pc.keys() else pc.first_block()
    for i, n in enumerate(names):
        for key in ("_cell_" + n, "_cell." + n):
            if key in pblk:
                pv = pblk[key]
                try:
                    pnum = float(pv.split("(")[0])
                except ValueError:
                    continue
                if abs(pnum - cell[i]) > 1e-9 * max(1, abs(pnum)):
                    fail("%s: PyCifRW %s %r != gemmi %r" % (path, key, pv, cell[i]))
    # The group: from the operators when the file lists them.
    ops = None
    for tag in ("_space_group_symop_operation_xyz", "_space_group_symop.operation_xyz",
                "_symmetry_equiv_pos_as_xyz"):
        col = blk.find_values(tag)
        if len(col) > 0:
            ops = [gemmi.cif.as_string(x) for x in col]
            break
    if ops:
        group = sgtbx.space_group()
        for o in ops:
            group.expand_smx(sgtbx.rt_mx(o.replace(" ", "")))
    else:
        hall = fv("_symmetry_space_group_name_Hall", "_space_group_name_Hall", "_space_group.name_Hall")
        hm = fv("_symmetry_space_group_name_H-M", "_space_group_name_H-M_alt", "_space_group.name_H-M_alt")
        number = fv("_space_group_IT_number", "_symmetry_Int_Tables_number", "_space_group.IT_number")
        if hm is not None and gemmi.cif.as_string(hm) not in ("?", ""):
            symbol = gemmi.cif.as_string(hm)
            # An R symbol without its axes in a cell of rhombohedral axes: the
            # cell decides, as gemmi's find_spacegroup does.
            if symbol.strip()[:1].upper() == "R" and ":" not in symbol and \
                    max(cell[:3]) - min(cell[:3]) < 0.01 * max(cell[:3]) and max(cell[3:]) - min(cell[3:]) < 1:
                symbol += " :R"
            group = sgtbx.space_group_info(symbol=symbol).group()
        elif hall is not None:
            group = sgtbx.space_group_info(symbol="Hall: " + gemmi.cif.as_string(hall)).group()
        else:
            group = sgtbx.space_group_info(number=int(gemmi.cif.as_number(number))).group()
    st = gemmi.make_small_structure_from_block(blk)
    uc = uctbx.unit_cell(cell)
    # gemmi reads anisotropic U only: B components (B = 8 pi^2 U) from the loop.
    aniso_b = {}
    t = blk.find("_atom_site_aniso_", ["label", "B_11", "B_22", "B_33", "B_12", "B_13", "B_23"])
    for row in t:
        aniso_b[gemmi.cif.as_string(row[0])] = [gemmi.cif.as_number(row[k]) / (8 * math.pi ** 2) for k in range(1, 7)]
    atoms = []
    for site in st.sites:
        x = [site.fract.x, site.fract.y, site.fract.z]
        mult = atom_multiplicity(uc, group, x, site.occ, site.disorder_group < 0)
        el = site.element.name
        if el == "X":
            # gemmi takes a type symbol "?" for no element; the label gives it.
            el = element_of_label(site.label)
        a = {"label": site.label, "x": x, "occ": site.occ * mult / group.order_z(), "mult": mult,
             "uiso": site.u_iso, "aniso": None, "el": el}
        u = None
        if site.aniso.nonzero():
            an = site.aniso
            u = (an.u11, an.u22, an.u33, an.u12, an.u13, an.u23)
        elif site.label in aniso_b:
            u = tuple(aniso_b[site.label])
        if u is not None:
            a["aniso"] = list(adptbx.u_star_as_beta(adptbx.u_cif_as_u_star(uc, u)))
        atoms.append(a)
    return cell, sig, group, atoms


def element_of_label(label):
    """The longest element symbol the label's letters begin with (gemmi's rule)."""
    letters = ""
    for c in label:
        if not c.isalpha() or len(letters) == 2:
            break
        letters += c
    for k in (2, 1):
        if len(letters) >= k and gemmi.Element(letters[:k]).atomic_number != 0:
            return gemmi.Element(letters[:k]).name
    return "X"


def cif_check(path, d):
    label = os.path.basename(path)
    blk = first_block(gemmi.cif.read(path))
    if len(blk.find_values("_atom_site_fract_x")) == 0:
        # A block without atoms (a file of reflections): the reader says so.
        if not d.get("error", "").startswith("error  Error reading atoms: no _atom_site_fract_x loop"):
            fail("%s: no atom sites, yet %r" % (label, d.get("error", "no error")))
        return
    if "error" in d:
        fail("%s: %s" % (label, d["error"]))
        return
    cell, sig, group, atoms = cif_expect(path)
    for i in range(6):
        if not close(d["cell"][i], cell[i], 1e-6):
            fail("%s: cell %d %r != %r" % (label, i, d["cell"][i], cell[i]))
        if sig[i] is not None and not close(d["sigma"][i], sig[i], 1e-5, 1e-12):
            fail("%s: su %d %r != %r" % (label, i, d["sigma"][i], sig[i]))
    if d["mult"] != group.order_z():
        fail("%s: group multiplicity %d != %d" % (label, d["mult"], group.order_z()))
    elif op_set_of(d["ops"]) != cctbx_op_set(group):
        fail("%s: operators differ from cctbx's" % label)
    if len(d["atoms"]) != len(atoms):
        fail("%s: %d atoms != gemmi %d" % (label, len(d["atoms"]), len(atoms)))
        return
    for got, want in zip(d["atoms"], atoms):
        al = "%s %s" % (label, want["label"])
        if got["label"] != want["label"][:10]:
            fail("%s: label %r" % (al, got["label"]))
        if got["chem"].upper() != want["el"].upper():
            fail("%s: element %r != %r" % (al, got["chem"], want["el"]))
        if any(not close(got["x"][k], want["x"][k], 1e-6, 1e-7) for k in range(3)):
            fail("%s: x %r != %r" % (al, got["x"], want["x"]))
        if got["mult"] != want["mult"]:
            fail("%s: multiplicity %d != site_symmetry %d" % (al, got["mult"], want["mult"]))
        if not close(got["occ"], want["occ"], 1e-5, 1e-7):
            fail("%s: occupancy %r != %r" % (al, got["occ"], want["occ"]))
        if want["aniso"] is None:
            if not close(got["biso"], 78.95683 * want["uiso"], 1e-5, 1e-6):
                fail("%s: biso %r != 8 pi^2 %r" % (al, got["biso"], want["uiso"]))
        else:
            if got["u_type"] != "beta" or got["th_type"] != "aniso":
                fail("%s: %s %s" % (al, got["u_type"], got["th_type"]))
            for k in range(6):
                if not close(got["u"][k], want["aniso"][k], 1e-5, 1e-9):
                    fail("%s: beta %d %r != %r" % (al, k, got["u"][k], want["aniso"][k]))


IOTBX = {"built": 0, "refused": 0}


def iotbx_check(path, d):
    """The same file through iotbx.cif's own assembly: cell, group, labels,
    sites, chemical occupancies and U against what the reader gave. Files
    iotbx does not build (a group given by its number alone) are counted."""
    import iotbx.cif
    label = os.path.basename(path)
    try:
        xs = list(iotbx.cif.reader(file_path=path).build_crystal_structures().values())
    except Exception as e:  # iotbx's own refusal: counted, checked by gemmi alone
        IOTBX["refused"] += 1
        return
    if not xs:
        IOTBX["refused"] += 1
        return
    IOTBX["built"] += 1
    x = xs[0]
    uc = x.unit_cell()
    for i, v in enumerate(uc.parameters()):
        if not close(d["cell"][i], v, 1e-6):
            fail("%s: iotbx cell %d %r != %r" % (label, i, v, d["cell"][i]))
    group = x.space_group()
    if op_set_of(d["ops"]) != cctbx_op_set(group):
        fail("%s: operators differ from iotbx's" % label)
    # iotbx drops a whole occupancy or U_iso column that holds a "?" or "."
    # anywhere (gemmi and this reader take those values one by one): those
    # columns are left to gemmi.
    blk = first_block(gemmi.cif.read(path))
    def whole(tag):
        col = blk.find_values(tag)
        return all(not gemmi.cif.is_null(v) for v in col)
    occ_whole = whole("_atom_site_occupancy")
    u_whole = whole("_atom_site_U_iso_or_equiv") and whole("_atom_site_B_iso_or_equiv")
    scs = x.scatterers()
    if len(scs) != len(d["atoms"]):
        fail("%s: %d atoms != iotbx %d" % (label, len(d["atoms"]), len(scs)))
        return
    for got, sc in zip(d["atoms"], scs):
        al = "%s %s" % (label, sc.label)
        if got["label"] != sc.label[:10]:
            fail("%s: iotbx label %r" % (al, got["label"]))
        mult = sgtbx.site_symmetry(uc, group, sc.site, min_distance_sym_equiv=SITE_DISTANCE).multiplicity()
        # iotbx moves an atom near a special position onto it and makes its U
        # fit the site; the reader keeps what the file gives (as gemmi does,
        # which checks those atoms). Here: general positions.
        general = mult == group.order_z()
        if general and any(not close(got["x"][k], sc.site[k], 1e-6, 1e-7) for k in range(3)):
            fail("%s: iotbx x %r != %r" % (al, sc.site, got["x"]))
        if not general:
            continue
        if occ_whole and not close(got["occ"], sc.occupancy * mult / group.order_z(), 1e-5, 1e-7):
            fail("%s: iotbx occupancy %r" % (al, sc.occupancy))
        if sc.flags.use_u_aniso():
            beta = adptbx.u_star_as_beta(sc.u_star)
            if got["th_type"] != "aniso" or any(not close(got["u"][k], beta[k], 1e-5, 1e-9) for k in range(6)):
                fail("%s: iotbx beta %r != %r" % (al, list(beta), got.get("u")))
        elif u_whole and not close(got["biso"], 78.95683 * sc.u_iso, 1e-5, 1e-6):
            fail("%s: iotbx biso %r != 8 pi^2 %r" % (al, got["biso"], sc.u_iso))


def cif_read_all(dump, paths, clean=False, with_iotbx=False, expected=None):
    """Every file against cifcheck; clean: files written here, which give no
    warning but those of expected (path: the warnings, in order)."""
    res = by_file(run(dump, ("cif", paths, ["1"])))
    for p in paths:
        if p not in res:
            fail("%s: no answer" % p)
            continue
        try:
            d = parse_read(res[p])
            if clean and d.get("warnings", []) != (expected or {}).get(p, []):
                fail("%s: warnings %r, expected %r" % (os.path.basename(p), d.get("warnings", []),
                                                      (expected or {}).get(p, [])))
            cif_check(p, d)
            if with_iotbx and "error" not in d:
                iotbx_check(p, d)
        except Exception as e:  # an oracle that cannot read the file fails the file
            fail("%s: %s: %s" % (p, type(e).__name__, e))
    return len(paths)


def zkf_roundtrip_check(dump, paths, fmt):
    """Each file read, written as a keyword structure file and read back: the
    same operators, labels, elements, coordinates, occupancies and U to the
    printed precision."""
    direct = by_file(run(dump, (fmt, paths, ["1"] if fmt == "cif" else [])))
    back = by_file(run(dump, ("zkfback", paths, [fmt])))
    checked = 0
    for p in paths:
        a, b = direct.get(p), back.get(p + ".zkf")
        if a is None or b is None:
            fail("%s: no round-trip answer" % p)
            continue
        a, b = parse_read(a), parse_read(b)
        if "error" in a:
            continue
        label = "%s (keyword file round trip)" % os.path.basename(p)
        if "error" in b:
            fail("%s: %s" % (label, b["error"]))
            continue
        checked += 1
        if op_set_of(a["ops"]) != op_set_of(b["ops"]):
            fail("%s: %d operators read back as %d other ones" % (label, len(a["ops"]), len(b["ops"])))
        if len(a["atoms"]) != len(b["atoms"]):
            fail("%s: %d atoms read back as %d" % (label, len(a["atoms"]), len(b["atoms"])))
            continue
        for x, y in zip(a["atoms"], b["atoms"]):
            al = "%s %s" % (label, x["label"])
            if (x["label"], x["chem"].upper(), x["mult"]) != (y["label"], y["chem"].upper(), y["mult"]):
                fail("%s: %r %r %d read back as %r %r %d" % (al, x["label"], x["chem"], x["mult"], y["label"],
                                                            y["chem"], y["mult"]))
            # A value with a deviation is written to the deviation's last
            # digit: it comes back within its deviation.
            if any(not close(x["x"][k], y["x"][k], 1e-5, max(2e-6, x["xs"][k])) for k in range(3)):
                fail("%s: x %r read back as %r" % (al, x["x"], y["x"]))
            if not close(x["occ"], y["occ"], 1e-5, max(1e-6, x["os"])):
                fail("%s: occupancy %r read back as %r" % (al, x["occ"], y["occ"]))
            if x["th_type"] != y["th_type"]:
                fail("%s: %s read back as %s" % (al, x["th_type"], y["th_type"]))
            elif x["th_type"] == "aniso":
                if any(not close(x["u"][k], y["u"][k], 1e-4, max(1e-7, x["us"][k])) for k in range(6)):
                    fail("%s: betas %r read back as %r" % (al, x["u"], y["u"]))
            elif not close(x["biso"], y["biso"], 1e-4, max(1e-5, x["bs"])):
                fail("%s: Biso %r read back as %r" % (al, x["biso"], y["biso"]))
    if checked < len(paths) // 2:
        fail("%s: only %d of %d files went round the keyword file" % (fmt, checked, len(paths)))
    return checked


def write_world(path, k, info, cell, atoms):
    """A CIF in one of the layouts other programs write (k chooses): setting
    suffixes with a blank ("F d -3 m :1"), compact symbols ("Fd-3m:1"), the
    number alone, operators only, atoms as single items; "+" signs, occupancy
    and type symbol "?", labels with brackets and primes, anisotropic atoms
    without U_iso. Returns the warnings the reader must give: for the number
    alone of a group of two origins or two sets of axes, the setting it
    builds (cctbx's reference setting of the number, origin 2 or hexagonal
    axes)."""
    layout = k % 5
    warnings = []
    lines = ["data_world_%d" % k]
    for n, v in zip(["length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"], cell):
        lines.append("_cell_%s %s" % (n, "%.4f(3)" % v if n.startswith("length") else "%.3f" % v))
    symbol = info.type().lookup_symbol()
    number = info.type().number()
    reference = sgtbx.space_group_info(number=number).group() == info.group()
    if layout == 0:
        lines.append("_symmetry_space_group_name_H-M '%s'" % symbol)
    elif layout == 1:
        lines.append("_space_group_name_H-M_alt %s" % symbol.replace(" ", ""))
    elif layout == 2 and reference:
        lines.append("_space_group_IT_number %d" % number)
        warnings += number_warning(info, len(lines))
    elif layout == 3:
        lines += ["loop_", "_space_group_symop_operation_xyz"] + \
                 ["'%s'" % op.as_xyz() for op in info.group().all_ops()]
    elif symbol.endswith(":R"):
        # Rhombohedral axes known from the cell alone.
        lines.append("_symmetry_space_group_name_H-M '%s'" % symbol[:-2].strip())
    else:
        lines.append("_symmetry_space_group_name_H-M '%s'" % symbol.replace(" :", ":"))
    named = []
    for i, a in enumerate(atoms):
        # Labels as other programs write them; the element from the label.
        name = [a["label"], "%s(%d)" % (a["el"], i + 1), "%s%d'" % (a["el"].upper(), i + 1),
                "%s%da" % (a["el"], i + 1)][(k + i) % 4]
        named.append(name)
    single = layout == 2 and len(atoms) == 1
    cols = ["label", "type_symbol", "fract_x", "fract_y", "fract_z", "occupancy"] + \
           ([] if layout == 1 else ["U_iso_or_equiv"])
    rows = []
    for i, a in enumerate(atoms):
        typ = "?" if (k + i) % 3 == 0 else a["el"]
        xs = [("+%.5f" if (i + j) % 2 == 0 else "%.5f") % v for j, v in enumerate(a["x"])]
        occ = "?" if (k + i) % 4 == 1 else "%.3f(2)" % a["occ"]
        row = [named[i], typ] + xs + [occ]
        if layout != 1:
            row.append("%.4f(3)" % a["u"] if not a.get("uani") or (k + i) % 2 else "?")
        rows.append(row)
    if single:
        lines += ["_atom_site_%s %s" % (c, v) for c, v in zip(cols, rows[0])]
    else:
        lines += ["loop_"] + ["_atom_site_" + c for c in cols] + [" ".join(r) for r in rows]
    an = [(named[i], a) for i, a in enumerate(atoms) if a.get("uani")]
    if an:
        lines += ["loop_", "_atom_site_aniso_label"] + ["_atom_site_aniso_U_" + c for c in
                                                         ("11", "22", "33", "12", "13", "23")]
        lines += [" ".join([n] + ["%.6f" % v for v in a["uani"]]) for n, a in an]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return warnings


def mode_cifworld(dump, tmp):
    rng = random.Random(61)
    structures = gen_structures(rng)
    # Settings the numbers do not give: second origins, rhombohedral axes.
    for symbol in ("F d -3 m :1", "P 42/n :1", "P n n n :1", "R -3 m :R", "R 3 :R", "R -3 c :R", "I 41/a m d :1"):
        info = sgtbx.space_group_info(symbol)
        sub = [s for s in gen_structures_of(rng, [info])]
        structures += sub
    paths, expected = [], {}
    for k, (info, cell, atoms) in enumerate(structures):
        for variant in range(2):
            p = os.path.join(tmp, "world_%03d_%d.cif" % (k, variant))
            # Both variants in different layouts; one atom alone now and then.
            expected[p] = write_world(p, 2 * k + variant, info, cell, atoms if variant == 0 or k % 4 else atoms[:1])
            paths.append(p)
    n = cif_read_all(dump, paths, clean=True, with_iotbx=True, expected=expected)
    if sum(1 for w in expected.values() if w) < 2:
        fail("only %d files give a number of two settings alone" % sum(1 for w in expected.values() if w))
    # iotbx builds no structure from a group given by its number alone; every
    # other layout written here it must build.
    print("iotbx.cif built %d files, refused %d" % (IOTBX["built"], IOTBX["refused"]))
    if IOTBX["built"] < 0.75 * len(paths):
        fail("iotbx.cif built only %d of %d files" % (IOTBX["built"], len(paths)))
    zkf_roundtrip_check(dump, paths, "cif")
    return n


def mode_cifsymbols(dump, tmp):
    """Every setting of cctbx's list (530) as a CIF whose one symbol item is
    its Hall symbol (the three names of the Hall item in turn) and as one
    whose item is its Hermann-Mauguin symbol as cctbx writes it ("C c c a :1",
    "R 3 :R"); every number alone (230), with the warning of a number of two
    settings. Each read against cifcheck (the group from cctbx's reading of the
    same item); no other warning."""
    rng = random.Random(146)
    settings = list(sgtbx.space_group_symbol_iterator())
    infos = [sgtbx.space_group_info(symbol="Hall: " + s.hall()) for s in settings]
    numbers = [sgtbx.space_group_info(number=n) for n in range(1, 231)]
    paths, expected = [], {}
    hall_names = ("_symmetry_space_group_name_Hall", "_space_group_name_Hall", "_space_group.name_Hall")
    items = []
    for k, (sym, info) in enumerate(zip(settings, infos)):
        items.append(("hall_%03d" % k, info, "%s '%s'" % (hall_names[k % 3], sym.hall().strip())))
        items.append(("hm_%03d" % k, info, "_symmetry_space_group_name_H-M '%s'" % sym.universal_hermann_mauguin()))
    for info in numbers:
        items.append(("number_%03d" % info.type().number(), info, "_space_group_IT_number %d" % info.type().number()))
    for (name, info, item), (_, cell, atoms) in zip(items, gen_structures_of(rng, [i[1] for i in items])):
        lines = ["data_%s" % name]
        for n, v in zip(["length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"], cell):
            lines.append("_cell_%s %s" % (n, "%.4f" % v if n.startswith("length") else "%.3f" % v))
        lines.append(item)
        p = os.path.join(tmp, name + ".cif")
        expected[p] = number_warning(info, len(lines)) if name.startswith("number") else []
        lines += ["loop_"] + ["_atom_site_" + c for c in ("label", "type_symbol", "fract_x", "fract_y", "fract_z",
                                                          "occupancy", "U_iso_or_equiv")]
        lines += ["%s %s %.5f %.5f %.5f %.3f %.4f" % (a["label"], a["el"], a["x"][0], a["x"][1], a["x"][2], a["occ"],
                                                      a["u"]) for a in atoms]
        with open(p, "w") as f:
            f.write("\n".join(lines) + "\n")
        paths.append(p)
    n = cif_read_all(dump, paths, clean=True, expected=expected)
    warned = sum(1 for w in expected.values() if w)
    print("cifsymbols: %d files, %d numbers alone of two settings" % (len(paths), warned))
    if len(settings) != 530 or warned < 20:
        fail("%d settings, %d numbers of two settings" % (len(settings), warned))
    return n


def write_gemmi(path, sym_info, cell, atoms, modern, rng):
    doc = gemmi.cif.Document()
    b = doc.add_new_block("gen")
    for n, v in zip(["length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"], cell):
        b.set_pair("_cell_" + n, "%.4f(3)" % v if n.startswith("length") else "%.3f" % v)
    ops = [op.as_xyz() for op in sym_info.group().all_ops()]
    hm = sym_info.type().universal_hermann_mauguin_symbol()
    if modern:
        b.set_pair("_space_group_name_Hall", gemmi.cif.quote(sym_info.type().hall_symbol()))
        loop = b.init_loop("_space_group_symop_", ["id", "operation_xyz"])
        for k, o in enumerate(ops):
            loop.add_row([str(k + 1), gemmi.cif.quote(o) if rng.random() < 0.5 else o.replace(" ", "")])
    else:
        b.set_pair("_symmetry_space_group_name_H-M", gemmi.cif.quote(hm))
        loop = b.init_loop("_symmetry_equiv_pos_as_", ["xyz"])
        for o in ops:
            loop.add_row([gemmi.cif.quote(o)])
    loop = b.init_loop("_atom_site_", ["label", "type_symbol", "fract_x", "fract_y", "fract_z",
                                       "U_iso_or_equiv" if modern else "B_iso_or_equiv", "occupancy"])
    for a in atoms:
        u = a["u"]
        loop.add_row([a["label"], a["el"]] + ["%.5f(2)" % v for v in a["x"]] +
                     ["%.5f" % (u if modern else u * 78.95683), "%.3f" % a["occ"]])
    an = [a for a in atoms if a.get("uani")]
    if an:
        loop = b.init_loop("_atom_site_aniso_", ["label"] + [("U_" if modern else "B_") + k
                                                               for k in ("11", "22", "33", "12", "13", "23")])
        for a in an:
            f = 1.0 if modern else 78.95683
            loop.add_row([a["label"]] + ["%.6f" % (v * f) for v in a["uani"]])
    doc.write_file(path)


def gen_structures(rng):
    """Structures of every family: (space_group_info, cell, atoms)."""
    numbers = [1, 2, 4, 14, 15, 19, 33, 62, 63, 70, 88, 122, 136, 141, 148, 155, 161, 166, 167, 176, 186,
               194, 198, 205, 216, 221, 225, 227, 229, 230]
    return gen_structures_of(rng, [sgtbx.space_group_info(number=number) for number in numbers])


def gen_structures_of(rng, infos):
    """A structure of each group: (space_group_info, cell, atoms)."""
    out = []
    for info in infos:
        sg = info.group()
        start = uctbx.unit_cell([rng.uniform(4, 12) for _ in range(3)] + [rng.uniform(85, 95) for _ in range(3)])
        avg = sg.average_unit_cell(start).parameters()
        cell = tuple(round(v, 4) for v in avg[:3]) + tuple(round(v, 3) for v in avg[3:])
        uc = uctbx.unit_cell(cell)
        table = info.wyckoff_table()
        atoms = []
        picks = list(range(table.size()))
        rng.shuffle(picks)
        sites = [table.position(k).special_op() * [rng.uniform(0.05, 0.95) for _ in range(3)] for k in picks[:3]]
        sites.append([rng.uniform(0.05, 0.95) for _ in range(3)])
        for i, x in enumerate(sites):
            x = [round(v % 1.0, 5) for v in x]
            site_sym = sgtbx.site_symmetry(uc, sg, x, min_distance_sym_equiv=0.01)
            x = [round(v % 1.0, 5) for v in site_sym.exact_site()]
            el = rng.choice(["Fe", "O", "Na", "Cl", "C", "Si"])
            a = {"label": "%s%d" % (el, i + 1), "el": el, "x": x, "u": round(rng.uniform(0.005, 0.03), 4),
                 "occ": round(rng.uniform(0.5, 1.0), 3)}
            if i % 2 == 0:
                ustar = site_sym.average_u_star(adptbx.u_cif_as_u_star(uc, tuple(
                    [rng.uniform(0.01, 0.03) for _ in range(3)] + [rng.uniform(-0.003, 0.003) for _ in range(3)])))
                a["uani"] = [round(v, 6) for v in adptbx.u_star_as_u_cif(uc, ustar)]
            atoms.append(a)
        out.append((info, cell, atoms))
    return out


def mode_cifgen(dump, tmp):
    rng = random.Random(59)
    paths = []
    from pymatgen.core import Lattice, Structure
    from pymatgen.io.cif import CifWriter
    import ase
    import ase.io
    for k, (info, cell, atoms) in enumerate(gen_structures(rng)):
        n = info.type().number()
        for modern in (False, True):
            p = os.path.join(tmp, "gemmi_%03d_%d.cif" % (n, modern))
            write_gemmi(p, info, cell, atoms, modern, rng)
            paths.append(p)
        cs = crystal.symmetry(unit_cell=cell, space_group_info=info)
        sc = flex.xray_scatterer()
        for a in atoms:
            if a.get("uani"):
                s = xray.scatterer(label=a["label"], site=tuple(a["x"]),
                                   u=adptbx.u_cif_as_u_star(cs.unit_cell(), tuple(a["uani"])), occupancy=a["occ"])
            else:
                s = xray.scatterer(label=a["label"], site=tuple(a["x"]), u=a["u"], occupancy=a["occ"])
            s.scattering_type = a["el"]
            sc.append(s)
        xs = xray.structure(crystal_symmetry=cs, scatterers=sc)
        p = os.path.join(tmp, "cctbx_%03d.cif" % n)
        with open(p, "w") as f:
            xs.as_cif_simple(out=f)
        paths.append(p)
        if k % 3 == 0:
            lat = Lattice.from_parameters(*cell)
            st = Structure(lat, [a["el"] for a in atoms], [a["x"] for a in atoms])
            p = os.path.join(tmp, "pymatgen_%03d.cif" % n)
            CifWriter(st).write_file(p)
            paths.append(p)
            at = ase.Atoms([a["el"] for a in atoms], scaled_positions=[a["x"] for a in atoms], cell=list(cell), pbc=True)
            p = os.path.join(tmp, "ase_%03d.cif" % n)
            ase.io.write(p, at, format="cif")
            paths.append(p)
    n = cif_read_all(dump, paths, clean=True, with_iotbx=True)
    # iotbx builds no structure from a group given by its number alone; every
    # other layout written here it must build.
    print("iotbx.cif built %d files, refused %d" % (IOTBX["built"], IOTBX["refused"]))
    if IOTBX["built"] < 0.75 * len(paths):
        fail("iotbx.cif built only %d of %d files" % (IOTBX["built"], len(paths)))
    zkf_roundtrip_check(dump, paths, "cif")
    return n


def mode_cifreal(dump, tmp):
    """The measured CIFs of shared/data/realfiles beside the project, read in place."""
    here = os.path.dirname(os.path.abspath(__file__))
    shared = os.path.normpath(os.path.join(here, "..", "..", "..", "..", "shared", "data", "realfiles"))
    if not os.path.isdir(shared):
        fail("no %s beside the project" % shared)
        return 0
    return cif_read_all(dump, sorted(glob.glob(os.path.join(shared, "*.cif"))))


def mode_cifpkg(dump, tmp):
    """The real CIFs the oracles' own packages ship."""
    paths = ["/usr/lib/python3/dist-packages/iotbx/regression/data/cu3182sup1.cif",
              "/usr/lib/python3/dist-packages/smtbx/regression/test_data/thpp.cif"]
    paths += sorted(glob.glob("/usr/lib/python3/dist-packages/pyobjcryst/tests/testdata/*.cif"))
    for p in paths:
        if not os.path.exists(p):
            fail("missing %s (its package is not installed)" % p)
    return cif_read_all(dump, [p for p in paths if os.path.exists(p)])


# ==== SPECIAL POSITIONS ====

SITE_GROUPS = ["P 63/m m c", "F d -3 m :2", "F d -3 m :1", "P 1 21/c 1", "C 1 2/c 1", "R -3 m :H", "R -3 m :R",
               "I 41/a m d :2", "P m -3 m", "P 4/n m m :1", "P -1", "P 6/m m m", "F m -3 m", "P -3 m 1", "I 4/m m m",
               "P b c a", "P 31 2 1", "I a -3 d", "P m m m", "R -3 :H"]


def gemmi_multiplicities(path):
    """gemmi's count of each site's images in the cell (its own merging of
    images closer than its tolerance), by label."""
    st = gemmi.read_small_structure(path)
    counts = {}
    for site in st.get_all_unit_cell_sites():
        counts[site.label] = counts.get(site.label, 0) + 1
    return counts


def near_ops(group, x, fraction):
    """The operators of the group that take x within the fraction of itself
    in every coordinate (modulo whole cells)."""
    n = 0
    for op in group.all_ops():
        y = op * x
        if all(abs((b - a) - round(b - a)) <= fraction for a, b in zip(x, y)):
            n += 1
    return n


def mode_sites(dump, tmp):
    """Every Wyckoff position of a table of groups (several settings and
    origins), in a small cell and a large one, written with two, three and
    four decimals (0.33, 0.333, 0.3333) as CIF and keyword files, half
    occupied: each site's multiplicity against cctbx's site symmetry (at the
    readers' distance and at cctbx's own 0.5 A) and gemmi's images in the
    cell; a site is drawn again until all three say its Wyckoff multiplicity,
    so that the table holds no site that a tolerance decides. Two decimals
    put a site up to 0.005 of each axis off (0.25 A in the large cell): the
    site is found from the precision written, and drawn where no other
    element of the group is within that rounding (cctbx's site symmetry of
    the exact site at the rounding's reach)."""
    rng = random.Random(135)
    files = []  # (cif path, zkf path, expected multiplicities by label)
    for symbol in SITE_GROUPS:
        info = sgtbx.space_group_info(symbol)
        sg = info.group()
        table = info.wyckoff_table()
        for volume in (14.0, 900.0):
            uc = info.any_compatible_unit_cell(volume=volume * sg.order_z())
            cell = tuple(round(v, 4) for v in uc.parameters())
            uc = uctbx.unit_cell(cell)
            for decimals in (2, 3, 4):
                f = "%%.%df" % decimals
                # Two decimals move a site up to 0.005 of each axis: the
                # draw keeps it that far and more from other elements.
                reach = SITE_DISTANCE + 0.01 * sum(cell[:3]) + 0.2
                atoms = []
                for k in range(table.size()):
                    pos = table.position(k)
                    for _ in range(50):
                        exact = [v % 1.0 for v in pos.special_op() * [rng.uniform(0.05, 0.95) for _ in range(3)]]
                        x = [float(f % v) for v in exact]
                        m = pos.multiplicity()
                        if decimals == 2:
                            if (sgtbx.site_symmetry(uc, sg, exact, min_distance_sym_equiv=reach).multiplicity() == m
                                    and near_ops(sg, exact, 0.035) == sg.order_z() // m):
                                break
                        elif all(sgtbx.site_symmetry(uc, sg, x, min_distance_sym_equiv=t).multiplicity() == m
                                 for t in (SITE_DISTANCE, 0.5)):
                            break
                    else:
                        fail("%s: no clean draw of Wyckoff position %s" % (symbol, pos.letter()))
                        continue
                    atoms.append(("W%s%d" % (pos.letter(), len(atoms) + 1), x, m))
                stem = os.path.join(tmp, "site%03d" % len(files))
                with open(stem + ".cif", "w") as out:
                    out.write("data_sites\n")
                    for name, v in zip(("a", "b", "c", "alpha", "beta", "gamma"), cell):
                        out.write("_cell_%s %s\n" % ("length_" + name if len(name) == 1 else "angle_" + name, v))
                    out.write("_symmetry_space_group_name_H-M '%s'\n" % symbol)
                    out.write("loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                              "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n"
                              "_atom_site_occupancy\n")
                    for label, x, _ in atoms:
                        out.write("%s O %s %s %s 0.01 0.5\n" % ((label,) + tuple(f % v for v in x)))
                with open(stem + ".zkf", "w") as out:
                    out.write("Cell %s\nSpgr %s\n" % (" ".join(str(v) for v in cell), symbol))
                    for label, x, _ in atoms:
                        out.write("Atom %s O %s %s %s 0.5 1\n" % ((label,) + tuple(f % v for v in x)))
                files.append((stem, {label: m for label, _, m in atoms}, symbol, cell, decimals))
    cif = by_file(run(dump, ("cif", [s + ".cif" for s, *_ in files], ["1"])))
    zkf = by_file(run(dump, ("read", [s + ".zkf" for s, *_ in files], ["1"])))
    sites = 0
    for stem, want, symbol, cell, decimals in files:
        label = "%s in %s, %d decimals" % (symbol, " ".join(str(v) for v in cell), decimals)
        # gemmi merges images closer than its own distance: two decimals in
        # a large cell are past it.
        theirs = gemmi_multiplicities(stem + ".cif")
        for name, m in want.items():
            if theirs.get(name) != m and decimals > 2:
                fail("%s %s: gemmi %s, cctbx %d" % (label, name, theirs.get(name), m))
        for kind, res in (("CIF", cif), ("keyword file", zkf)):
            d = parse_read(res.get(stem + (".cif" if kind == "CIF" else ".zkf"), []))
            if "error" in d or len(d["atoms"]) != len(want):
                fail("%s, %s: %s" % (label, kind, d.get("error", "%d atoms" % len(d["atoms"]))))
                continue
            for a in d["atoms"]:
                sites += 1
                if a["mult"] != want[a["label"]]:
                    fail("%s, %s %s at %r: multiplicity %d, cctbx and gemmi %d" % (
                        label, kind, a["label"], a["x"], a["mult"], want[a["label"]]))
    print("%d sites of %d files" % (sites, 2 * len(files)))
    return sites


# Cells of each size the sweep of special positions is made in (angstrom).
SWEEP_SIZES = (15.0, 25.0, 40.0, 60.0, 100.0)


def sweep_sites(rng, info, uc):
    """One site of each special Wyckoff position with free parameters of the
    group: a point of a position of higher symmetry moved along the free
    parameters 0.002-0.006 (its largest fractional change) onto the position,
    as (letter, text of the three coordinates, the point the text stands for,
    the position's multiplicity). Coordinates the position fixes are written
    with two decimals, the others with four; the point is the text projected
    back onto the position (fixed coordinates exact)."""
    sg = info.group()
    table = info.wyckoff_table()
    positions = [table.position(k) for k in range(table.size())]
    out = []
    for pos in positions:
        op = pos.special_op()
        r = op.r().as_double()
        if op.r().is_unit_mx() or all(v == 0 for v in r):
            continue  # the general position, or a point
        higher = [q for q in positions if q.multiplicity() < pos.multiplicity()]
        rng.shuffle(higher)
        found = None
        for q in higher:
            base = [v % 1.0 for v in q.special_op() * [rng.uniform(0.05, 0.95) for _ in range(3)]]
            for g_op in sg.all_ops():
                img = [v % 1.0 for v in g_op * base]
                on = op * img
                if all(abs((a - b) - round(a - b)) < 1e-9 for a, b in zip(on, img)):
                    found = img
                    break
            if found:
                break
        if not found:
            continue
        fixed = [all(r[3 * i + j] == 0 for j in range(3)) for i in range(3)]
        for _ in range(20):
            e = [rng.uniform(-1, 1) for _ in range(3)]
            d = [sum(r[3 * i + j] * e[j] for j in range(3)) for i in range(3)]
            big = max(abs(v) for v in d)
            if big < 1e-3:
                continue
            scale = rng.uniform(0.002, 0.006) / big
            exact = [(a + b * scale) % 1.0 for a, b in zip(found, d)]
            text = ["%.2f" % v if f else "%.4f" % v for v, f in zip(exact, fixed)]
            # A text that stands exactly on a point of another position of
            # higher symmetry (F d -3 m :2 48f written 0.6200 0.12 0.12 is
            # also 32e's 0.62 0.62 0.62 less a centring) says both: drawn
            # again.
            if sgtbx.site_symmetry(uc, sg, [float(t) for t in text], min_distance_sym_equiv=0.01,
                                   assert_min_distance_sym_equiv=False).multiplicity() >= pos.multiplicity():
                break
        else:
            fail("%s: no clean draw beside position %s" % (info, pos.letter()))
            continue
        # The text's difference to the exact point (modulo whole cells)
        # projected onto the position: the point the text stands for.
        diff = [(float(t) - v) - round(float(t) - v) for v, t in zip(exact, text)]
        point = [exact[i] + sum(r[3 * i + j] * diff[j] for j in range(3)) for i in range(3)]
        out.append((pos.letter(), " ".join(text), point, pos.multiplicity()))
    return out


def mode_sweep(dump, tmp):
    """Every special Wyckoff position with free parameters of the 230
    reference settings, a free parameter 0.002-0.006 beside a point of
    higher symmetry, fixed coordinates written with two decimals and the
    others with four, in cells of each size of SWEEP_SIZES, read from CIF
    and keyword files: each multiplicity against cctbx's site symmetry of
    the point the text stands for at the readers' distance. A case whose
    images lie within 1 % of that distance is on the boundary: it is
    counted and shown, not failed."""
    rng = random.Random(157)
    files = []  # (stem, {label: (want, boundary)}, label text)
    for number in range(1, 231):
        info = sgtbx.space_group_info(number)
        sg = info.group()
        symbol = info.type().lookup_symbol()
        for size in SWEEP_SIZES:
            uc = info.any_compatible_unit_cell(volume=size ** 3)
            cell = tuple(round(v, 4) for v in uc.parameters())
            uc = uctbx.unit_cell(cell)
            sites = sweep_sites(rng, info, uc)
            if not sites:
                continue
            want = {}
            stem = os.path.join(tmp, "sweep%04d" % len(files))
            with open(stem + ".cif", "w") as cif, open(stem + ".zkf", "w") as zkf:
                cif.write("data_sweep\n")
                for name, v in zip(("a", "b", "c", "alpha", "beta", "gamma"), cell):
                    cif.write("_cell_%s %s\n" % ("length_" + name if len(name) == 1 else "angle_" + name, v))
                cif.write("_symmetry_space_group_name_H-M '%s'\n" % symbol)
                cif.write("loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                          "_atom_site_fract_y\n_atom_site_fract_z\n")
                zkf.write("Cell %s\nSpgr %s\n" % (" ".join(str(v) for v in cell), symbol))
                for k, (letter, text, point, _) in enumerate(sites):
                    label = "W%s%d" % (letter, k + 1)
                    m = [sgtbx.site_symmetry(uc, sg, point, min_distance_sym_equiv=SITE_DISTANCE * f,
                                             assert_min_distance_sym_equiv=False).multiplicity()
                         for f in (1.0, 0.99, 1.01)]
                    want[label] = (m[0], m[1] != m[2], text)
                    cif.write("%s O %s\n" % (label, text))
                    zkf.write("Atom %s O %s 1 1\n" % (label, text))
            files.append((stem, want, "%s in %s" % (symbol, " ".join(str(v) for v in cell))))
    cif = by_file(run(dump, ("cif", [s + ".cif" for s, *_ in files], ["1"])))
    zkf = by_file(run(dump, ("read", [s + ".zkf" for s, *_ in files], ["1"])))
    sites = boundary = 0
    for stem, want, label in files:
        for kind, res, ext in (("CIF", cif, ".cif"), ("keyword file", zkf, ".zkf")):
            d = parse_read(res.get(stem + ext, []))
            if "error" in d or len(d["atoms"]) != len(want):
                fail("%s, %s: %s" % (label, kind, d.get("error", "%d atoms" % len(d["atoms"]))))
                continue
            for a in d["atoms"]:
                sites += 1
                m, edge, text = want[a["label"]]
                if a["mult"] == m:
                    continue
                if edge:
                    boundary += 1
                    print("boundary: %s, %s %s at %s: multiplicity %d, cctbx %d" % (
                        label, kind, a["label"], text, a["mult"], m))
                    continue
                fail("%s, %s %s at %s: multiplicity %d, cctbx %d" % (label, kind, a["label"], text, a["mult"], m))
    print("%d sites of %d files, %d on the boundary" % (sites, 2 * len(files), boundary))
    return sites


# ==== SHELX ====

SHX_LATT = {"P": 1, "I": 2, "R": 3, "F": 4, "A": 5, "B": 6, "C": 7}


def shx_file(rng, sym_info, decimals):
    """An .ins text of the group: SYMM/LATT, FVAR codes, continuation lines,
    riding H, special positions, Q peaks after END."""
    g = sym_info.group()
    latt = SHX_LATT[g.conventional_centring_type_symbol()]
    if not g.is_centric():
        latt = -latt
    uc = sym_info.any_compatible_unit_cell(volume=rng.uniform(150, 900) * g.order_z() ** 0.5)
    p = uc.parameters()
    fv2, fv3 = round(rng.uniform(0.2, 0.8), 4), round(rng.uniform(0.2, 0.8), 4)
    out = ["TITL generated %s" % sym_info.type().lookup_symbol(),
           "CELL 0.71073 %.5f %.5f %.5f %.4f %.4f %.4f" % p,
           "ZERR %d 0.0012 0.0023 0.0034 0.012 0.023 0.034" % g.order_z(),
           "LATT %d" % latt]
    for i in range(1, g.n_smx()):
        out.append("SYMM " + g(0, 0, i).as_xyz().upper())
    out += ["SFAC C H O", "UNIT 10 20 5", "L.S. 4", "REM C9 1 0.1 0.1 0.1 is no atom", "WGHT 0.1",
            "FVAR 1.234 %.4f" % fv2, "FVAR %.4f" % fv3]
    f = "%%.%df" % decimals
    # A general atom, anisotropic, its sof a free variable and its U over a continuation line.
    sps = crystal.symmetry(unit_cell=uc, space_group=g).special_position_settings(min_distance_sym_equiv=0.2)

    def general():
        while True:
            v = [rng.uniform(0.05, 0.95) for _ in range(3)]
            if all(sps.site_symmetry((v[0] + d, v[1] + d, v[2] + d)).is_point_group_1()
                   for d in (-0.01, 0.0, 0.01)):
                return v
    x = general()
    out.append("O1 3 %s %s %s 21.00000 0.021 0.025 =" % tuple(f % v for v in x))
    out.append("    0.030 0.002 -0.001 0.003")
    out.append("H1 2 %s %s %s -21.00000 -1.5" % tuple(f % (v + 0.01) for v in x))
    out.append("H2 2 %s %s %s 11.00000 -1.2" % tuple(f % (v - 0.01) for v in x))
    out.append("C1 1 %s %s %s 31.0 10.035" % tuple(f % v for v in general()))
    # Special positions, their sof the site fraction.
    wt = sym_info.wyckoff_table()
    n = 0
    for i in range(wt.size()):
        pos = wt.position(i)
        if pos.multiplicity() == g.order_z() or n >= 3:
            continue
        y = pos.special_op() * tuple(rng.uniform(0.05, 0.95) for _ in range(3))
        y = [v % 1.0 for v in y]
        frac = pos.multiplicity() / g.order_z()
        n += 1
        out.append("C%d 1 %s %s %s %.5f 0.02" % (n + 1, f % y[0], f % (10 + y[1]) if n == 1 else f % y[1],
                                                 f % y[2], 10 + frac))
    out += ["HKLF 4", "END", "", "WGHT 0.1", "Q1 1 0.1 0.2 0.3 11.0 0.05 1.23", "Q2 1 0.2 0.2 0.3 11.0 0.05 1.03"]
    return "\n".join(out) + "\n"


def shx_check(path, d, extra):
    from cctbx import xray as cx
    from iotbx.shelx import crystal_symmetry_from_ins
    from shelxfile import Shelxfile
    label = os.path.basename(path)
    cs = crystal_symmetry_from_ins.extract_from(path)
    if "error" in d:
        fail("%s: %s" % (label, d["error"]))
        return
    for i in range(6):
        if not close(d["cell"][i], cs.unit_cell().parameters()[i], 1e-6):
            fail("%s: cell %d %r != %r" % (label, i, d["cell"][i], cs.unit_cell().parameters()[i]))
    g = cs.space_group()
    if d["mult"] != g.order_z() or op_set_of(d["ops"]) != cctbx_op_set(g):
        fail("%s: group of %d operators differs from cctbx's %s" % (label, d["mult"], cs.space_group_info()))
    sx = Shelxfile()
    sx.read_file(path)
    lam, z = float(extra[1]), int(extra[2])
    if not close(lam, sx.cell.wavelen, 1e-6):
        fail("%s: wavelength %r != shelxfile %r" % (label, lam, sx.cell.wavelen))
    if sx.zerr is None:
        if z != 0 or any(d["sigma"]):
            fail("%s: no ZERR, yet Z %d and sigmas %r" % (label, z, d["sigma"]))
    elif z != int(sx.zerr.Z) or any(not close(d["sigma"][k], sx.zerr.esd_list[k], 1e-5, 1e-9) for k in range(6)):
        fail("%s: Z %d sigmas %r != shelxfile %r %r" % (label, z, d["sigma"], sx.zerr.Z, sx.zerr.esd_list))
    if sx.zerr is not None and any(not close(float(extra[3 + k]), sx.zerr.esd_list[k], 1e-5, 1e-9)
                                   for k in range(6)):
        fail("%s: ZERR sigmas differ from shelxfile" % label)
    try:
        # A small distance: sites stand where the file puts them (4 decimals still special).
        xs = cx.structure.from_shelx(filename=path, min_distance_sym_equiv=0.005)
        scat = list(xs.scatterers())
    except Exception as e:
        if d["atoms"]:
            fail("%s: cctbx cannot read it (%s) but we read %d atoms" % (label, e, len(d["atoms"])))
        return
    if len(scat) != len(d["atoms"]):
        fail("%s: %d atoms != cctbx %d" % (label, len(d["atoms"]), len(scat)))
        return
    sxa = {a.name.upper(): a for a in sx.atoms}
    for got, sc in zip(d["atoms"], scat):
        al = "%s %s" % (label, sc.label)
        if got["label"].upper() != sc.label[:4].upper():
            fail("%s: label %r" % (al, got["label"]))
        if got["chem"].upper() != sc.scattering_type.upper()[:2]:
            fail("%s: species %r != %r" % (al, got["chem"], sc.scattering_type))
        # cctbx moves a special site onto its exact place (1/3 from 0.3333).
        tol = 6e-5 if sc.multiplicity() < g.order_z() else 2e-7
        if any(not close(got["x"][k], sc.site[k], 1e-6, tol) for k in range(3)):
            fail("%s: x %r != %r" % (al, got["x"], sc.site))
        mult = sgtbx.site_symmetry(xs.unit_cell(), g, sc.site, min_distance_sym_equiv=SITE_DISTANCE).multiplicity()
        if got["mult"] != mult:
            fail("%s: multiplicity %d != %d" % (al, got["mult"], mult))
        want = sc.occupancy * sc.multiplicity() / g.order_z()
        # cctbx's free variables differ in the fifth decimal (its own rounding).
        if not close(got["occ"], want, 1e-5, 5e-5):
            fail("%s: occupancy %r != %r" % (al, got["occ"], want))
        a2 = sxa.get(sc.label.upper())
        if a2 is not None and not close(got["occ"], a2.occupancy, 1e-5, 1e-6):
            fail("%s: occupancy %r != shelxfile sof %r" % (al, got["occ"], a2.occupancy))
        if sc.flags.use_u_aniso():
            beta = adptbx.u_star_as_beta(sc.u_star)
            if got["u_type"] != "beta" or any(not close(got["u"][k], beta[k if k < 3 else {3: 3, 4: 4, 5: 5}[k]],
                                                        1e-4, 1e-8) for k in range(6)):
                fail("%s: betas %r != %r" % (al, got["u"], beta))
        else:
            if not close(got["biso"], 78.95683 * sc.u_iso, 1e-5, 1e-6):
                fail("%s: biso %r != 8 pi^2 %r" % (al, got["biso"], sc.u_iso))


def mode_shx(dump, tmp):
    rng = random.Random(60)
    paths = []
    for k, sym in enumerate(sgtbx.space_group_symbol_iterator()):
        info = sgtbx.space_group_info(symbol="Hall: " + sym.hall())
        g = info.group()
        if g.conventional_centring_type_symbol() not in SHX_LATT:
            continue
        if g.is_centric() and not g.is_origin_centric():
            continue
        path = os.path.join(tmp, "g%03d.ins" % k)
        with open(path, "w") as fh:
            fh.write(shx_file(rng, info, 4 if k % 3 == 0 else 5))
        paths.append(path)
    for p in ("/usr/lib/python3/dist-packages/smtbx/regression/test_data/thpp.ins",
              "/usr/lib/python3/dist-packages/smtbx/regression/test_data/sucrose_p1.res",
              "/usr/lib/python3/dist-packages/iotbx/regression/data/shelx.ins"):
        if not os.path.exists(p):
            fail("missing %s (its package is not installed)" % p)
        else:
            paths.append(p)
    res = by_file(run(dump, ("shx", paths, [])))
    for p in paths:
        if p not in res:
            fail("%s: no answer" % p)
            continue
        extra = [l.split() for l in res[p] if l.startswith("zerr ")]
        try:
            shx_check(p, parse_read([l for l in res[p] if not l.startswith("zerr ")]), extra[0] if extra else None)
        except Exception as e:
            fail("%s: %s: %s" % (p, type(e).__name__, e))
    # The SHELX files the project writes also go round the keyword file
    # (those read in place are not written beside themselves).
    zkf_roundtrip_check(dump, [p for p in paths if p.startswith(tmp)], "shx")
    return len(paths)


def mode_shxtpl(dump, tmp):
    """write_shx_template for every setting of sgtbx, read back with
    crystal_symmetry_from_ins as the group written; the file also reads
    through our own SHELX assembly as that group."""
    from iotbx.shelx import crystal_symmetry_from_ins
    args, groups = [], {}
    for k, sym in enumerate(sgtbx.space_group_symbol_iterator()):
        info = sgtbx.space_group_info(symbol="Hall: " + sym.hall())
        uc = info.any_compatible_unit_cell(volume=1000)
        path = os.path.join(tmp, "t%03d.ins" % k)
        ops = ";".join(op.as_xyz() for op in info.group().all_ops())
        args.append("%s|%s|%s" % (ops, " ".join("%.4f" % v for v in uc.parameters()), path))
        groups[path] = info.group()
    # Centrings that no LATT code names: R groups in the reverse setting,
    # a supercell's (0,0,1/2) beside the group's own centring.
    extra = [sgtbx.space_group_info(s).change_basis(sgtbx.change_of_basis_op("-x,-y,z")).group()
             for s in ("R 3", "R -3", "R 3 2", "R -3 m", "R 3 c")]
    for hall in ("-I 4 2", "P 2", "-C 2yc", "F 2 2 3"):
        g = sgtbx.space_group(hall)
        g.expand_ltr(sgtbx.tr_vec((0, 0, 6), 12))
        extra.append(g)
    for k, g in enumerate(extra):
        info = sgtbx.space_group_info(group=g)
        uc = info.any_compatible_unit_cell(volume=1000)
        path = os.path.join(tmp, "c%03d.ins" % k)
        ops = ";".join(op.as_xyz() for op in g.all_ops())
        args.append("%s|%s|%s" % (ops, " ".join("%.4f" % v for v in uc.parameters()), path))
        groups[path] = g
    res = by_file(run(dump, ("shxtpl", args, [])))
    back = by_file(run(dump, ("shx", list(groups), [])))
    for path, g in groups.items():
        lines = res.get(path, [])
        errs = [l for l in lines if l.startswith("error")]
        if errs:
            fail("%s %s: %s" % (path, g.type().hall_symbol(), errs[0]))
            continue
        text = open(path).read()
        try:
            cs = crystal_symmetry_from_ins.extract_from(path)
        except Exception as e:
            fail("%s: cctbx cannot read the template: %s" % (g.type().hall_symbol(), e))
            continue
        if cctbx_op_set(cs.space_group()) != cctbx_op_set(g):
            fail("%s: the template reads back as %s\n%s" % (g.type().hall_symbol(), cs.space_group_info(), text))
        d = parse_read(back.get(path, []))
        if "error" in d or op_set_of(d["ops"]) != cctbx_op_set(g):
            fail("%s: our reader gives another group (%s)" % (g.type().hall_symbol(), d.get("error", "")))
        if "C1    0    0.10000    0.20000    0.30000   11.00000" not in text:
            fail("%s: atom line missing" % g.type().hall_symbol())
    return len(groups)


def mode_ciftpl(dump, tmp):
    """write_cif_template of each kind and write_cif_powder_profile parse with
    gemmi and hold every name of their kind (the form's table)."""
    here = os.path.dirname(os.path.abspath(__file__))
    table = []
    for l in open(os.path.join(here, "..", "cif_template_items.inc")):
        m = re.match(r"\{(\d+), (-?\d+), '(.)', \"(.*)\"\},$", l.strip())
        if m and m.group(3) in "itne":
            table.append((int(m.group(2)), m.group(4)))
    if len(table) != 268:
        fail("the form's table has %d names" % len(table))
    n = 0
    for kind, code in ((0, " "), (1, "abc"), (2, "x")):
        out, prof = os.path.join(tmp, "t%d.cif" % kind), os.path.join(tmp, "p%d.cif" % kind)
        r = subprocess.run([dump, "ciftpl", str(kind), code, out, prof], capture_output=True, text=True)
        if r.returncode != 0 or r.stdout.strip():
            fail("kind %d: %s %s" % (kind, r.stdout, r.stderr[-300:]))
            continue
        try:
            doc = gemmi.cif.read_string(open(out).read())
        except Exception as e:
            fail("kind %d: gemmi: %s" % (kind, e))
            continue
        names = set()
        for b in doc:
            for item in b:
                if item.pair is not None:
                    names.add(item.pair[0].lower())
                elif item.loop is not None:
                    names.update(t.lower() for t in item.loop.tags)
        if [b.name for b in doc] != ["global", "?" if kind == 0 else code]:
            fail("kind %d: blocks %r" % (kind, [b.name for b in doc]))
        for k, name in table:
            want = k < 0 or k == kind
            if want != (name.lower() in names):
                fail("kind %d: %s %s" % (kind, name, "missing" if want else "present"))
            n += 1
        try:
            pb = gemmi.cif.read_string(open(prof).read()).sole_block()
            if pb.find_value("_pd_block_id") != "7" or len(pb.find_loop("_pd_proc_point_id")) != 1:
                fail("profile block: %r" % pb.find_value("_pd_block_id"))
        except Exception as e:
            fail("profile: gemmi: %s" % e)
    return n


def no_volume_by_cctbx(cell):
    """cctbx's word on a cell: it refuses it, or its volume is nothing beside
    a b c, or an edge is shorter than any distance between two atoms."""
    try:
        uc = uctbx.unit_cell(cell)
    except Exception:
        return True
    v = uc.volume()
    return not (v == v) or v <= 1e-3 * cell[0] * cell[1] * cell[2] or min(cell[:3]) < 0.5


CIF_HEAD = "data_t\n" + "".join("_cell_%s %s\n" % (n, "%s") for n in (
    "length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"))


def reduced_edge(cell):
    """The shortest edge of the cell's Niggli cell by cctbx (uctbx
    niggli_cell), checked against gemmi's (GruberVector.niggli_reduce)."""
    ours = min(uctbx.unit_cell(cell).niggli_cell().parameters()[:3])
    gv = gemmi.GruberVector(gemmi.UnitCell(*cell), None)
    gv.niggli_reduce()
    theirs = min(gv.cell_parameters()[:3])
    if not close(ours, theirs, 1e-6, 1e-7):
        fail("cell %r: reduced edge %r by cctbx, %r by gemmi" % (cell, ours, theirs))
    return ours


def cell_of_vectors(a, b, c):
    def norm(v):
        return math.sqrt(sum(x * x for x in v))

    def angle(u, v):
        return math.degrees(math.acos(sum(x * y for x, y in zip(u, v)) / (norm(u) * norm(v))))

    return (norm(a), norm(b), norm(c), angle(b, c), angle(a, c), angle(a, b))


def flat_cells(dump, tmp):
    """Cells flat along a lattice vector that is no edge, and cells of every
    shape that are not: each of the three readers refuses the cell, naming
    its line and six values, exactly when its Niggli cell (cctbx, gemmi) has
    an edge under 0.5 A or a written edge is under 0.5 A."""
    rng = random.Random(152)
    cells = [(10, 10, 10, 60, 60, 119.99), (10, 10, 10, 60, 60, 119.999), (10, 10, 10, 60, 60, 119.9999),
             (10, 10, 10, 60, 60, 119.9), (10, 10, 10, 60, 60, 119), (10, 10, 10, 119.99, 119.99, 120),
             (7.07, 7.07, 7.07, 60, 60, 60), (5, 5, 5, 109.47, 109.47, 109.47), (5, 6, 7, 90, 150, 90),
             (3, 3, 40, 90, 90, 120), (20, 20, 0.6, 90, 90, 90), (9, 9, 9, 40, 40, 40), (5, 6, 0.4, 90, 90, 90)]
    # Cells whose third edge is a lattice vector of the first two plus a
    # short vector (0.1 to 1.5 A) in a random direction, and random cells.
    while len(cells) < 70:
        a = [rng.uniform(-8, 8) for _ in range(3)]
        b = [rng.uniform(-8, 8) for _ in range(3)]
        if len(cells) % 3 == 0:
            c = [rng.uniform(-8, 8) for _ in range(3)]
        else:
            e = [rng.gauss(0, 1) for _ in range(3)]
            size = rng.uniform(0.1, 1.5) / math.sqrt(sum(x * x for x in e))
            i, j = rng.choice((1, -1, 2)), rng.choice((1, -1, 0))
            c = [i * x + j * y + size * z for x, y, z in zip(a, b, e)]
        cell = tuple(round(v, 4) for v in cell_of_vectors(a, b, c))
        if min(cell[:3]) < 2 or not all(5 < v < 175 for v in cell[3:]):
            continue
        try:
            edge = reduced_edge(cell)
        except Exception:
            continue
        if abs(edge - 0.5) > 0.01:
            cells.append(cell)
    paths = {"cif": [], "shx": [], "zkf": []}
    cases = []
    for k, cell in enumerate(cells):
        text = " ".join(str(v) for v in cell)
        try:
            refused = no_volume_by_cctbx(cell) or reduced_edge(cell) < 0.5
        except Exception:
            refused = True  # no cell cctbx can reduce
        for fmt, ext, line in (("cif", "cif", None), ("shx", "ins", 2), ("zkf", "zkf", 2)):
            path = os.path.join(tmp, "reduced%d.%s" % (k, ext))
            with open(path, "w") as f:
                if fmt == "cif":
                    f.write(CIF_HEAD % cell + "_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n"
                            "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nO1 0.1 0.2 0.3\n")
                elif fmt == "shx":
                    f.write("TITL t\nCELL 0.71 %s\nLATT -1\nSFAC C\nUNIT 1\nC1 1 0.1 0.2 0.3 11 0.02\nHKLF 4\nEND\n" % text)
                else:
                    f.write("Title t\nCell %s\nSpgr P 1\nAtom O1 O 0.1 0.2 0.3 1 1\n" % text)
            # The CIF names the line of a short written edge, else that of
            # gamma (line 7).
            if line is None:
                short = [i for i in range(3) if cell[i] < 0.5]
                line = short[0] + 2 if short else 7
            paths[fmt].append(path)
            cases.append((path, fmt, cell, text, refused, line))
    got = {}
    for fmt, args in (("cif", ["1"]), ("shx", []), ("zkf", ["1"])):
        got.update(by_file(run(dump, ({"cif": "cif", "shx": "shx", "zkf": "read"}[fmt], paths[fmt], args))))
    refusals = 0
    for path, fmt, cell, text, refused, line in cases:
        err = parse_read(got.get(path, [])).get("error", "")
        if refused:
            refusals += 1
            if ("ell %s spans no volume" % text) not in err or (
                    "Line %d " % line not in err and "(line %d)" % line not in err):
                fail("%s %r: reduced edge under 0.5 A, not refused with line %d: %r" % (fmt, cell, line, err))
        elif err:
            fail("%s %r: an ordinary cell refused: %r" % (fmt, cell, err))
    if refusals < 20 or refusals > len(cases) - 20:
        fail("flat cells: %d of %d refused; the table should hold both kinds" % (refusals, len(cases)))
    return len(cases)


def mode_rulings(dump, tmp):
    """Cases of the readers' rulings against cctbx: cells of no volume in all
    three readers; atoms that their file marks as their own images (a half
    occupied H 0.084 A off the mirror of P 1 21/m 1; a C of disorder group -1,
    occupancy 0.25, 0.02 A off a two-fold of I a -3; PART -1 in SHELX); and
    PART n sof on the atoms that give no sof of their own."""
    n = 0
    # Cells of no volume: refused by every reader with the line of the cell.
    cells = [((5, 6, 7, 120, 120, 120), "cif", 7), ((5, 6, 7, 179, 1, 90), "cif", 7),
             ((5, 6, 1e-5, 90, 90, 90), "cif", 4), ((10, 10, 10, 120, 120, 120), "shx", 2),
             ((10, 10, 10, 179, 1, 90), "zkf", 2)]
    for k, (cell, fmt, line) in enumerate(cells):
        if not no_volume_by_cctbx(cell):
            fail("cctbx takes the cell %r" % (cell,))
        text = " ".join("%g" % v for v in cell)
        path = os.path.join(tmp, "flat%d.%s" % (k, {"cif": "cif", "shx": "ins", "zkf": "zkf"}[fmt]))
        with open(path, "w") as f:
            if fmt == "cif":
                f.write(CIF_HEAD % cell + "_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n"
                        "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nO1 0.1 0.2 0.3\n")
            elif fmt == "shx":
                f.write("TITL t\nCELL 0.71 %s\nLATT -1\nSFAC C\nUNIT 1\nC1 1 0.1 0.2 0.3 11 0.02\nHKLF 4\nEND\n" % text)
            else:
                f.write("Title t\nCell %s\nSpgr P 1\nAtom O1 O 0.1 0.2 0.3 1 1\n" % text)
        args = {"cif": ("cif", [path], ["1"]), "shx": ("shx", [path], []), "zkf": ("read", [path], ["1"])}[fmt]
        d = parse_read(by_file(run(dump, args)).get(path, []))
        err = d.get("error", "")
        if "spans no volume" not in err or ("Line %d " % line not in err and "(line %d)" % line not in err):
            fail("%s %r: not refused with line %d: %r" % (fmt, cell, line, err))
        n += 1
    # Cells flat along a lattice vector that is no edge, against their
    # Niggli cells.
    n += flat_cells(dump, tmp)
    # Atoms marked as their own images: the multiplicity cctbx's site
    # symmetry gives at the rounding of four decimals; the others at the
    # readers' distance.
    mono = (7.5, 9.8, 6.2, 90, 105, 90)
    cubic = (15, 15, 15, 90, 90, 90)
    cases = [
        ("h2b.cif", mono, "P 1 21/m 1", [("H2B", (0.1, 0.25857, 0.3), 0.5, ".", 4),
                                          ("H9", (0.1, 0.25, 0.3), 0.5, ".", 2),
                                          ("H3", (0.1, 0.25857, 0.3), 1.0, ".", 2)]),
        ("c20.cif", cubic, "I a -3", [("C20", (0.1234, 0.00133, 0.25), 0.25, "-1", 48),
                                       ("C21", (0.1234, 0.00133, 0.25), 1.0, "-1", 48),
                                       ("C22", (0.1234, 0.00133, 0.25), 1.0, "1", 24)]),
    ]
    for name, cell, symbol, atoms in cases:
        path = os.path.join(tmp, name)
        with open(path, "w") as f:
            f.write(CIF_HEAD % cell + "_symmetry_space_group_name_H-M '%s'\nloop_\n_atom_site_label\n"
                    "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_occupancy\n"
                    "_atom_site_disorder_group\n" % symbol)
            for label, x, occ, group, _ in atoms:
                f.write("%s %.5f %.5f %.5f %.2f %s\n" % ((label,) + x + (occ, group)))
        d = parse_read(by_file(run(dump, ("cif", [path], ["1"]))).get(path, []))
        if "error" in d or len(d["atoms"]) != len(atoms):
            fail("%s: %r" % (name, d.get("error")))
            continue
        g = sgtbx.space_group_info(symbol).group()
        uc = uctbx.unit_cell(cell)
        st = gemmi.make_small_structure_from_block(gemmi.cif.read(path).sole_block())
        for got, site, (label, x, occ, group, want) in zip(d["atoms"], st.sites, atoms):
            theirs = atom_multiplicity(uc, g, x, site.occ, site.disorder_group < 0)
            if got["mult"] != theirs or theirs != want:
                fail("%s %s: multiplicity %d, cctbx %d, ruled %d" % (name, label, got["mult"], theirs, want))
            if not close(got["occ"], occ * theirs / g.order_z(), 1e-6):
                fail("%s %s: occupancy %r != %r" % (name, label, got["occ"], occ * theirs / g.order_z()))
            n += 1
    # PART -1 in SHELX: cctbx's site symmetry at the rounding of four
    # decimals, at the file's coordinates (from_shelx moves an atom near a
    # special position onto it).
    path = os.path.join(tmp, "part.ins")
    with open(path, "w") as f:
        f.write("TITL t\nCELL 0.71 7.5 9.8 6.2 90 105 90\nZERR 2 0 0 0 0 0 0\nLATT 1\nSYMM -X, 1/2+Y, -Z\n"
                "SFAC H\nUNIT 4\nPART -1\nH2B 1 0.1 0.25857 0.3 10.5 0.02\nPART 0\n"
                "H3 1 0.1 0.25857 0.3 10.5 0.02\nHKLF 4\nEND\n")
    d = parse_read([l for l in by_file(run(dump, ("shx", [path], []))).get(path, []) if not l.startswith("zerr ")])
    xs = xray.structure.from_shelx(filename=path)
    g, uc = xs.space_group(), xs.unit_cell()
    for got, sc, dist in zip(d.get("atoms", []), xs.scatterers(), (IMAGE_DISTANCE, SITE_DISTANCE)):
        m = sgtbx.site_symmetry(uc, g, got["x"], min_distance_sym_equiv=dist).multiplicity()
        if got["mult"] != m:
            fail("part.ins %s: multiplicity %d != cctbx %d" % (sc.label, got["mult"], m))
        n += 1
    if [a["mult"] for a in d.get("atoms", [])] != [4, 2]:
        fail("part.ins: multiplicities %r" % [a["mult"] for a in d.get("atoms", [])])
    # PART 1 41: cctbx gives the PART's sof to every atom under it; the
    # reader to those that give none of their own (cctbx needs one written:
    # 11, which it replaces), and an atom's own sof it keeps (cctbx's of a
    # PART without one).
    body = "TITL t\nCELL 0.71 5 6 7 90 90 90\nZERR 2 0 0 0 0 0 0\nLATT -1\nSFAC C O\nUNIT 2 2\n" \
           "FVAR 1.0 0.5 0.5 0.8906\n%s\nC1 1 0.1 0.2 0.3%s\nO1 2 0.2 0.3 0.4 21 0.02\nHKLF 4\nEND\n"
    ours, part_sof, own_sof = (os.path.join(tmp, n_) for n_ in ("sof.ins", "sof_cctbx.ins", "own_cctbx.ins"))
    for p_, part, c1 in ((ours, "PART 1 41", ""), (part_sof, "PART 1 41", " 11 0.02"), (own_sof, "PART 1", " 11 0.02")):
        with open(p_, "w") as f:
            f.write(body % (part, c1))
    d = parse_read([l for l in by_file(run(dump, ("shx", [ours], []))).get(ours, []) if not l.startswith("zerr ")])
    got = [a["occ"] for a in d.get("atoms", [])]
    want = [xray.structure.from_shelx(filename=part_sof).scatterers()[0].occupancy,
            xray.structure.from_shelx(filename=own_sof).scatterers()[1].occupancy]
    if len(got) != 2 or not all(close(a, b, 1e-6) for a, b in zip(got, want)) or not close(want[0], 0.8906, 1e-6):
        fail("PART 1 41: sofs %r, cctbx %r" % (got, want))
    n += 2
    return n



def op_text(rot, tr):
    """x,y,z text of a rotation (9 integers, by rows) and a translation."""
    rows = []
    for i in range(3):
        terms = ""
        for j, name in enumerate("xyz"):
            c = rot[3 * i + j]
            if c:
                terms += ("+" if c > 0 and terms else "") + ("-" if c < 0 else "") + \
                         ("" if abs(c) == 1 else str(abs(c)) + "*") + name
        t = Fraction(tr[i]).limit_denominator(24)
        if t:
            terms += ("+" if t > 0 else "") + str(t)
        rows.append(terms)
    return ",".join(rows)


def mode_symbols(dump, tmp):
    """Hermann-Mauguin texts as a CIF's H-M item and a keyword file's Spgr
    line: the short symbols of the 230 reference settings with an axis or
    plane out of place (symbol_texts.variants), the texts once found building
    a group without one of their elements ("P 21/b m m", "R 3 2/m :R",
    "P 4 3 2/m"), and the fields written compactly after the lattice letter
    ("R 32", "P 4mm", "P 6322"). Each read must be refused or be the group
    cctbx reads from the text; where cctbx reads none, refused or a group
    holding every element the text writes (symbol_texts.judge). The compact
    texts must build cctbx's group of the compact symbol."""
    bases = set()
    for number in range(1, 231):
        bases.add(sgtbx.space_group_info(number=number).type().lookup_symbol().split(":")[0].strip())
    texts = ["P 21/b m m", "P 2/m m a", "P 21/m c m", "P 21 21/n n", "I 41/a d m", "C 4/m c m", "P 42/n d m",
             "C 41/a c d", "C 43/a m m", "R 3 2/m :R", "R 3 2/m", "P 4 3 2/m"]
    compact = ["R 32", "R 3m", "R -3m", "R -3c", "P 4mm", "P 4322", "P 622", "P 6322"]
    for base in sorted(bases):
        texts.extend(symbol_texts.variants(base))
    texts = list(dict.fromkeys(texts + compact))
    paths = {}
    for k, text in enumerate(texts):
        fields = text.split(":")[0].split()[1:]
        threefold = fields and fields[0].lstrip("-")[:1] in ("3", "6") and not (len(fields) > 1 and fields[1] in ("3", "-3"))
        cell = ("7 7 7 80 80 80" if text.endswith(":R") else "10 10 14 90 90 120") if threefold else "10 10 10 90 90 90"
        a, b, c, al, be, ga = cell.split()
        cif = os.path.join(tmp, "sym%04d.cif" % k)
        with open(cif, "w") as f:
            f.write("data_s\n_cell_length_a %s\n_cell_length_b %s\n_cell_length_c %s\n_cell_angle_alpha %s\n"
                    "_cell_angle_beta %s\n_cell_angle_gamma %s\n_symmetry_space_group_name_H-M '%s'\nloop_\n"
                    "_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                    "_atom_site_fract_z\nO1 O 0.1234 0.2345 0.3456\n" % (a, b, c, al, be, ga, text))
        zkf = os.path.join(tmp, "sym%04d.zkf" % k)
        with open(zkf, "w") as f:
            f.write("Title t\nCell %s\nSpgr %s\nAtom O1 O 0.1234 0.2345 0.3456 0.5 1\n" % (cell, text))
        paths[cif] = ("CIF", text)
        paths[zkf] = ("keyword", text)
    answers = by_file(run(dump, ["cif", [p for p in paths if p.endswith(".cif")], ["1"]]))
    answers.update(by_file(run(dump, ["read", [p for p in paths if p.endswith(".zkf")], ["1"]])))
    counts, hall_only = {}, {}
    for path, (reader, text) in paths.items():
        d = parse_read(answers.get(path, ["error no answer"]))
        ops = None if "error" in d or not d.get("group_ok") else [op_text(r, t) for r, t in d["ops"]]
        hall_read = not ("/" in text or ":" in text or "1" in text.split()[1:])
        if text in compact:
            want = None
            for t in (text.replace(" ", "") + ":2", text.replace(" ", "")):
                want = want or symbol_texts.cctbx_group(t)
            if ops is None or symbol_texts.cell_ops(symbol_texts.group_of_ops(ops)) != symbol_texts.cell_ops(want):
                fail("%s %r: %s, cctbx %s" % (reader, text, d.get("error", "another group"),
                                              want.type().hall_symbol()))
            counts[(reader, "compact")] = counts.get((reader, "compact"), 0) + 1
            continue
        kind, wrong = symbol_texts.judge(text, ops, text.endswith(":R"), hall_read and ops is not None)
        counts[(reader, kind)] = counts.get((reader, kind), 0) + 1
        if kind == "hall only":
            hall_only.setdefault(reader, []).append(text)
        if wrong:
            fail("%s %r: %s" % (reader, text, wrong))
        named = d.get("error", "").replace(" :", ":")
        if texts.index(text) < 12 and (ops is not None or text.replace(" :", ":") not in named):
            fail("%s %r: not refused naming the text: %s" % (reader, text, d.get("error", "built")))
    for reader in ("CIF", "keyword"):
        print("symbols, %s reader: %s" % (reader, ", ".join("%d %s" % (n, kind) for (r, kind), n in
                                                              sorted(counts.items(), key=str) if r == reader)))
        if hall_only.get(reader):
            print("  read as Hall symbols that cctbx does not read alike: %s" % ", ".join(hall_only[reader]))
    if len(texts) < 2000:
        fail("only %d texts" % len(texts))
    return len(paths)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    dump, mode = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        n = {"zkf": mode_zkf, "roundtrip": mode_roundtrip, "job": mode_job, "cifgen": mode_cifgen,
             "cifreal": mode_cifreal, "cifpkg": mode_cifpkg, "cifworld": mode_cifworld, "cifsymbols": mode_cifsymbols,
             "shx": mode_shx, "shxtpl": mode_shxtpl, "ciftpl": mode_ciftpl, "sites": mode_sites, "sweep": mode_sweep,
             "rulings": mode_rulings, "symbols": mode_symbols}[mode](dump, tmp)
    print("%s: %d cases, %d failures" % (mode, n, len(FAILS)))
    return 1 if FAILS or n == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
