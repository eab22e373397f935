#!/usr/bin/env python3
"""Writes the General Information dialog 103 and the Simulated Annealing
Options dialog 146 of Pendrask from the program's description:
resources/pendrask/pendrask_general.kres.

    python3 tools/gen_pendrask_general.py DESCRIPTION.md resources/pendrask/pendrask_general.kres

Rerun and diff to check; the counts of every table are checked here.
"""
import re
import sys

doc = open(sys.argv[1], encoding="utf-8").read().split("\n")
quoted = re.compile(r'"([^"]*)"')


def section(title):
    start = next(i for i, l in enumerate(doc) if l.startswith("# Part ") and title in l)
    end = next(i for i in range(start + 1, len(doc)) if doc[i].startswith("# Part "))
    return doc[start:end]


part = section("General Information and simulated-annealing dialogs")


def table_after(marker):
    start = next(i for i, l in enumerate(part) if l.startswith(marker))
    rows = []
    for line in part[start + 1:]:
        if line.startswith("|"):
            rows.append([c.strip() for c in line.strip()[1:-1].split("|")])
        elif rows:
            break
    return rows[2:]


def kres(s):
    return '"' + s.replace('"', '""') + '"'


def items_of(marker):
    line = next(l for l in part if marker in l)
    return line


out = ["# Pendrask's General Information dialog 103 and Simulated Annealing Options",
       "# dialog 146. Written by tools/gen_pendrask_general.py; do not edit. Rerun and diff to check.",
       ""]

# ---- dialog 103 ----
rows = table_after('Dialog 103 "General Information"')
if len(rows) != 7:
    sys.exit("dialog 103: expected 7 controls, found %d" % len(rows))
out.append('dialog 103 "General Information" size=560x260')
radios = 0
for ctl, kind, text, use in rows:
    if ctl == "1, 2":
        out.append('  button 1 "OK" default')
        out.append('  button 2 "Cancel"')
        continue
    if kind.startswith("edit field"):
        m = re.search(r'group (\d+) "([^"]*)"', kind)
        length = re.search(r"(\d+) characters", kind).group(1)
        out.append("  group %s %s" % (m.group(1), kres(m.group(2))))
        out.append("    edit %s \"\" length=%s" % (ctl, length))
        out.append("  endgroup")
    elif kind.startswith("radio"):
        m = re.search(r'group (\d+) "([^"]*)"', kind)
        if m:
            out.append("  group %s %s" % (m.group(1), kres(m.group(2))))
        out.append("    radio %s %s%s" % (ctl, kres(quoted.findall(text)[0]), " group" if m else ""))
        radios += 1
        if radios == 3:
            out.append("  endgroup")
    elif kind == "push button":
        out.append("  button %s %s" % (ctl, kres(quoted.findall(text)[0])))
    elif kind == "check box":
        out.append("  check %s %s" % (ctl, kres(quoted.findall(text)[0])))
    else:
        sys.exit("dialog 103: unknown control " + kind)
out.append("end")
out.append("")

# ---- dialog 146 ----
rows = table_after('Dialog 146 "Simulated Annealing Options"')
if len(rows) != 17:
    sys.exit("dialog 146: expected 17 controls, found %d" % len(rows))
algo = quoted.findall(items_of("Items of combo 1220, in order:").split("Items of combo 1223")[0])
init = quoted.findall(items_of("Items of combo 1223:").split("Items of combo 1223:")[1].split("Resource defaults")[0])
if len(algo) != 3 or len(init) != 2:
    sys.exit("dialog 146: expected 3 and 2 combo items")
text_1009 = quoted.findall(next(l for l in part if l.startswith("Text 1009 labels field 1225")))[0]
out.append('dialog 146 "Simulated Annealing Options" size=640x480')
for ctl, kind, label, value, rng in rows:
    labels = quoted.findall(label)
    if ctl == "1, 2":
        out.append('  button 1 "OK" default')
        out.append('  button 2 "Cancel"')
        continue
    if ctl == "1230":
        g = re.search(r'group (\d+) "([^"]*)", note "([^"]*)"', label)
        out.append("  group %s %s" % (g.group(1), kres(g.group(2))))
        out.append("    label 1016 %s" % kres(g.group(3)))
        out.append("    label 1232 %s" % kres(labels[0]))
        lo, hi = re.match(r"(\d+) to (\d+)", rng).groups()
        # The job holds a switch flag for at most 12 coefficients.
        out.append("    integer 1230 \"\" range=%s..%s" % (lo, min(int(hi), 12)))
        continue
    if ctl == "1231":
        out.append("    grid 1231 rows=0 disabled")
        out.append('      column check ""')
        out.append("    end")
        out.append("  endgroup")
        continue
    if ctl == "1225":
        lbl = "    label 1009 %s" % kres(text_1009)
    else:
        lbl = "    label %d %s" % (int(ctl) + 3000, kres(labels[0])) if labels else None
    if kind == "combo box":
        out.append("  row")
        out.append(lbl)
        items = algo if ctl == "1220" else init
        out.append("    combo %s items=%s" % (ctl, kres("|".join(items))))
        out.append("  end")
    elif kind == "real field":
        fmt = re.search(r'"(\(f[0-9.]+\))"', rng).group(1)
        out.append("  row")
        out.append(lbl)
        out.append("    real %s \"\" format=%s" % (ctl, fmt))
        out.append("  end")
    elif kind.startswith("integer spin"):
        lo, hi = re.match(r"(\d+) to (\d+)", rng).groups()
        out.append("  row")
        if ctl == "1229":
            out.append("    integer %s \"\" range=%s..%s disabled" % (ctl, lo, hi))
            out.append("    label 4229 %s" % kres(re.search(r'text "([^"]*)"', kind).group(1)))
        else:
            out.append(lbl)
            out.append("    integer %s \"\" range=%s..%s" % (ctl, lo, hi))
        out.append("  end")
    elif kind == "check box":
        out.append("  check %s %s" % (ctl, kres(labels[0])))
    else:
        sys.exit("dialog 146: unknown control " + kind)
out.append("end")

open(sys.argv[2], "w", encoding="utf-8").write("\n".join(out) + "\n")
