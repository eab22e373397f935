#!/usr/bin/env python3
"""Checks the `shelx_lattices[]` table of pendrask_imports_test.cpp (every
SHELX lattice code with its SYMM cards, as INS -> PCR puts the group into the
job) against iotbx.shelx: the file of each row is written as shelx_of() writes
it and read by crystal_symmetry_from_ins; the job's reduced operators times 2
for a centric group give order_p, the centre code is 2 for an origin-centric
group and 1 for an acentric one, the operators in the cell are order_z, the
lattice letter is the group's centring type; B of Na1 is adptbx.u_as_b(0.02).

    python3 oracle_shelx_table.py editor/tests/pendrask_imports_test.cpp
"""
import os
import re
import sys
import tempfile

from cctbx import adptbx  # a missing oracle fails
from iotbx.shelx import crystal_symmetry_from_ins

text = open(sys.argv[1], encoding="utf-8").read()
body = text[text.index("const shelx_lattice shelx_lattices[] = {"):]
body = body[:body.index("};")]
rows = re.findall(r'\{(-?\d+), "([^"]*)", "([^"]*)", (\d+), (\d+), "(\w)", (\d+), ([0-9.]+)f\}', body)
if len(rows) != 14:
    sys.exit("oracle_shelx_table: %d rows, expected the 14 lattice codes" % len(rows))
bad = 0
for latt, cell, symm, nsym, cen, letter, mult, b in rows:
    ins = "TITL lattice\nCELL 0.71073 %s\nZERR 4 0.001 0.001 0.001 0 0 0\nLATT %s\n" % (cell, latt)
    ins += "".join("SYMM %s\n" % card for card in symm.split("|"))
    ins += "SFAC Na Cl\nUNIT 4 4\nFVAR 1.0\nNa1 1 0.1 0.2 0.3 11.0 0.02\nCl1 2 0.3 0.2 0.1 11.0 0.03\nHKLF 4\nEND\n"
    with tempfile.NamedTemporaryFile("w", suffix=".ins", delete=False) as f:
        f.write(ins)
    try:
        g = crystal_symmetry_from_ins.extract_from(f.name).space_group()
    finally:
        os.unlink(f.name)
    want_cen = 2 if g.is_origin_centric() else (0 if g.is_centric() else 1)
    got = (int(nsym) * (2 if g.is_centric() else 1), int(cen), letter, int(mult), float(b))
    want = (g.order_p(), want_cen, g.conventional_centring_type_symbol(), g.order_z(), adptbx.u_as_b(0.02))
    if got[:4] != want[:4] or abs(got[4] - want[4]) > 1e-4:
        bad += 1
        print("LATT %s: table %s, iotbx %s" % (latt, got, want))
print("%d lattice codes checked against iotbx.shelx, %d differ" % (len(rows), bad))
sys.exit(1 if bad else 0)
