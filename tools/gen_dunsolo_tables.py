#!/usr/bin/env python3
"""Writes map_workbench/dunsolo_tables_data.cpp: the two colour sets of the
contour levels (palette entries 197 to 216) from the tables of the program's
description.

    python3 tools/gen_dunsolo_tables.py DESCRIPTION.md map_workbench/dunsolo_tables_data.cpp
"""
import re
import sys

doc = open(sys.argv[1], encoding="utf-8").read().split("\n")


def colour_rows(marker):
    start = next(i for i, l in enumerate(doc) if l.startswith(marker))
    start = next(i for i in range(start, len(doc)) if doc[i].lower().startswith("| level | palette |"))
    rows = []
    for line in doc[start + 1:]:
        m = re.match(r"\| (\d+) \| (\d+) \| (\d+) \| (\d+) \| (\d+) \|$", line.strip())
        if m:
            rows.append([int(g) for g in m.groups()])
        elif rows and not line.startswith("|"):
            break
    if len(rows) != 20:
        sys.exit("%s: expected 20 rows, found %d" % (marker, len(rows)))
    for i, r in enumerate(rows):
        if r[0] != i + 1 or r[1] != 197 + i:
            sys.exit("%s: row %d is not level %d at palette %d" % (marker, i + 1, i + 1, 197 + i))
    return [r[2] + 256 * r[3] + 65536 * r[4] for r in rows]


set1 = colour_rows("Level styles: for level i")
set2 = colour_rows("Colour set #2")

out = ["// Written by tools/gen_dunsolo_tables.py; do not edit. Rerun and diff to check.",
       '#include "map_workbench/dunsolo_parametros.h"', "", "namespace dunsolo {", "",
       "// Packed red + 256 green + 65536 blue, levels 1 to 20."]
for name, s in (("colour_set_1", set1), ("colour_set_2", set2)):
    out.append("const std::array<int, n_levels_max> %s = {{" % name)
    for i in range(0, 20, 5):
        out.append("    " + " ".join("%d," % v for v in s[i:i + 5]))
    out.append("}};")
out += ["", "}  // namespace dunsolo", ""]
open(sys.argv[2], "w").write("\n".join(out))
