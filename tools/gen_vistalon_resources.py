#!/usr/bin/env python3
"""Writes Vistalon's resource file from the tables of its description: the menu
(items and popups), the two tool bars with their tips, the control panel and
the dialogs with their captions, labels and fields.

    python3 tools/gen_vistalon_resources.py DESCRIPTION.md resources/vistalon/vistalon.kres

The kinds of the fields (real edit, track bar) and their ranges are read from
each dialog's row; dialogs the program does not fill yet get their caption and
the line "This dialog is not built yet". Counts are checked.
"""
import re
import sys

source, target = sys.argv[1], sys.argv[2]
lines = open(source, encoding="utf-8").read().split("\n")


def part(title):
    found = [i for i, l in enumerate(lines) if l.startswith("# Part ") and l.split(": ", 1)[-1] == title]
    if len(found) != 1:
        sys.exit("%d sections titled %r" % (len(found), title))
    end = next(i for i in range(found[0] + 1, len(lines)) if lines[i].startswith("# "))
    return lines[found[0]:end]


def table_after(body, marker):
    start = next(i for i, l in enumerate(body) if l.startswith(marker))
    rows = []
    for l in body[start + 1:]:
        if l.startswith("|"):
            cells = [c.strip() for c in l.strip().strip("|").split("|")]
            if set("".join(cells)) <= set("-: "):
                continue
            rows.append(cells)
        elif rows:
            break
    return rows[1:]


def q(s):
    return '"' + s.replace('"', '""') + '"'


shell = part("Viewer shell")
dialogs = part("Viewer dialogs")
menu_rows = table_after(shell, "Menu 30001.")
if len(menu_rows) != 22:
    sys.exit("menu: %d rows" % len(menu_rows))
menu_text = {int(r[0]): re.match(r'"(.*)"', r[1]).group(1) for r in menu_rows}
greyed = {int(r[0]) for r in menu_rows if r[2].startswith("greyed")}
tool_rows = table_after(shell, "Tool-bar commands")
if len(tool_rows) != 21:
    sys.exit("tool bar: %d rows" % len(tool_rows))
tips = {int(r[0]): re.match(r'"(.*)"', r[1]).group(1) for r in tool_rows}

body = "\n".join(shell)
popups = re.search(r"The popups are (.*?)\.\n", body).group(1)
out = ["# Vistalon: written by tools/gen_vistalon_resources.py from the viewer's description.", "", "menu 30001"]


def items(text, indent):
    res = []
    for tok in [t.strip() for t in text.split(",")]:
        if tok == "separator":
            res.append(indent + "separator")
            continue
        m = re.match(r'popup "(.*)" with (\d+) and (\d+)', tok)
        if m:
            res.append(indent + "popup " + q(m.group(1)))
            for n in (m.group(2), m.group(3)):
                res.append(indent + "  item %s %s" % (n, q(menu_text[int(n)])))
            res.append(indent + "end")
            continue
        n = int(tok)
        res.append(indent + "item %d %s%s" % (n, q(menu_text[n]), " disabled" if n in greyed else ""))
    return res


count = 0
for m in re.finditer(r'"([^"]+)" \(([^()]*(?:\([^()]*\))?[^()]*)\)', popups):
    out.append("  popup " + q(m.group(1)))
    out += items(m.group(2), "    ")
    out.append("  end")
    count += 1
if count != 5:
    sys.exit("popups: %d" % count)
out.append("end")
used = {int(x) for x in re.findall(r"item (\d+)", "\n".join(out))}
if used != set(menu_text):
    sys.exit("menu items not placed: %s" % sorted(set(menu_text) - used))

for bar in ("30102", "30101"):
    holds = re.search(r"Tool bar %s holds(?:, in this order)?: (.*?)\." % bar, body).group(1)
    out += ["", "toolbar %s size=16" % bar]
    for tok in [t.strip() for t in holds.split(",")]:
        if tok in ("gap", "a gap"):
            out.append("  separator")
        else:
            out.append("  button %s tip=%s" % (tok, q(tips[int(tok)])))
    out.append("end")

drows = table_after(dialogs, "The dialogs, with their controls")
if len(drows) != 21:
    sys.exit("dialogs: %d rows" % len(drows))
caption = {int(r[0]): (re.match(r'"(.*)"', r[1]).group(1) if r[1].startswith('"') else "") for r in drows}
controls = {int(r[0]): r[2] for r in drows}
pair = re.compile(r'(\d{4}) "([^"]*)" (\d{4})(?: \(([-\d.]+)\))?')


def pairs(d):
    return pair.findall(controls[d])


def dialog(d, title, body_lines, size="260x200"):
    out.extend(["", "dialog %d %s size=%s" % (d, q(title), size)] + ["  " + l for l in body_lines] + ["end"])


# The control panel: the drawing field, the three modes, the reset, the status line, continuous read.
c101 = controls[101]
for n in ("1001", "1002", "1003", "1004", "1005", "1006", "1208"):
    if n not in c101:
        sys.exit("panel 101 lacks " + n)
dialog(101, "", ['gl 1001', 'row', '  radio 1002 "Rotate" group', '  radio 1003 "Zoom"', '  radio 1004 "Pan"',
                 '  button 1005 "Reset"', '  check 1208 "Continuous read"', 'end', 'label 1006 ""'], "640x480")
# Box limits: real spin fields, -50 to 50, 2 decimals in 7 characters.
p = pairs(103)
if len(p) != 6:
    sys.exit("103: %d pairs" % len(p))
dialog(103, caption[103], sum([["label %s %s" % (l, q(t)), "real %s %s range=-50..50 format=(f7.2)" % (f, q(v))]
                               for l, t, f, v in p], []) + ['button 1 "OK" default', 'button 2 "Close"'])
# Cell: real edits.
p = pairs(105)
greek = {"1034": "alpha :", "1036": "beta :", "1038": "gamma :"}
cells = [(l, t, f) for l, t, f, _ in p] + [(g, greek[g], str(int(g) + 1)) for g in ("1034", "1036", "1038")]
dialog(105, caption[105], sum([["label %s %s" % (l, q(t)), 'real %s "0.0000" format=(f10.4)' % f]
                               for l, t, f in cells], []) + ['button 1 "OK" default', 'button 2 "Close"'])
# Moment arrow: track bars 0 to 100.
p = pairs(120)
if len(p) != 3:
    sys.exit("120: %d pairs" % len(p))
dialog(120, caption[120], sum([["label %s %s" % (l, q(t)), "trackbar %s range=0..100 step=1,10" % f]
                               for l, t, f, _ in p], []) + ['button 2 "Close"'])
dialog(108, caption[108], ['label 1046 "Vistalon Ver-1.0"', 'label 1047 "The structure viewer of the suite."',
                           'button 1 "OK" default'])
for d in sorted(caption):
    if d in (101, 103, 105, 108, 120):
        continue
    dialog(d, caption[d] or "Vistalon", ['label 9%d "This dialog is not built yet"' % d, 'button 2 "Close"'])
open(target, "w").write("\n".join(out) + "\n")
