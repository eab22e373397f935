#!/usr/bin/env python3
"""Checks the `beta_cases[]` table of pendrask_imports_test.cpp (the betas
CIF -> PCR gives an atom from its anisotropic U in a cell) against cctbx:
adptbx.u_star_as_beta(adptbx.u_cif_as_u_star(cell, U)), in the job's order
beta11 beta22 beta33 beta12 beta13 beta23.

    python3 oracle_beta_table.py editor/tests/pendrask_imports_test.cpp
"""
import re
import sys

from cctbx import adptbx, uctbx  # a missing oracle fails

text = open(sys.argv[1], encoding="utf-8").read()
body = text[text.index("const beta_case beta_cases[] = {"):]
body = body[:body.index("};")]
num = r"\s*(-?[0-9.]+)f?\s*"
group = r"\{" + ",".join([num] * 6) + r"\}"
rows = re.findall(r"\{\s*" + group + r",\s*" + group + r",\s*" + group + r"\s*\}", body)
if len(rows) != 3:
    sys.exit("oracle_beta_table: %d rows, expected 3" % len(rows))
bad = 0
for row in rows:
    v = [float(x) for x in row]
    cell, u, beta = v[0:6], v[6:12], v[12:18]
    want = adptbx.u_star_as_beta(adptbx.u_cif_as_u_star(uctbx.unit_cell(cell), u))
    if any(abs(a - b) > 1e-8 + 1e-6 * abs(b) for a, b in zip(beta, want)):
        bad += 1
        print("cell %s U %s: table %s, cctbx %s" % (cell, u, beta, list(want)))
print("%d cells checked against adptbx, %d differ" % (len(rows), bad))
sys.exit(1 if bad else 0)
