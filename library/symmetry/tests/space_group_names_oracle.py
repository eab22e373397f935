#!/usr/bin/python3
"""Checks the space-group constructor on the symbol names of gemmi's table.

    space_group_names_oracle.py DUMP

DUMP is space_group_dump. Every entry of gemmi.spacegroup_table() is asked
for without a mode, by its Hermann-Mauguin name with the setting suffix
(":1", ":2", ":H", ":R"), by the name alone, and by the same two texts in
upper case. Each answer must either be refused or be the group of the entry
(the operators of the cell as a set); the name alone stands for origin choice
2 and hexagonal axes where gemmi lists two settings. Names of the table and
their suffix forms must build. gemmi also names some settings with a shifted
origin by a trailing letter ("C 2 2 2a"): forms no table of ours knows, they
may be refused, never read as another group.
Exits non-zero when anything disagrees, listing up to 20 problems.
"""
import re
import subprocess
import sys
from fractions import Fraction

import gemmi  # a missing oracle must fail the test

DUMP = sys.argv[1]
problems = []


def ask(lines):
    out = subprocess.run([DUMP], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True).stdout
    return out.splitlines()


def cell_set_gemmi(sg):
    ops = set()
    for op in sg.operations():
        r = tuple(x // gemmi.Op.DEN for row in op.rot for x in row)
        t = tuple(Fraction(x, gemmi.Op.DEN) % 1 for x in op.tran)
        ops.add((r, t))
    return ops


def cell_set_ours(texts):
    ops = set()
    for text in texts:
        op = gemmi.Op(text)
        r = tuple(x // gemmi.Op.DEN for row in op.rot for x in row)
        t = tuple(Fraction(x, gemmi.Op.DEN) % 1 for x in op.tran)
        ops.add((r, t))
    return ops, len(texts)


entries = list(gemmi.spacegroup_table())
if len(entries) < 500:
    sys.exit("gemmi lists only %d settings" % len(entries))
# Which entry a name without suffix stands for: ours reads it as origin
# choice 2 or hexagonal axes.
plain = {}
for sg in entries:
    ext = sg.ext if sg.ext != "\x00" else ""
    if ext in ("", "2", "H"):
        plain.setdefault(sg.hm, sg)

requests, meta = [], []
for sg in entries:
    ext = sg.ext if sg.ext != "\x00" else ""
    names = [sg.xhm()]
    if ext:
        names.append(sg.hm)
    for name in names:
        for text in (name, name.upper()):
            ref = sg if text.upper() == sg.xhm().upper() else plain.get(sg.hm)
            requests.append("build|-|%s|" % text)
            meta.append((text, ref))

refused, built = [], 0
for (text, ref), line in zip(meta, ask(requests)):
    f = line.split("|")
    if f[0] != "ok":
        refused.append(text)
        continue
    built += 1
    texts = f[16].split(";") if f[16] else []
    ours, n = cell_set_ours(texts)
    if len(ours) != n:
        problems.append("%r: %d operators, %d distinct" % (text, n, len(ours)))
    if ref is None or ours != cell_set_gemmi(ref):
        problems.append("%r: another group than gemmi's %s (Hall %s)" %
                        (text, ref.xhm() if ref else "?", ref.hall if ref else "?"))

# Refusal is allowed only for the forms our table does not know: every name
# that is a symbol of the table, or one with a setting suffix whose rest is
# (":2", ":H") or that is itself one (":1", ":R"), must build.
table_hm = {line.split("|")[2].strip().upper() for line in ask(["rows"])}
if len(table_hm) < 500:
    sys.exit("the table lists only %d symbols" % len(table_hm))
for t in refused:
    u = t.upper()
    if u in table_hm or (":" in u and u.split(":")[0] in table_hm):
        problems.append("%r: refused" % t)

print("%d names built, %d refused" % (built, len(refused)))
if problems:
    print("%d problems" % len(problems))
    for p in problems[:20]:
        print(" ", p)
    sys.exit(1)
print("ok")
