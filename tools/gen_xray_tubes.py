#!/usr/bin/env python3
"""Writes the X-ray tube table of the chemical tables,
library/chemistry/scattering_chemical_tables_tubes.inc, from the module's
description (the line listing the tubes) and checks it against the table of
the control-file editor's wavelength list in the same description.

    python3 tools/gen_xray_tubes.py DESCRIPTION.md library/chemistry/scattering_chemical_tables_tubes.inc
"""
import re
import sys

doc = open(sys.argv[1], encoding="utf-8").read()
line = next(l for l in doc.split("\n") if l.startswith("- X-ray tube table of module"))
rows = re.findall(r"([A-Z]{2}) (\d+\.\d+) (\d+\.\d+)", line.split(":", 1)[1])
if len(rows) != 7:
    sys.exit("gen_xray_tubes: expected 7 tubes, found %d" % len(rows))
listed = re.findall(r"^\| \d+ \| ([A-Z][a-z]) \| (\d+\.\d+) \| (\d+\.\d+) \|$", doc, re.M)
if [(s.upper(), a, b) for s, a, b in listed] != rows:
    sys.exit("gen_xray_tubes: the wavelength list differs from the tube table")
out = ["// The X-ray tube table: symbol, K-alpha1, K-alpha2 (angstrom). Written by",
       "// tools/gen_xray_tubes.py; do not edit. Rerun and diff to check.",
       "const xray_tube_row Xray_Tubes[xray_tube_rows_count] = {"]
out += ['    {text<2>("%s"), %sf, %sf},' % r for r in rows]
out.append("};")
open(sys.argv[2], "w", encoding="utf-8").write("\n".join(out) + "\n")
