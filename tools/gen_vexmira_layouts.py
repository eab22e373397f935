#!/usr/bin/env python3
"""Writes plotter_classic/tests/data/instrument_layouts.tsv: the line-by-line
layout tables of the older plotter's instrument-code readers (member, format
number, line, record layout), read from the description of those readers,
for the fixture generator of the layout oracle (plotter_classic/tools/
gen_layout_fixtures.py).

    python3 tools/gen_vexmira_layouts.py READERS.md plotter_classic [--check]

With --check nothing is written: the exit status says whether the file is up
to date.
"""
import pathlib
import re
import sys

args = [a for a in sys.argv[1:] if not a.startswith("--")]
if len(args) != 2:
    sys.exit(__doc__)
text = pathlib.Path(args[0]).read_text(encoding="utf-8").splitlines()

# "INSTRM=6 (`lecture_fichier_instrm6`, format 7; ...)" heads each member's table.
head = re.compile(r"INSTRM=(\d+) \(`lecture_fichier_instrm\1`, format (\d+)[;)]")
rows = []
members = {}
i = 0
while i < len(text):
    m = head.search(text[i])
    if not m or not (text[i].startswith("INSTRM=") or text[i].startswith("B. Reference member")):
        i += 1
        continue
    member, fmt = int(m.group(1)), int(m.group(2))
    i += 1
    while i < len(text) and not text[i].startswith("| line | layout |"):
        i += 1
    i += 2  # the header and its rule
    count = 0
    while i < len(text) and text[i].startswith("|"):
        cells = [c.strip() for c in text[i].strip().strip("|").split("|")]
        rows.append((member, fmt, cells[0], cells[1]))
        count += 1
        i += 1
    members[member] = count

want = {0: 2, 1: 2, 3: 6, 4: 3, 5: 6, 6: 6, 8: 5, 11: 3, 14: 4}
if members != want:
    sys.exit("expected the layout rows %s, found %s" % (want, members))
if len(rows) != 37:
    sys.exit("expected 37 layout rows, found %d" % len(rows))

out = ["member\tformat\tline\tlayout"]
out += ["%d\t%d\t%s\t%s" % r for r in sorted(rows, key=lambda r: r[0])]
body = "\n".join(out) + "\n"
path = pathlib.Path(args[1]) / "tests" / "data" / "instrument_layouts.tsv"
if "--check" in sys.argv:
    sys.exit(0 if path.exists() and path.read_text() == body else 1)
path.write_text(body)
