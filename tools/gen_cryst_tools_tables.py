#!/usr/bin/env python3
"""Writes the two fixed tables of the older plotter's crystallographic tools
from the tools' description:

  plotter_classic/cryst_tools/cryst_tables.inc
      space_group_rows   the 230 space-group symbols, row n for number n
      element_rows       the 104 entries of the atomic-weight table
                         (index, symbol as written, weight as written)

    python3 tools/gen_cryst_tools_tables.py DESCRIPTION.md plotter_classic [--check]

DESCRIPTION.md holds the table of symbols by number ("| 1 to 10 | P 1 | ...")
and the table of entries ("| 1 H 1.0079 | 2 He 4.0026 | ..."). Counts are
checked: 230 rows numbered 1 to 230, 104 entries (1 to 103 and 201).
--check compares with the file on disk instead of writing it.
"""
import pathlib
import re
import sys

args = [a for a in sys.argv[1:] if not a.startswith("--")]
check = "--check" in sys.argv
text = pathlib.Path(args[0]).read_text(encoding="utf-8")
out = pathlib.Path(args[1]) / "cryst_tools" / "cryst_tables.inc"

rows = {}
for line in text.splitlines():
    m = re.match(r"^\| (\d+) to (\d+) \|(.*)\|\s*$", line)
    if not m:
        continue
    first, last = int(m.group(1)), int(m.group(2))
    cells = [c.strip() for c in m.group(3).split("|")]
    if last - first + 1 != len(cells) or first % 10 != 1:
        continue
    for k, c in enumerate(cells):
        rows[first + k] = c
assert sorted(rows) == list(range(1, 231)), f"{len(rows)} symbol rows"
for n, s in rows.items():
    assert re.fullmatch(r"[PABCFIR](?: [-0-9A-Z/]+)+", s), (n, s)

elements = {}
for line in text.splitlines():
    if not re.match(r"^\| 1 H ", line) and not re.match(r"^\| \d+ [A-Z][a-z]? [0-9.]+ \|", line):
        continue
    for c in line.strip("|").split("|"):
        c = c.strip()
        if not c:
            continue
        m = re.fullmatch(r"(\d+) ([A-Z][a-z]?) ([0-9.]+)", c)
        assert m, c
        elements[int(m.group(1))] = (m.group(2), m.group(3))
assert sorted(elements) == list(range(1, 104)) + [201], f"{len(elements)} entries"

lines = ["// The crystallographic tools' two fixed tables. Written by",
         "// tools/gen_cryst_tools_tables.py; do not edit.",
         "",
         "// Row n: the symbol of space group number n.",
         "inline constexpr const char* space_group_rows[230] = {"]
for n in range(1, 231):
    lines.append(f'    "{rows[n]}",')
lines.append("};")
lines.append("")
lines.append("// The atomic-weight table: entry, symbol as written, weight.")
lines.append("struct element_row {")
lines.append("  int entry;")
lines.append("  const char* symbol;")
lines.append("  float weight;")
lines.append("};")
lines.append(f"inline constexpr element_row element_rows[{len(elements)}] = {{")
for k in sorted(elements):
    s, w = elements[k]
    if "." not in w:
        w += ".0"
    lines.append(f'    {{{k}, "{s}", {w}f}},')
lines.append("};")
result = "\n".join(lines) + "\n"
if check:
    if out.read_text() != result:
        sys.exit(f"{out} differs")
else:
    out.write_text(result)
print(f"230 symbols, {len(elements)} elements")
