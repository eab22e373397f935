#!/usr/bin/env python3
"""Writes Pendrask's Patterns Information dialog 107 from the program's
description: resources/pendrask/pendrask_patterns.kres.

    python3 tools/gen_pendrask_patterns.py DESCRIPTION.md resources/pendrask/pendrask_patterns.kres

Rerun and diff to check; the counts of the table are checked here.
"""
import re
import sys

doc = open(sys.argv[1], encoding="utf-8").read().split("\n")
quoted = re.compile(r'"([^"]*)"')
start = next(i for i, l in enumerate(doc) if l.startswith("# Part ") and "Patterns dialog" in l)
end = next(i for i in range(start + 1, len(doc)) if doc[i].startswith("# Part "))
part = doc[start:end]
first = next(i for i, l in enumerate(part) if l.startswith("Controls of dialog 107"))
rows = []
for line in part[first + 1:]:
    if line.startswith("|"):
        rows.append([c.strip() for c in line.strip()[1:-1].split("|")])
    elif rows:
        break
rows = rows[2:]
if len(rows) != 14:
    sys.exit("dialog 107: expected 14 controls, found %d" % len(rows))
group = re.search(r'group box (\d+) "([^"]*)"', part[first]).groups()


def kres(s):
    return '"' + s.replace('"', '""') + '"'


out = ["# Pendrask's Patterns Information dialog 107. Written by",
       "# tools/gen_pendrask_patterns.py; do not edit. Rerun and diff to check.", "",
       'dialog 107 "Patterns Information" size=520x300',
       "  group %s %s" % (group[0], kres(group[1]))]
small = []
for ctl, kind, text, role in rows:
    if ctl == "1, 2":
        continue
    if kind == "label":
        out.append("    label %s %s" % (ctl, kres(quoted.findall(text)[0])))
    elif kind == "label, real field":
        lbl, fld = ctl.split(", ")
        out.append("    row")
        out.append("      label %s %s" % (lbl, kres(quoted.findall(text)[0])))
        out.append('      real %s "" range=0..1 format=(f6.4)' % fld)
        out.append("    end")
    elif kind.startswith("small button"):
        cap = re.search(r'caption (\d+) "([^"]*)"', kind).groups()
        small.append((ctl, quoted.findall(text)[0], cap))
    elif kind == "button":
        if small:
            out.append("    row")
            for c, t, _ in small:
                out.append("      button %s %s" % (c, kres(t)))
            out.append("    end")
            out.append("    row")
            for _, _, (cid, ctext) in small:
                out.append("      label %s %s" % (cid, kres(ctext)))
            out.append("    end")
            small = []
        out.append("    button %s %s" % (ctl, kres(quoted.findall(text)[0])))
out.append("  endgroup")
out.append('  button 1 "OK" default')
out.append('  button 2 "Cancel"')
out.append("end")
open(sys.argv[2], "w", encoding="utf-8").write("\n".join(out) + "\n")
