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

# ---- dialog 122, the user scattering factors ----
start = next(i for i, l in enumerate(doc) if l.startswith("# Part ") and "User scattering-factor sub-dialog" in l)
end = next(i for i in range(start + 1, len(doc)) if doc[i].startswith("# Part "))
sc = doc[start:end]
first = next(i for i, l in enumerate(sc) if l.startswith("Controls of dialog 122"))
rows = []
for line in sc[first + 1:]:
    if line.startswith("|"):
        line = line.replace("\\|", "!")  # an escaped bar inside a cell
        rows.append([c.strip() for c in line.strip()[1:-1].split("|")])
    elif rows:
        break
rows = rows[2:]
if len(rows) != 8:
    sys.exit("dialog 122: expected 8 controls, found %d" % len(rows))
title = quoted.findall(sc[first])[0] if quoted.findall(sc[first]) else "User given Scattering Sets"
cols_a = next(l for l in sc if l.startswith("Columns of grid 1193"))
cols_t = next(l for l in sc if l.startswith("Columns of grid 1194"))
names_a = quoted.findall(cols_a)
names_t = quoted.findall(cols_t)
dpp = "Df''"  # "the two letters Df followed by a double-quote character"
names_a = names_a[:2] + [dpp] + names_a[2:]
names_t = names_t[:2] + [dpp] + names_t[2:]
if len(names_a) != 12 or len(names_t) != 5:
    sys.exit("dialog 122: expected 12 and 5 grid columns, found %d and %d" % (len(names_a), len(names_t)))
fmt = re.search(r'"(\(f[0-9.]+\))"', next(l for l in sc if l.startswith("Every real cell"))).group(1)
lines = ['dialog 122 "User given Scattering Sets" size=900x600']
for ctl, kind, text, role in rows:
    t = quoted.findall(text)
    if ctl == "1010, 1188":
        lines += ["  row", "    label 1010 %s" % kres(t[0]), '    integer 1188 "" readonly', "  end"]
    elif kind == "check box":
        lines.append("  check %s %s" % (ctl, kres(t[0])))
    elif kind == "integer spin field":
        # The job holds at most 16 sets of a pattern; each count says what it counts.
        label = {"1186": (1195, "Number of analytical sets:"), "1297": (1196, "Number of tabulated sets:")}[ctl]
        lines += ["  row", '    label %d "%s"' % label, '    integer %s "" range=0..16' % ctl, "  end"]
    elif kind.startswith("grid"):
        n = int(re.search(r"(\d+) rows", kind).group(1))
        names = names_a if ctl == "1193" else names_t
        lines.append("  grid %s rows=%d" % (ctl, 16 if ctl == "1193" else n))
        for i, name in enumerate(names):
            lines.append("    column %s %s%s" % ("text" if i == 0 else "real", kres(name),
                                                 " length=4" if i == 0 else " format=" + fmt))
        lines.append("  end")
lines += ['  button 1 "OK" default', '  button 2 "Cancel"', "end"]
with open(sys.argv[2], "a", encoding="utf-8") as f:
    f.write("\n" + "\n".join(lines) + "\n")
