#!/usr/bin/env python3
"""Writes viewer/glimor_atomic_table_data.cpp: the viewer's 86 element rows
(accepted symbol forms, red, green, blue, radius), from the Markdown table of
the section "Element colour and radius table" of the viewer's description.

    python3 tools/gen_vistalon_elements.py DESCRIPTION.md viewer/glimor_atomic_table_data.cpp
"""
import re
import sys

doc = open(sys.argv[1], encoding="utf-8").read()
start = doc.index("Element colour and radius table")
start = doc.index("| row | accepted forms |", start)
rows = []
for line in doc[start:].split("\n")[1:]:
    if not line.startswith("|"):
        break
    cells = [c.strip() for c in line.strip().strip("|").split("|")]
    if not cells[0].isdigit():
        continue
    n = int(cells[0])
    forms = re.findall(r"`([^`]+)`", cells[1])
    if "+ blank" in cells[1]:
        if len(forms) != 1 or len(forms[0]) != 1:
            sys.exit("row %d: one-letter form expected: %s" % (n, cells[1]))
        forms = [forms[0] + " "]
    elif len(forms) != 2 or any(len(f) != 2 for f in forms) or forms[1] != forms[0].upper():
        sys.exit("row %d: two two-letter forms expected: %s" % (n, cells[1]))
    r, g, b, radius = (float(c) for c in cells[2:6])
    rows.append((n, forms, cells[2], cells[3], cells[4], cells[5]))
if [r[0] for r in rows] != list(range(1, 87)):
    sys.exit("elements: expected rows 1..86, got %d" % len(rows))


def lit(v):
    return (v if "." in v else v + ".0") + "f"


out = ["// Written by tools/gen_vistalon_elements.py; do not edit. Rerun and diff to check.",
       '#include "viewer/glimor_atomic_table.h"', "", "#include <iterator>", "",
       "namespace glimor_atomic_table {", "",
       "namespace {", "",
       "// In atomic-number order; a one-letter symbol has one form, the others two.",
       "constexpr element_row rows[] = {"]
for n, forms, r, g, b, radius in rows:
    f2 = forms[1] if len(forms) > 1 else ""
    out.append('    {"%s", "%s", %s, %s, %s, %s},  // %d' % (forms[0], f2, lit(r), lit(g), lit(b), lit(radius), n))
out += ["};", 'static_assert(std::size(rows) == 86, "elements: 86 rows");', "",
        "}  // namespace", "",
        "std::span<const element_row> element_rows() { return rows; }", "",
        "}  // namespace glimor_atomic_table", ""]
open(sys.argv[2], "w").write("\n".join(out))
print("%d rows" % len(rows))
