#!/usr/bin/env python3
"""Writes Pendrask's two phase sub-dialogs from the program's description:
the Symmetry Information dialog 148 with its tabs 145, 149, 150
(resources/pendrask/pendrask_symmetry.kres), the Pattern Contribution
Information dialog 168 with its tabs 216 to 222
(resources/pendrask/pendrask_contributions.kres), and the value tables of
their lists and radios (editor/pendrask_phase_dialogs_tables.inc).

    python3 tools/gen_pendrask_phase_dialogs.py DESCRIPTION.md resources/pendrask/pendrask_symmetry.kres \
        resources/pendrask/pendrask_contributions.kres editor/pendrask_phase_dialogs_tables.inc

Rerun and diff to check; the counts of every table are checked here.
"""
import re
import sys

doc = open(sys.argv[1], encoding="utf-8").read().split("\n")
quoted = re.compile(r'"([^"]*)"')


def fail(msg):
    sys.exit("gen_pendrask_phase_dialogs: " + msg)


def part_of(title):
    start = next(i for i, l in enumerate(doc) if l.startswith("# Part ") and title in l)
    end = next(i for i in range(start + 1, len(doc)) if doc[i].startswith("# Part "))
    return doc[start:end]


def table(part, lead, count):
    """The rows of the first table after the line starting with lead."""
    first = next(i for i, l in enumerate(part) if l.startswith(lead))
    while not part[first].startswith("|"):
        first += 1
    rows = []
    for line in part[first + 2:]:
        if not line.startswith("|"):
            break
        rows.append([c.strip() for c in line.strip()[1:-1].split("|")])
    if len(rows) != count:
        fail("table after %r: expected %d rows, found %d" % (lead, count, len(rows)))
    return rows


def q(s):
    return '"' + s.replace('"', '""') + '"'


def first_quoted(s):
    return quoted.findall(s)[0]


# ---- Symmetry Information, dialog 148
sym = part_of("Symmetry sub-dialog")
top = table(sym, "Controls of dialog 148", 5)
group = re.search(r'group box (\d+) "([^"]*)"', next(l for l in sym if l.startswith("Controls of dialog 148"))).groups()
modes = table(sym, "Modes, in list order:", 3)
t145 = table(sym, "Tab 145:", 5)
t149 = table(sym, "Tab 149:", 4)
t150 = table(sym, "Tab 150:", 5)
tabs = re.findall(r'(\d+) "([^"]*)"', " ".join(top[3][2:]))
if [t[0] for t in tabs] != ["145", "149", "150"]:
    fail("dialog 148: tabs %r" % tabs)


def ids(row):
    return [int(x) for x in row[0].split(",")]


def rows_of(kind):
    return int(re.search(r"grid of (\d+) rows", kind).group(1))


def column_labels(kind):
    return quoted.findall(kind.split(":", 1)[1]) if ":" in kind else quoted.findall(kind)


out = ["# Pendrask's Symmetry Information dialog 148 and its three tabs. Written by",
       "# tools/gen_pendrask_phase_dialogs.py; do not edit. Rerun and diff to check.", ""]
by_id = {r[0]: r for r in top}
symbol = by_id["1007, 1233"]
mode_row = by_id["1012, 1236"]
out += ['dialog 148 "Symmetry Information" size=900x640',
        "  group %s %s" % (group[0], q(group[1])),
        "    row",
        "      label 1007 %s" % q(first_quoted(symbol[2])),
        '      edit 1233 "" length=%s' % re.search(r"(\d+) characters", symbol[1]).group(1),
        "    end",
        "    row",
        "      label 1012 %s" % q(first_quoted(mode_row[2])),
        "      combo 1236 items=%s" % q("|".join(first_quoted(m[1]) for m in modes)),
        "    end",
        "    button 1246 %s" % q(first_quoted(by_id["1246"][2])),
        "  endgroup",
        "  tabs 1216 pages=145,149,150",
        '  button 1 "OK" default',
        '  button 2 "Cancel"',
        "end", ""]
if int(re.search(r"of (\d+) items", mode_row[1]).group(1)) != len(modes):
    fail("mode list: item count")

# tab 145
laue_row, centre, count, grid, inversion = t145
laue = quoted.findall(laue_row[3])
if len(laue) != int(re.search(r"of (\d+) items", laue_row[1]).group(1)):
    fail("Laue list: item count")
cols = quoted.findall(grid[1].split(":", 1)[1])
if len(cols) != int(re.search(r"(\d+) columns", grid[1]).group(1)):
    fail("grid 1237: column count")
beside = re.search(r'text (\d+) "([^"]*)"', grid[2]).groups()
out += ['dialog 145 %s' % q(tabs[0][1]),
        "  row", "    label 1011 %s" % q(first_quoted(laue_row[2])),
        "    combo 1235 items=%s" % q("|".join(laue)), "  end",
        "  check 1238 %s" % q(first_quoted(centre[2])),
        "  row", "    label 1010 %s" % q(first_quoted(count[2])),
        '    integer 1234 "" range=0..48', "  end",
        "  label %s %s" % (beside[0], q(beside[1])),
        "  grid 1237 rows=%d" % rows_of(grid[1])]
kinds = {"Num": "integer", "Symmetry": "text", "TR": "check"}
for c in cols:
    out.append("    column %s %s%s" % (kinds[c], q(c), " length=80 width=22" if c == "Symmetry" else ""))
out += ["  end", "  check 1248 %s" % q(first_quoted(inversion[2])), "end", ""]

# tab 149
rot_count, rot_grid, dis_count, dis_grid = t149
out += ['dialog 149 %s' % q(tabs[1][1])]
for cnt, grd, cid, gid in ((rot_count, rot_grid, 1240, 1241), (dis_count, dis_grid, 1249, 1242)):
    cols = column_labels(grd[1])
    if len(cols) != 3:
        fail("grid %d: columns" % gid)
    out += ["  row", "    label %d %s" % (ids(cnt)[0], q(first_quoted(cnt[2]))),
            '    integer %d "" range=0..100' % cid, "  end",
            "  grid %d rows=%d" % (gid, rows_of(grd[1])),
            "    column integer %s" % q(cols[0]),
            "    column text %s length=80 width=22" % q(cols[1]),
            "    column real %s format=(f8.3)" % q(cols[2]),
            "  end"]
out += ["end", ""]

# tab 150
nbas, types, nrep, cplx, expr = t150
bas_range = re.search(r"range (\d+) to (\d+)", nbas[1]).groups()
type_items = quoted.findall(types[1])
type_cols = type_items[:2]  # "Num", then the list cell's label
type_items = type_items[2:]
if len(type_items) != 3:
    fail("grid 1244: the coefficient-type items")
expr_cols = quoted.findall(expr[1])[:2]
out += ['dialog 150 %s' % q(tabs[2][1]),
        "  row", "    label %d %s" % (ids(nbas)[0], q(first_quoted(nbas[2]))),
        '    integer %d "" range=%s..%s' % (ids(nbas)[1], bas_range[0], bas_range[1]), "  end",
        "  grid 1244 rows=%d" % rows_of(types[1]),
        "    column integer %s" % q(type_cols[0]),
        "    column option %s items=%s" % (q(type_cols[1]), q("|".join(type_items))),
        "  end",
        "  row", "    label %d %s" % (ids(nrep)[0], q(first_quoted(nrep[2]))),
        '    integer %d "" range=0..100' % ids(nrep)[1], "  end",
        "  check 1252 %s" % q(first_quoted(cplx[2])),
        "  grid 1243 rows=%d" % rows_of(expr[1]),
        "    column integer %s" % q(expr_cols[0]),
        "    column text %s length=120" % q(expr_cols[1]),
        "  end", "end"]
open(sys.argv[2], "w", encoding="utf-8").write("\n".join(out) + "\n")

isy_of_mode = [int(m[2]) for m in modes]

# ---- Pattern Contribution Information, dialog 168
con = part_of("Contributions to patterns")
controls = table(con, "Controls of each tab dialog", 10)
jtyp = table(con, "Kinds of pattern (`Jtyp`):", 6)
npr = table(con, "Peak shapes (`Npr`), in list order:", 14)
irf = table(con, "Reflection lists (`Irf`), in list order:", 6)
lead = next(l for l in con if l.startswith("Controls of each tab dialog"))
pages = re.search(r"tabs (\d+) to (\d+), \"([^\"]*)\" to \"([^\"]*)\", of tab control (\d+)", lead).groups()
first_page, last_page, tab_ctl = int(pages[0]), int(pages[1]), int(pages[4])
if last_page - first_page + 1 != 7:
    fail("dialog 168: seven tabs")
c = {r[0]: r for r in controls}
npr_texts = []
for row in npr:
    t = quoted.findall(row[1])
    npr_texts.append(t[0] if t else None)
npr_texts[12] = npr_texts[11] + " (TOF against d-spacing)"
jtyp_group = re.search(r'group box (\d+) "([^"]*)"', c["1301 to 1306"][1]).groups()
nm = re.search(r'texts (\d+) and (\d+) "([^"]*)"', c["1301 to 1306"][1]).groups()
shape_group = re.search(r'group box (\d+) "([^"]*)"', c["1307"][1]).groups()
refl_label = re.search(r'label (\d+) "([^"]*)"', c["1308"][1]).groups()
intens = re.search(r'Group box (\d+) "([^"]*)" holds', "\n".join(con)).groups()
shp = quoted.findall(c["1286, 1288"][2])
out = ["# Pendrask's Pattern Contribution Information dialog 168 and its seven tabs.",
       "# Written by tools/gen_pendrask_phase_dialogs.py; do not edit. Rerun and diff to check.", "",
       'dialog 168 "Pattern Contribution Information" size=900x640',
       "  tabs %d pages=%s" % (tab_ctl, ",".join(str(p) for p in range(first_page, last_page + 1))),
       '  button 1 "OK" default', '  button 2 "Cancel"', "end"]
for k, page in enumerate(range(first_page, last_page + 1)):
    out += ["", 'dialog %d "Pattern %d"' % (page, k + 1),
            "  check 1300 %s" % q(first_quoted(c["1300"][2])),
            "  group %s %s" % (jtyp_group[0], q(jtyp_group[1]))]
    # The two neutron buttons carry their "Nuclear and Magnetic" beside them.
    for i, row in enumerate(jtyp):
        line = "    radio %s %s%s" % (row[0], q(first_quoted(row[1])), " group" if i == 0 else "")
        if i in (1, 2):
            out += ["    row", "  " + line, "      label %s %s" % (nm[i - 1], q(nm[2])), "    end"]
        else:
            out.append(line)
    out += ["  endgroup",
            "  group %s %s" % (shape_group[0], q(shape_group[1])),
            "    combo 1307 items=%s" % q("|".join(npr_texts)),
            "    row",
            "      radio 1286 %s group" % q(shp[0]), "      radio 1288 %s" % q(shp[1]),
            "    end", "  endgroup",
            "  group %s %s" % (intens[0], q(intens[1])),
            "    row", "      label %s %s" % (refl_label[0], q(refl_label[1])),
            "      combo 1308 items=%s" % q("|".join(first_quoted(r[1]) for r in irf)), "    end",
            "    check 1568 %s" % q(first_quoted(c["1568"][2]))]
    for fid in ("1309", "1313", "1314", "1315"):
        lab = re.search(r'label (\d+) "([^"]*)"', c[fid][3] if c[fid][3] else c[fid][1])
        if not lab:
            lab = re.search(r'label (\d+) "([^"]*)"', " ".join(c[fid]))
        out += ["    row", "      label %s %s" % (lab.group(1), q(lab.group(2))),
                '      real %s "" format=(f7.3)' % fid, "    end"]
    out += ["  endgroup", "end"]
open(sys.argv[3], "w", encoding="utf-8").write("\n".join(out) + "\n")

inc = ["// The value tables of the Symmetry and Pattern Contribution dialogs, in list",
       "// order. Written by tools/gen_pendrask_phase_dialogs.py; do not edit.",
       "inline constexpr std::array<int, %d> isy_of_mode = {%s};" % (len(isy_of_mode),
                                                                     ", ".join(map(str, isy_of_mode))),
       "inline constexpr std::array<int, %d> jtyp_of_radio = {%s};  // radios %s to %s" % (
           len(jtyp), ", ".join(r[2] for r in jtyp), jtyp[0][0], jtyp[-1][0]),
       "inline constexpr int first_jtyp_radio = %s;" % jtyp[0][0],
       "inline constexpr std::array<int, %d> npr_of_item = {%s};" % (len(npr), ", ".join(r[2] for r in npr)),
       "inline constexpr std::array<int, %d> irf_of_item = {%s};" % (len(irf), ", ".join(r[2] for r in irf)),
       "inline constexpr int first_contribution_tab = %d, contribution_tabs = %d;" % (first_page, tab_ctl)]
open(sys.argv[4], "w", encoding="utf-8").write("\n".join(inc) + "\n")
