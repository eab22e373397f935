#!/usr/bin/env python3
"""Writes direct_methods/lumbrix_tables_data.cpp: Lumbrix's table of two-Gaussian
X-ray scattering factors (52 rows, each for one or more atomic numbers 1..92),
its grid-length rounding table (32 rows over i = 1..86) and the items of its
namelist CONTROL with their types and initial values (62), from the Markdown
tables of the program's description.

    python3 tools/gen_lumbrix_tables.py DESCRIPTION.md direct_methods/lumbrix_tables_data.cpp
"""
import re
import sys

doc = open(sys.argv[1], encoding="utf-8").read()


def table_after(marker, first_header):
    start = doc.index(marker)
    rows, seen = [], False
    for line in doc[start:].split("\n")[1:]:
        if not line.startswith("|"):
            if seen:
                break
            continue
        seen = True
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if cells[0] == first_header or set(cells[0]) <= set("-: "):
            continue
        rows.append(cells)
    return rows


def numbers(text):
    """'2, 3' -> [2, 3]; '56 to 64' -> 56..64; '7' -> [7]."""
    out = []
    for part in text.split(","):
        part = part.strip()
        m = re.fullmatch(r"(\d+) to (\d+)", part)
        if m:
            out.extend(range(int(m.group(1)), int(m.group(2)) + 1))
        else:
            out.append(int(part))
    return out


f0 = table_after("Scattering-factor table (`fform`)", "row")
if len(f0) != 52:
    sys.exit("scattering factors: expected 52 rows, got %d" % len(f0))
z_row = {}
for n, cells in enumerate(f0, start=1):
    if int(cells[0]) != n:
        sys.exit("scattering factors: row %s out of order" % cells[0])
    for z in numbers(cells[1]):
        if z in z_row:
            sys.exit("scattering factors: Z %d in two rows" % z)
        z_row[z] = n
if sorted(z_row) != list(range(1, 93)):
    sys.exit("scattering factors: the rows do not cover Z = 1..92")

grid = table_after("Grid lengths (`fprmt`)", "i")
if len(grid) != 32:
    sys.exit("grid lengths: expected 32 rows, got %d" % len(grid))
i_row = {}
for cells in grid:
    v = int(cells[1])
    p, q = (int(x) for x in cells[2].split("x"))
    if p * q != v or not (1 <= p <= 9 and 1 <= q <= 9):
        sys.exit("grid lengths: %s is not %d" % (cells[2], v))
    for i in numbers(cells[0]):
        if i in i_row:
            sys.exit("grid lengths: i %d in two rows" % i)
        i_row[i] = (v, p, q)
if sorted(i_row) != list(range(1, 87)):
    sys.exit("grid lengths: the rows do not cover i = 1..86")

items = table_after("The namelist items (", "item")
if len(items) != 62:
    sys.exit("namelist: expected 62 items, got %d" % len(items))
names = [c[0].strip("`") for c in items]
if len(set(names)) != 62:
    sys.exit("namelist: item names are not distinct")
for c in items:
    if c[1] not in ("integer", "real"):
        sys.exit("namelist: item %s has type %s" % (c[0], c[1]))
    float(c[3])

out = ["// Written by tools/gen_lumbrix_tables.py; do not edit. Rerun and diff to check.",
       '#include "direct_methods/lumbrix_control.h"', '#include "direct_methods/lumbrix_geometry.h"', "", "namespace lumbrix {", "",
       "// a1, b1, a2, b2, c of a1 exp(-b1 s2) + a2 exp(-b2 s2) + c, one row per group of elements.",
       "const std::array<form_factor_row, 52> form_factor_rows = {{"]
for cells in f0:
    out.append("    {%sf, %sf, %sf, %sf, %sf},  // %s: Z %s" % (tuple(cells[2:7]) + (cells[0], cells[1])))
out += ["}};", "", "// Row (1..52) of each atomic number 1..92.", "const std::array<int, 92> form_factor_row_of_z = {{"]
zs = [z_row[z] for z in range(1, 93)]
for k in range(0, 92, 16):
    out.append("    " + ", ".join("%d" % r for r in zs[k:k + 16]) + ",")
out += ["}};", "", "// v, P, Q of the grid length 4 v for each i = NINT(N / 4) = 1..86.",
        "const std::array<grid_length_row, 86> grid_length_rows = {{"]
for i in range(1, 87):
    out.append("    {%d, %d, %d},  // i = %d" % (i_row[i] + (i,)))
out += ["}};", "", "// The items of the namelist CONTROL: name, real (else integer), initial value.",
        "const std::array<namelist_item_row, 62> namelist_item_rows = {{"]
for c in items:
    out.append('    {"%s", %s, %s},' % (c[0].strip("`"), "true" if c[1] == "real" else "false", c[3]))
out += ["}};", "", "}  // namespace lumbrix", ""]
open(sys.argv[2], "w").write("\n".join(out))
