#!/usr/bin/env python3
"""Writes library/symmetry/crystallographic_symmetry_rotations_data.cpp.

It extracts three small tables of the module's description: the rotation
order by trace and determinant (the table whose header is "| trace |
determinant +1 | determinant −1 |"), the reference centring vectors in
twelfths (the sentence "Reference centring vectors in twelfths, ...") and the
16 translation values of Seitz symbols with their texts (the sentence "... is
compared with the 16 values ...").

The symbols of the reference rotations (operation, element and Kovalev texts
of both families) live in symmetry_tables, written by gen_symmetry_tables.py.
This script checks that the cubic family's table of the description (header
"| symbol index | reference rotation | matrix | element | location | Kovalev |",
after the line "Cubic family (48 symbol indices):") agrees with
cubic_operation_texts, cubic_kovalev_symbols and cubic_element_texts of
symmetry_tables_data.cpp, so the two sources cannot drift apart.

    python3 tools/gen_symmetry_element_texts.py --doc DESCRIPTION.md \
        --tables library/symmetry/symmetry_tables_data.cpp \
        --out library/symmetry/crystallographic_symmetry_rotations_data.cpp
"""
import argparse
import re
import sys


def fail(msg):
    sys.exit("gen_symmetry_element_texts: " + msg)


def table_after(lines, marker):
    """Rows (lists of cells) of the first Markdown table after the marker line."""
    try:
        start = next(i for i, l in enumerate(lines) if l.strip() == marker)
    except StopIteration:
        fail("marker not found: " + marker)
    rows = []
    i = start + 1
    while i < len(lines) and not lines[i].startswith("|"):
        i += 1
    while i < len(lines) and lines[i].startswith("|"):
        cells = [c.strip() for c in lines[i].strip().strip("|").split("|")]
        rows.append(cells)
        i += 1
    if len(rows) < 3:
        fail("no table after " + marker)
    return rows[0], rows[2:]  # header, body (row 1 is the rule)


def element_text(element, location):
    """Symbol right-justified in 3, a blank, then '(' + components in 2 joined
    by ',' + ')'; for 1 and -1 the location is blank."""
    sym = element.rjust(3)
    if location == "(none)":
        return sym + " " * 11
    comps = location.split(",")
    if len(comps) != 3:
        fail("bad location " + location)
    return sym + " (" + ",".join(c.rjust(2) for c in comps) + ")"


def cpp_list(path, name):
    text = open(path, encoding="utf-8").read()
    m = re.search(r"\b" + re.escape(name) + r"\s*=\s*\{(.*?)\};", text, re.S)
    if not m:
        fail(name + " not found in " + path)
    return re.findall(r'"([^"]*)"', m.group(1))


def axes_orders(lines):
    header = "| trace | determinant +1 | determinant \u22121 |"
    try:
        start = next(i for i, l in enumerate(lines) if l.strip() == header)
    except StopIteration:
        fail("rotation-order table not found")
    rows = []
    for l in lines[start + 2:]:
        if not l.startswith("|"):
            break
        cells = [c.strip().replace("\u2212", "-") for c in l.strip().strip("|").split("|")]
        rows.append(tuple(int(c) for c in cells))
    if len(rows) != 7:
        fail("rotation-order table: %d rows, expected 7" % len(rows))
    return rows


def centring_refs(lines):
    line = next((l for l in lines if l.startswith("Reference centring vectors in twelfths")), None)
    if line is None:
        fail("reference centring vectors not found")
    refs = [((int(a), int(b), int(c)), letter)
            for a, b, c, letter in re.findall(r"\((\d+), (\d+), (\d+)\) ([ABCIR])", line)]
    if len(refs) != 6:
        fail("reference centring vectors: %d, expected 6" % len(refs))
    return refs


def seitz_values(lines):
    line = next((l for l in lines if "is compared with the 16 values" in l), None)
    if line is None:
        fail("Seitz translation values not found")
    m = re.search(r"the 16 values (.*?), in that order", line)
    values = []
    for v in m.group(1).split(", "):
        n, _, d = v.partition("/")
        values.append((int(n), int(d) if d else 1))
    m = re.search(r"the 3-character text (.*?) respectively", line)
    texts = re.findall(r'"([^"]{3})"', m.group(1))
    if len(values) != 16 or len(texts) != 16:
        fail("Seitz translation values: %d values, %d texts" % (len(values), len(texts)))
    return list(zip(values, texts))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--doc", required=True)
    ap.add_argument("--tables", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()

    lines = open(args.doc, encoding="utf-8").read().splitlines()
    header, body = table_after(lines, "Cubic family (48 symbol indices):")
    want = ["symbol index", "reference rotation", "matrix", "element", "location", "Kovalev"]
    if header != want:
        fail("unexpected header " + repr(header))
    if len(body) != 48:
        fail("cubic family: %d rows, expected 48" % len(body))

    ops = cpp_list(args.tables, "cubic_operation_texts")
    kov = cpp_list(args.tables, "cubic_kovalev_symbols")
    els = cpp_list(args.tables, "cubic_element_texts")
    if len(ops) != 48 or len(kov) != 48 or len(els) != 48:
        fail("symmetry_tables lists of the cubic family are not 48 long")

    for k, row in enumerate(body, start=1):
        index, ref, matrix, element, location, kovalev = row
        if int(index) != k:
            fail("row %d numbered %s" % (k, index))
        expect_ref = str(k) if k <= 24 else "minus %d" % (k - 24)
        if ref != expect_ref:
            fail("row %d: reference rotation %s" % (k, ref))
        packed = ops[k - 1].strip("()").replace(" ", "")
        if packed != matrix:
            fail("row %d: matrix %s, symmetry_tables has %s" % (k, matrix, ops[k - 1]))
        if kovalev.rjust(3) != kov[k - 1]:
            fail("row %d: Kovalev %s, symmetry_tables has %s" % (k, kovalev, kov[k - 1]))
        t = element_text(element, location)
        if len(t) != 14:
            fail("row %d: element text of %d characters" % (k, len(t)))
        if t.rstrip() != els[k - 1].rstrip():
            fail("row %d: element %r, symmetry_tables has %r" % (k, t, els[k - 1]))

    orders = axes_orders(lines)
    refs = centring_refs(lines)
    seitz = seitz_values(lines)

    out = []
    out.append("// Written by tools/gen_symmetry_element_texts.py; do not edit. Rerun and diff to check.")
    out.append("// Rotation orders, reference centring vectors and Seitz translation values.")
    out.append("#include <iterator>")
    out.append("")
    out.append('#include "symmetry/crystallographic_symmetry.h"')
    out.append("")
    out.append("namespace symmetry_detail {")
    out.append("")
    out.append("// Rotation order by trace, for determinant +1 and -1 (0: none).")
    out.append("const axes_order_row axes_order_rows[] = {")
    for tr, p, m in orders:
        out.append("    {%2d, %2d, %2d}," % (tr, p, m))
    out.append("};")
    out.append('static_assert(std::size(axes_order_rows) == 7, "rotation orders: 7 traces");')
    out.append("")
    out.append("// Reference centring vectors in twelfths, in the order they are tried.")
    out.append("const centring_ref_row centring_ref_rows[] = {")
    for (a, b, c), letter in refs:
        out.append("    {{%d, %d, %d}, '%s'}," % (a, b, c, letter))
    out.append("};")
    out.append('static_assert(std::size(centring_ref_rows) == 6, "reference centring vectors: 6");')
    out.append("")
    out.append("// Translation values of Seitz symbols, in the order they are tried, and their texts.")
    out.append("const seitz_value_row seitz_value_rows[] = {")
    for (num, den), txt in seitz:
        out.append('    {%d.0f / %d.0f, "%s"},' % (num, den, txt))
    out.append("};")
    out.append('static_assert(std::size(seitz_value_rows) == 16, "Seitz translation values: 16");')
    out.append("")
    out.append("}  // namespace symmetry_detail")
    out.append("")
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
