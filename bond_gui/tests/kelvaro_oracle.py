#!/usr/bin/python3
"""Checks Kelvarox's CIF import against gemmi (and cctbx for the group).

usage: kelvaro_oracle.py <kelvaro_dump> [cif|cifreal]

cif: the CIFs that Debian's cctbx installs among its regression data
(cu3182sup1.cif, thpp.cif and the others that hold atoms) and the example of
examples/kelvarox; cifreal: the measured CIFs of ../shared/data/realfiles,
read in place. Each is imported as
Kelvarox imports them; the keyword file written is read back as a job and
compared, to the precision the keyword file prints, with
gemmi.read_small_structure on the CIF: the cell, the operators of the cell as a
set (rotation, translation mod 1; gemmi's from the symop loop or the symbol,
and cctbx's from the same symbol as a second opinion), then per site in order
the label, the element, x, y, z, the crystallographic occupancy (gemmi's
change_occupancies_to_crystallographic) and, for isotropic sites, Biso = 8 pi^2 Uiso.
"""
import glob
import math
import os
import subprocess
import sys

import gemmi  # a missing oracle fails the test
from cctbx import sgtbx

dump = sys.argv[1]
mode = sys.argv[2] if len(sys.argv) > 2 else "cif"
here = os.path.dirname(os.path.abspath(__file__))
top = os.path.dirname(os.path.dirname(here))
if mode == "cifreal":
    shared = os.path.join(os.path.dirname(top), "shared", "data", "realfiles")
    if not os.path.isdir(shared):
        sys.exit("kelvaro_oracle: the measured files are missing: %s is absent" % shared)
    cifs = sorted(glob.glob(os.path.join(shared, "*.cif")))
elif mode == "cif":
    cifs = [
        "/usr/lib/python3/dist-packages/iotbx/regression/data/cu3182sup1.cif",
        "/usr/lib/python3/dist-packages/smtbx/regression/test_data/thpp.cif",
        os.path.join(top, "examples", "kelvarox", "srtio3.cif"),
    ]
else:
    sys.exit("kelvaro_oracle: unknown mode " + mode)
if not cifs:
    sys.exit("kelvaro_oracle: no CIF to check")
for c in cifs:
    if not os.path.exists(c):
        sys.exit("kelvaro_oracle: missing CIF " + c)

out = subprocess.run([dump] + cifs, capture_output=True, text=True, check=True).stdout
blocks = {}
cur = None
for line in out.splitlines():
    w = line.split()
    if w[0] == "cif":
        cur = {"cell": None, "ops": set(), "atoms": [], "error": None}
        blocks[w[1]] = cur
    elif w[0] == "error":
        cur["error"] = line[6:]
    elif w[0] == "cell":
        cur["cell"] = [float(x) for x in w[1:]]
    elif w[0] == "op":
        r = tuple(int(x) for x in w[1:10])
        t = tuple(round((float(x) % 1.0) * 24) % 24 for x in w[10:13])
        cur["ops"].add((r, t))
    elif w[0] == "atom":
        cur["atoms"].append((w[1], w[2], [float(x) for x in w[3:6]], float(w[6]), float(w[7])))

failures = []


def fail(cif, what):
    failures.append("%s: %s" % (os.path.basename(cif), what))


def gemmi_ops(small, doc_block):
    ops = set()
    xyz = doc_block.find_values("_symmetry_equiv_pos_as_xyz") or doc_block.find_values("_space_group_symop_operation_xyz")
    if len(xyz):
        group = gemmi.GroupOps([gemmi.Op(gemmi.cif.as_string(s)) for s in xyz])
        all_ops = list(group)
    else:
        sg = gemmi.find_spacegroup_by_name(small.spacegroup_hm)
        all_ops = list(sg.operations())
    for op in all_ops:
        r = tuple(v // gemmi.Op.DEN for row in op.rot for v in row)
        t = tuple((v % gemmi.Op.DEN) for v in op.tran)
        ops.add((r, t))
    return ops


def cctbx_ops(small):
    g = sgtbx.space_group_info(small.spacegroup_hm).group()
    ops = set()
    for s in g.all_ops():
        r = tuple(int(v) for v in s.r().num())
        t = tuple(int(round(float(v) * 24)) % 24 for v in s.t().as_double())
        ops.add((r, t))
    return ops


def su(text):
    """The standard uncertainty of a CIF number, 0 without one."""
    if "(" not in text:
        return 0.0
    value, digits = text.split("(")[0], text.split("(")[1].rstrip(")")
    decimals = len(value.split(".")[1]) if "." in value.split("e")[0].split("E")[0] else 0
    return int(digits) * 10.0 ** -decimals


def site_sus(block):
    """Per site label: the su of x, y, z and of Uiso (or Biso as B)."""
    out = {}
    labels = block.find_values("_atom_site_label")
    cols = [block.find_values("_atom_site_fract_" + c) for c in "xyz"]
    u = block.find_values("_atom_site_U_iso_or_equiv")
    bb = block.find_values("_atom_site_B_iso_or_equiv")
    for i in range(len(labels)):
        sx = [su(c[i]) for c in cols]
        sb = 8 * math.pi ** 2 * su(u[i]) if len(u) else (su(bb[i]) if len(bb) else 0.0)
        out[gemmi.cif.as_string(labels[i])] = (sx, sb)
    return out


checked = 0
sites_checked = 0
for cif in cifs:
    b = blocks.get(os.path.abspath(cif))
    if b is None:
        fail(cif, "no answer from the dump")
        continue
    if b["error"]:
        fail(cif, "refused: " + b["error"])
        continue
    # The first data block that holds atom sites (the library's phase 1).
    doc = gemmi.cif.read(cif)
    block = next(bl for bl in doc if bl.find_values("_atom_site_fract_x"))
    small = gemmi.make_small_structure_from_block(block)
    cell = small.cell
    want = [cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma]
    for k, (g, w) in enumerate(zip(b["cell"], want)):
        if abs(g - w) > 1e-4 * max(1.0, abs(w)):
            fail(cif, "cell value %d: %g, gemmi %g" % (k + 1, g, w))
    go = gemmi_ops(small, block)
    if b["ops"] != go:
        fail(cif, "operators differ from gemmi's (%d against %d)" % (len(b["ops"]), len(go)))
    if small.spacegroup_hm and b["ops"] != cctbx_ops(small) and len(block.find_values("_symmetry_equiv_pos_as_xyz")) == 0:
        fail(cif, "operators differ from cctbx's")
    small.change_occupancies_to_crystallographic()
    sites = small.sites
    sus = site_sus(block)
    if len(sites) != len(b["atoms"]):
        fail(cif, "%d atoms, gemmi %d" % (len(b["atoms"]), len(sites)))
        continue
    sites_checked += len(sites)
    for site, (label, element, xyz, occ, biso) in zip(sites, b["atoms"]):
        if label != site.label[:10]:
            fail(cif, "label %s, gemmi %s" % (label, site.label))
        if element.upper() != site.element.name.upper():
            fail(cif, "%s: element %s, gemmi %s" % (label, element, site.element.name))
        f = site.fract
        # The keyword file prints a value to the digits of its su.
        sx, sb = sus.get(site.label, ([0.0] * 3, 0.0))
        for g, w, s in zip(xyz, (f.x, f.y, f.z), sx):
            if abs(g - w) > max(1.5e-5, 0.5 * s + 1e-6):
                fail(cif, "%s: coordinate %g, gemmi %g" % (label, g, w))
        if abs(occ - site.occ) > 1e-4 * max(1.0, abs(site.occ)):
            fail(cif, "%s: occupancy %g, gemmi %g" % (label, occ, site.occ))
        aniso = site.aniso.nonzero() if hasattr(site.aniso, "nonzero") else False
        if not aniso:
            want_b = 8 * math.pi ** 2 * site.u_iso
            if abs(biso - want_b) > max(1.5e-3 * max(1.0, abs(want_b)), 0.5 * sb + 1e-4):
                fail(cif, "%s: Biso %g, gemmi %g" % (label, biso, want_b))
    checked += 1

for f in failures:
    print(f)
print("kelvaro_oracle: %d CIFs imported and checked (%d sites), %d differences" % (checked, sites_checked, len(failures)))
if checked < len(cifs) or sites_checked == 0:
    failures.append("not every CIF was checked")
sys.exit(1 if failures else 0)
