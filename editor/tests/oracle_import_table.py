#!/usr/bin/env python3
"""Checks the sites of 1517474.cif as CIF -> PCR puts them into a job (the
`real_sites[]` table of pendrask_imports_test.cpp: label, type, x, y, z, Occ,
Biso) against gemmi: coordinates, occupancy x site multiplicity / general
multiplicity, B = 8 pi^2 Uiso. The CIF is read in place from shared/data.

    python3 oracle_import_table.py editor/tests/pendrask_imports_test.cpp ../shared/data/realfiles/1517474.cif
"""
import math
import re
import sys

import gemmi  # a missing oracle fails

text = open(sys.argv[1], encoding="utf-8").read()
body = text[text.index("const real_site real_sites[] = {"):]
body = body[:body.index("};")]
num = r"(-?[0-9.]+)f"
rows = re.findall(r'\{"([^"]+)", "([^"]+)", ' + ", ".join([num] * 5) + r"\}", body)
st = gemmi.read_small_structure(sys.argv[2])
if len(rows) != len(st.sites):
    sys.exit("oracle_import_table: %d rows for %d sites" % (len(rows), len(st.sites)))
bad = 0
for row, site in zip(rows, st.sites):
    label, typ = row[0], row[1]
    x, y, z, occ, biso = (float(v) for v in row[2:])
    images = st.cell.is_special_position(site.fract, 0.1) + 1  # the site's stabiliser order
    want_occ = site.occ / images
    want_b = 8.0 * math.pi ** 2 * site.u_iso
    ok = (label == site.label[:4] and typ == site.type_symbol and abs(x - site.fract.x) < 1e-4 and
          abs(y - site.fract.y) < 1e-4 and abs(z - site.fract.z) < 1e-4 and abs(occ - want_occ) < 1e-5 and
          abs(biso - want_b) < 1e-3)
    if not ok:
        bad += 1
        print("%s: table %s, gemmi %s %s %s occ %.5f B %.4f" % (label, row, site.label, site.type_symbol, site.fract,
                                                            want_occ, want_b))
print("%d sites checked against gemmi, %d differ" % (len(rows), bad))
sys.exit(1 if bad else 0)
