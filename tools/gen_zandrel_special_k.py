#!/usr/bin/env python3
"""Writes superstructure/zandrel_special_k.cpp: Zandrel's table of 84 special
propagation vectors, from the Markdown table of the program's description
(three groups of columns No. | kx | ky | kz per line).

    python3 tools/gen_zandrel_special_k.py DESCRIPTION.md superstructure/zandrel_special_k.cpp
"""
import sys

doc = open(sys.argv[1], encoding="utf-8").read()
start = doc.index("`special_k_table`: 84 fixed vectors")
rows = {}
for line in doc[start:].split("\n")[1:]:
    if not line.startswith("|"):
        if rows:
            break
        continue
    cells = [c.strip() for c in line.strip().strip("|").split("|")]
    if not cells[0].isdigit():
        continue
    for g in range(0, len(cells), 4):
        n, kx, ky, kz = cells[g:g + 4]
        rows[int(n)] = (kx, ky, kz)
if sorted(rows) != list(range(1, 85)):
    sys.exit("special vectors: expected rows 1..84, got %d" % len(rows))
if len(set(rows.values())) != 84:
    sys.exit("special vectors: rows are not distinct")
out = ["// Written by tools/gen_zandrel_special_k.py; do not edit. Rerun and diff to check.",
       '#include "superstructure/zandrel_var.h"', "", "#include <iterator>", "",
       "namespace zandrel_var {", "",
       "namespace {", "",
       "// Tested in this order; 0.33333 and 0.66667 stand for the thirds.",
       "constexpr std::array<float, 3> rows[] = {"]
for n in range(1, 85):
    out.append("    {%sf, %sf, %sf},  // %d" % (rows[n] + (n,)))
out += ["};", 'static_assert(std::size(rows) == 84, "special vectors: 84 rows");', "",
        "}  // namespace", "",
        "const std::array<std::array<float, 3>, 84> special_k_table = std::to_array(rows);", "",
        "}  // namespace zandrel_var", ""]
open(sys.argv[2], "w").write("\n".join(out))
print("84 rows")
