#!/usr/bin/env python3
"""Writes indexing/trial/plinnar_reduction_tables.h: the lattice class of each
of the 44 reduced forms (with the form's length group and the metric types its
row is tried for), the 44 conventional matrices and the 14 lattice lines of the
reduction block, from the program's description (the tables of the reduced
forms, the conventional cell and the reduction block).

    python3 tools/gen_plinnar_reduction_tables.py DESCRIPTION.md indexing/trial/plinnar_reduction_tables.h
"""
import re
import sys

doc = open(sys.argv[1], encoding="utf-8").read().replace("\u2212", "-").replace("\\|", "!")
# From the heading of the reduced forms to the heading of the evaluation.
start = re.search(r"^#[^\n]*: Reduced forms and conventional cell$", doc, re.M).start()
end = re.search(r"^#[^\n]*: Evaluation and final refinement of a solution$", doc, re.M).start()
part = doc[start:end]

# Classification rows: | group | form | rows for | conditions | class |
rows = []
for line in part.splitlines():
    m = re.match(r"\| (A=B=C|A=B<C|A<B=C|A<B<C) \| (\d+) \| ([^|]+) \| (.+) \| (\d+) \|$", line)
    if m:
        rows.append((m.group(1), int(m.group(2)), m.group(3).strip(), int(m.group(5))))
if len(rows) != 45:
    sys.exit("form rows: expected 45, got %d" % len(rows))
forms = sorted({r[1] for r in rows})
if forms != list(range(1, 45)):
    sys.exit("form rows: forms 1..44 expected")
groups = {"A=B=C": 1, "A=B<C": 2, "A<B=C": 3, "A<B<C": 4}
kinds = {"type 1": 1, "both": 0, "type 2": 2, "type 2, !F! > t": 3}
for r in rows:
    if r[2] not in kinds:
        sys.exit("rows for: unknown %r" % r[2])

# Conventional matrices: | form | P1 | P2 | P3 | form | P1 | P2 | P3 |
mats = {}
for line in part.splitlines():
    cells = [c.strip() for c in line.strip().strip("|").split("|")]
    if len(cells) == 8 and cells[0].isdigit() and cells[4].isdigit():
        for off in (0, 4):
            f = int(cells[off])
            m = [[int(x) for x in cells[off + i].split()] for i in (1, 2, 3)]
            if any(len(r) != 3 for r in m):
                sys.exit("matrix of form %d: bad row" % f)
            mats[f] = m
if sorted(mats) != list(range(1, 45)):
    sys.exit("conventional matrices: expected forms 1..44, got %d" % len(mats))

# Lattice lines: | class | "text" letter |
lat = {}
for line in part.splitlines():
    m = re.match(r'\| (\d+) \| "([^"]+)" ([A-Z]) \|$', line)
    if m:
        lat[int(m.group(1))] = (m.group(2), m.group(3))
if sorted(lat) != list(range(1, 15)):
    sys.exit("lattice lines: expected classes 1..14, got %d" % len(lat))

out = ["// Written by tools/gen_plinnar_reduction_tables.py; do not edit. Rerun and diff to check.",
       "// The rows of the reduced-form classification in the order they are tried,",
       "// the conventional matrix of each form (rows give the new basis vectors) and",
       "// the lattice line of each class.",
       "#pragma once", "", "namespace plinnar {", "",
       "// group: 1 A=B=C, 2 A=B<C, 3 A<B=C, 4 A<B<C; rows_for: 0 both types, 1 type 1,",
       "// 2 type 2, 3 type 2 with |F| > t.",
       "struct form_row {", "  int group, form, rows_for, lattice_class;", "};",
       "inline constexpr int n_form_rows = %d;" % len(rows),
       "inline constexpr form_row form_rows[n_form_rows] = {"]
for g, f, k, c in rows:
    out.append("    {%d, %d, %d, %d}," % (groups[g], f, kinds[k], c))
out += ["};", "", "inline constexpr int conventional_matrix[45][3][3] = {", "    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},"]
for f in range(1, 45):
    m = mats[f]
    out.append("    {" + ", ".join("{%s}" % ", ".join(str(x) for x in r) for r in m) + "},  // %d" % f)
out += ["};", "", "struct lattice_line_text {", "  const char* text;", "  char centring;", "};",
        "inline constexpr lattice_line_text lattice_line[15] = {", '    {"", \' \'},']
for c in range(1, 15):
    t, l = lat[c]
    out.append('    {"%s", \'%s\'},  // %d' % (t, l, c))
out += ["};", "", "}  // namespace plinnar", ""]
open(sys.argv[2], "w").write("\n".join(out))
