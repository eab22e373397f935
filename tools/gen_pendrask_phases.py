#!/usr/bin/env python3
"""Writes Pendrask's Phases Information dialog 101 from the program's
description: resources/pendrask/pendrask_phases.kres, and the kinds of
calculation of its list, editor/pendrask_phases_tables.inc.

    python3 tools/gen_pendrask_phases.py DESCRIPTION.md resources/pendrask/pendrask_phases.kres \
        editor/pendrask_phases_tables.inc

Rerun and diff to check; the counts of every table are checked here.
"""
import re
import sys

doc = open(sys.argv[1], encoding="utf-8").read().split("\n")
quoted = re.compile(r'"([^"]*)"')


def fail(msg):
    sys.exit("gen_pendrask_phases: " + msg)


start = next(i for i, l in enumerate(doc) if l.startswith("# Part ") and "Phases dialog" in l)
end = next(i for i in range(start + 1, len(doc)) if doc[i].startswith("# Part "))
part = doc[start:end]


def table(header, count):
    first = next(i for i, l in enumerate(part) if l.startswith(header))
    rows = []
    for line in part[first + 2:]:
        if not line.startswith("|"):
            break
        rows.append([c.strip() for c in line.strip()[1:-1].split("|")])
    if len(rows) != count:
        fail("table %s: expected %d rows, found %d" % (header, count, len(rows)))
    return rows


def q(s):
    return '"' + s.replace('"', '""') + '"'


kinds = table("| Item | Text | `Jbt` |", 13)
lead = next(i for i, l in enumerate(part) if l.startswith("Controls of dialog 101"))
group = re.search(r'group box (\d+) "([^"]*)"', part[lead]).groups()
controls = []
for line in part[lead + 4:]:
    if not line.startswith("|"):
        break
    controls.append([c.strip() for c in line.strip()[1:-1].split("|")])
if len(controls) != 13:
    fail("dialog 101: expected 13 controls, found %d" % len(controls))
by_id = {c[0]: c for c in controls}

out = ["# Pendrask's Phases Information dialog 101. Written by",
       "# tools/gen_pendrask_phases.py; do not edit. Rerun and diff to check.", "",
       'dialog 101 "Phases Information" size=560x320',
       "  group %s %s" % (group[0], q(group[1]))]
name = by_id["1298, 1239"]
out += ["    row", "      label 1298 %s" % q(quoted.findall(name[2])[0]),
        '      edit 1239 "" length=%s' % re.search(r"(\d+) characters", name[1]).group(1), "    end"]
calc = by_id["1013, 1270"]
out += ["    row", "      label 1013 %s" % q(quoted.findall(calc[2])[0]),
        "      combo 1270 items=%s" % q("|".join(quoted.findall(k[1])[0] for k in kinds)), "    end"]
coef = by_id["1010, 1268"]
out += ["    row", "      label 1010 %s" % q(quoted.findall(coef[2])[0]),
        '      real 1268 "" range=0..1.0E16 format=(f8.2)', "    end"]
radios = quoted.findall(by_id["1205, 1206"][2])
out += ["    row", "      radio 1205 %s group" % q(radios[0]), "      radio 1206 %s" % q(radios[1]), "    end"]
for ctl in ("1283", "1232"):
    c = by_id[ctl]
    beside = re.search(r'text (\d+) "([^"]*)"', c[1]).groups()
    out += ["    row", "      button %s %s" % (ctl, q(quoted.findall(c[2])[0])),
            "      label %s %s" % (beside[0], q(beside[1])), "    end"]
small = [by_id[str(i)] for i in range(1136, 1142)]
out.append("    row")
for c in small:
    out.append("      button %s %s" % (c[0], q(quoted.findall(c[2])[0])))
out += ["    end", "    row"]
for c in small:
    cap = re.search(r'caption (\d+) "([^"]*)"', c[1]).groups()
    out.append("      label %s %s" % (cap[0], q(cap[1])))
out += ["    end", "  endgroup", '  button 1 "OK" default', '  button 2 "Cancel"', "end"]
open(sys.argv[2], "w", encoding="utf-8").write("\n".join(out) + "\n")

inc = ["// The kinds of calculation of the Phases dialog's list, in list order: the Jbt",
       "// value of each item. Written by tools/gen_pendrask_phases.py; do not edit.",
       "inline constexpr std::array<int, %d> jbt_of_item = {%s};" % (len(kinds), ", ".join(k[2] for k in kinds)),
       "inline constexpr std::array<int, 6> phase_captions = {%s};" %
       ", ".join(re.search(r'caption (\d+)', c[1]).group(1) for c in small)]
open(sys.argv[3], "w", encoding="utf-8").write("\n".join(inc) + "\n")
