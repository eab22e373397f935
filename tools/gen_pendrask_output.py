#!/usr/bin/env python3
"""Writes Pendrask's Output Information dialog 326 with its tab pages from the
program's description: resources/pendrask/pendrask_output.kres and the row
labels of its grids, editor/pendrask_output_tables.inc.

    python3 tools/gen_pendrask_output.py DESCRIPTION.md resources/pendrask/pendrask_output.kres \
        editor/pendrask_output_tables.inc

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


part = section("Output dialog")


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


main = table_after("Controls of dialog 326")
if len(main) != 7:
    sys.exit("dialog 326: expected 7 controls, found %d" % len(main))
subs = table_after("Sub-tabs and their grids")
if len(subs) != 16:
    sys.exit("dialog 326: expected 16 sub-tab rows, found %d" % len(subs))

tabs = main[5]
pages = [(int(n), t) for n, t in re.findall(r'(\d+) "([^"]*)"', tabs[2])]
if [p[0] for p in pages] != [108, 327, 328]:
    sys.exit("tab control 1550: expected pages 108, 327, 328")

# Sub-tab dialogs in order, per main tab, with their controls.
order = {108: [], 327: [], 328: []}
titles = {}
controls = {}
labels = {}  # grid id -> row labels
for tab, sub, ctl, rows in subs:
    tab = int(tab)
    m = re.match(r'"([^"]*)" \((\d+)\)', sub)
    if m:
        dlg = int(m.group(2))
        titles[dlg] = m.group(1)
        order[tab].append(dlg)
    else:
        dlg = int(sub)
    controls.setdefault(dlg, []).append((ctl, rows))
if [len(order[k]) for k in (108, 327, 328)] != [3, 7, 4]:
    sys.exit("sub-tabs: expected 3, 7 and 4 pages")

out = ["# Pendrask's Output Information dialog 326, its three main tabs and their",
       "# sub-tabs. Written by tools/gen_pendrask_output.py; do not edit. Rerun and diff to check.", ""]
m_pcr = main[0]
out.append('dialog 326 "Output Information" size=900x640')
out.append('  group 1079 "PCR Input File"')
out.append("    row")
out.append("      label 1007 %s" % kres(quoted.findall(m_pcr[2])[0]))
items = quoted.findall(m_pcr[1])[:2]
out.append("      combo 1016 items=%s" % kres("|".join(items)))
out.append("    end")
out.append("  endgroup")
out.append("  check 1299 %s" % kres(quoted.findall(main[1][2])[0]))
out.append('  group 1087 %s' % kres(quoted.findall(main[2][1])[0]))
for r in main[2:5]:
    if r[1].startswith("check box"):
        out.append("    check %s %s" % (r[0], kres(quoted.findall(r[2])[0])))
out.append("  endgroup")
out.append("  tabs 1550 pages=108,327,328")
out.append('  button 1 "OK" default')
out.append('  button 2 "Cancel"')
out.append("end")
out.append("")
sub_tab_control = {108: 1551, 327: 1552, 328: 1553}
for tab, title in pages:
    out.append("dialog %d %s" % (tab, kres(title)))
    out.append("  tabs %d pages=%s" % (sub_tab_control[tab], ",".join(str(d) for d in order[tab])))
    out.append("end")
    out.append("")

phase_grids = {1523, 1513, 1522}
for tab in (108, 327, 328):
    for dlg in order[tab]:
        out.append("dialog %d %s" % (dlg, kres(titles[dlg])))
        for ctl, rows in controls[dlg]:
            if ctl.startswith("check box"):
                n, text = re.match(r'check box (\d+) "([^"]*)"', ctl).groups()
                out.append("  check %s %s" % (n, kres(text)))
                continue
            if ctl.startswith("label"):
                n, text = re.match(r'label (\d+) "([^"]*)"', ctl).groups()
                out.append("  label %s %s" % (n, kres(text)))
                lst = re.search(r'list (\d+) (.*)$', ctl)
                out.append("  combo %s items=%s" % (lst.group(1), kres("|".join(quoted.findall(lst.group(2))))))
                continue
            g = re.match(r"grid (\d+)", ctl)
            grid = int(g.group(1))
            lab = re.search(r'label (\d+) "([^"]*)"', ctl)
            if lab:
                out.append("  label %s %s" % (lab.group(1), kres(lab.group(2))))
            if grid in (1525, 1526):
                out.append("  grid %d rows=4" % grid)
                out.append('    column check ""')
                out.append('    column real "TH_min" format=(f10.4)')
                out.append('    column real "TH_max" format=(f10.4)')
                out.append("  end")
                continue
            if grid == 1524:
                # The two explanatory texts under the grid: "texts 1010 ... and 1011 ...".
                texts = re.findall(r'(\d+) "([^"]*)"', ctl)
                if [t[0] for t in texts] != ["1010", "1011"]:
                    sys.exit("grid 1524: expected texts 1010 and 1011, found %s" % texts)
                cols = [l for l in part if l.startswith("Columns of the distance grid 1524")][0]
                names = quoted.findall(cols)
                # GC, Max. Distance, Max. Distance (Angle), BVS, N. Cations, N. Anions, (%) Tolerance, Cation, Anion
                if len(names) != 12:
                    sys.exit("grid 1524: expected 12 quoted texts, found %d" % len(names))
                out.append("  grid 1524 rows=3")
                out.append("    column check %s" % kres(names[0]))
                out.append("    column real %s format=%s" % (kres(names[1]), names[2]))
                out.append("    column real %s format=%s" % (kres(names[3]), names[4]))
                out.append("    column check %s" % kres(names[5]))
                out.append("    column integer %s" % kres(names[6]))
                out.append("    column integer %s" % kres(names[7]))
                out.append("    column real %s format=%s" % (kres(names[8]), names[9]))
                out.append("    column text %s length=4" % kres(names[10]))
                out.append("    column text %s length=4" % kres(names[11]))
                out.append("  end")
                for n, text in texts:
                    out.append("  label %s %s" % (n, kres(text)))
                continue
            row_labels = quoted.findall(rows)
            count = int(re.search(r"(\d+) rows?", ctl).group(1))
            if len(row_labels) != count:
                sys.exit("grid %d: expected %d rows, found %d" % (grid, count, len(row_labels)))
            labels[grid] = row_labels
            ncol = 16 if grid in phase_grids else 7
            out.append("  grid %d rows=%d" % (grid, count))
            for c in range(1, ncol + 1):
                out.append('    column check "%d"' % c)
            out.append("  end")
        out.append("end")
        out.append("")

open(sys.argv[2], "w", encoding="utf-8").write("\n".join(out))
inc = ["// The row labels of the Output dialog's choice grids. Written by",
       "// tools/gen_pendrask_output.py; do not edit. Rerun and diff to check.",
       "struct output_grid_rows {", "  int grid;", "  std::array<std::string_view, 6> rows;", "  int count;", "};",
       "inline constexpr std::array<output_grid_rows, %d> output_grid_labels = {{" % len(labels)]
for grid, rows in labels.items():
    inc.append("    {%d, {%s}, %d}," % (grid, ", ".join('"%s"' % r.replace('"', '\\"') for r in rows), len(rows)))
inc.append("}};")
hkl = quoted.findall(next(l for l in part if "the label of row 1 (for the whole grid) becomes" in l).split("becomes")[1])[0]
inc.append('inline constexpr std::string_view hkl_calculation_row = "%s";' % hkl)
open(sys.argv[3], "w", encoding="utf-8").write("\n".join(inc) + "\n")
