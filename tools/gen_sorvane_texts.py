#!/usr/bin/env python3
"""Writes reduction/sorvane_texts_data.cpp: the texts of the data reduction
that come in tables of the program's description: the labels of the nine kinds
of reflection file, the lines that describe each kind in the listing, and the
lines that explain the three types of twin law.

    python3 tools/gen_sorvane_texts.py DESCRIPTION.md reduction/sorvane_texts_data.cpp
"""
import re
import sys

doc = open(sys.argv[1], encoding="utf-8").read().split("\n")
quoted = re.compile(r'"([^"]*)"')


def rows_after(marker, ncols_min):
    start = next(i for i, l in enumerate(doc) if marker in l)
    rows = {}
    for line in doc[start:]:
        if line.startswith("| ") and re.match(r"\| [0-8] \|", line):
            rows[int(line[2])] = [c.strip() for c in line.strip().strip("|").split("|")]
        elif rows and not line.startswith("|"):
            break
    return rows


labels = rows_after("The nine kinds. The label", 6)
descr = rows_after("The description of the kind of reflection file", 2)
if sorted(labels) != list(range(9)) or sorted(descr) != list(range(9)):
    sys.exit("kinds: expected rows 0..8")
label_texts = [quoted.findall(labels[k][1])[0] for k in range(9)]
blocks = []
for k in range(9):
    cell = descr[k][1]
    texts = quoted.findall(cell)
    if "the kind-4 items line" in cell:
        texts.append(quoted.findall(descr[4][1])[2])
    blocks.append(texts)
# Kind 7: the title, the format prefix (followed by the file's format), the
# items line with and without a propagation vector.
if len(blocks[7]) != 4:
    sys.exit("kind 7: expected four texts")
twin = []
for t in (1, 2, 3):
    line = next(l for l in doc if l.startswith("   - Type %d: \" => Type of the twin-law:" % t))
    twin.append(quoted.findall(line))
if [len(x) for x in twin] != [7, 6, 6]:
    sys.exit("twin types: expected 7, 6 and 6 lines")


def c(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


out = ["// Written by tools/gen_sorvane_texts.py; do not edit. Rerun and diff to check.",
       '#include "reduction/sorvane_texts.h"', "", "namespace sorvane_texts {", ""]
out.append("const std::array<std::string_view, 9> kind_labels = {{")
out += ["    %s," % c(s) for s in label_texts]
out.append("}};")
out.append("")
out.append("const std::array<std::vector<std::string_view>, 9> kind_descriptions = {{")
for b in blocks:
    out.append("    {%s}," % ", ".join(c(s) for s in b))
out.append("}};")
out.append("")
out.append("const std::array<std::vector<std::string_view>, 3> twin_type_lines = {{")
for b in twin:
    out.append("    {%s}," % ", ".join(c(s) for s in b))
out.append("}};")
out += ["", "}  // namespace sorvane_texts", ""]
open(sys.argv[2], "w", encoding="utf-8").write("\n".join(out))
