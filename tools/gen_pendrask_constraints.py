#!/usr/bin/env python3
"""Writes Pendrask's Constraints Definitions dialog 129 with its four tree
pages and the Parameters Information dialog 246, the propagation-vector (170),
further-parameter (172) and hkl-shift (199) dialogs of a phase, and the
Restraints Information dialog 139 with its five pages
(resources/pendrask/pendrask_constraints.kres), with the operator texts of
the rotation menus (editor/pendrask_restraints_tables.inc) and the Laue
classes of the shift coefficients (editor/pendrask_shift_tables.inc), from
the program's descriptions.

    python3 tools/gen_pendrask_constraints.py DESCRIPTION-A.md DESCRIPTION-B.md \
        resources/pendrask/pendrask_constraints.kres editor/pendrask_restraints_tables.inc \
        editor/pendrask_shift_tables.inc

DESCRIPTION-A holds the constraint tree and its dialog, DESCRIPTION-B the
further-parameter, propagation-vector and restraints dialogs. Rerun and diff
to check; the counts of every table are checked here.
"""
import os
import re
import sys

quoted = re.compile(r'"([^"]*)"')


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pendrask_tables as pt  # noqa: E402

pt.program = "gen_pendrask_constraints"
fail, load, table, q = pt.fail, pt.load, pt.table, pt.q
part_of = pt.part_of


doc_a, doc_b = load(sys.argv[1]), load(sys.argv[2])


out = ["# Pendrask's Constraints Definitions dialog with its trees and the parameter",
       "# chooser, the propagation-vector and further-parameter dialogs of a phase, and",
       "# the Restraints Information dialog with its pages. Written by",
       "# tools/gen_pendrask_constraints.py; do not edit. Rerun and diff to check.", ""]

# ---- Constraints Definitions, dialog 129
tree_part = part_of(doc_a, "Constraint tree")
dlg_part = part_of(doc_a, "Constraints dialog")
controls = table(dlg_part, "Controls of dialog 129", 8)
by_id = {r[0]: r for r in controls}
pages = re.findall(r'dialog (\d+) "([^"]*)" \(tree (\d+)', by_id["1443"][3])
if len(pages) != 4:
    fail("dialog 129: four tab pages")
out += ['dialog 129 "Constraints Definitions" size=760x520',
        "  label 1007 %s" % q(quoted.findall(by_id["1007"][2])[0]),
        "  tabs 1443 pages=%s" % ",".join(p[0] for p in pages),
        "  row"]
for bid in ("1449", "1454", "1455", "1453"):
    out.append("    button %s %s" % (bid, q(quoted.findall(by_id[bid][2])[0])))
out += ["  end", '  button 1 "OK" default', '  button 2 "Cancel"', "end", ""]
for page, caption, tree in pages:
    out += ["dialog %s %s" % (page, q(caption)), "  tree %s" % tree, "end", ""]

# ---- Parameters Information, dialog 246
line = next(l for l in tree_part if "dialog \"Parameters Information\" (246)" in l)
combo_label = re.search(r'combo box 1046 \(the names, label "([^"]*)"\)', line).group(1)
factor_label = re.search(r'real field 1444 labelled "([^"]*)"', line).group(1)
out += ['dialog 246 "Parameters Information"',
        "  label 4246 %s" % q(combo_label),
        '  combo 1046 items=""',
        "  row",
        "    label 4247 %s" % q(factor_label),
        '    real 1444 "" format=(f12.4)',
        "  end",
        '  button 1 "OK" default',
        '  button 2 "Cancel"',
        "end", ""]

# ---- Further parameters (172) and propagation vectors (170)
fp = part_of(doc_b, "Further-parameter and propagation-vector dialogs")
rows = {r[0]: r[1:] for r in table(fp, "The dialogs (resources;", 10)}


def size_caption(cell):
    m = re.match(r'(\d+) \((\d+) x (\d+)\), caption "([^"]*)"', cell)
    return m.groups()


for col, fmt, groups in ((1, "(f12.5)", None), (0, "(f10.4)", None)):
    dlg, w, h, caption = size_caption(rows["dialog"][col])
    count_label = quoted.findall(rows["count label"][col])[0]
    spin = re.match(r"integer spin (\d+), range (\d+) to (\d+)", rows["count field"][col]).groups()
    grid_cell = rows["grid"][col]
    grid = re.match(r"(\d+):", grid_cell).group(1)
    max_rows = re.search(r"at most (\d+) rows", grid_cell).group(1)
    buttons = re.findall(r'(\d+) "([^"]*)"', rows["buttons"][0])
    if len(buttons) != 4:
        fail("the list dialogs: four buttons")
    out += ["dialog %s %s size=%sx%s" % (dlg, q(caption), int(w) * 3, int(h) * 4),
            "  row",
            "    label 1007 %s" % q(count_label),
            '    integer %s "0" range=%s..%s' % spin,
            "  end"]
    if col == 1:
        chk = re.match(r'check box (\d+) "([^"]*)"', rows["other field"][1]).groups()
        out.append("  check %s %s" % (chk[0], q(chk[1])))
        heads = quoted.findall(grid_cell)
        if heads != ["X", "Y", "Z"]:
            fail("grid 1349: X, Y, Z")
        out.append("  grid %s rows=%s" % (grid, max_rows))
        for hd in heads:
            out += ["    column real %s format=%s" % (q(hd), fmt), '    column check ""']
    else:
        heads = quoted.findall(grid_cell)
        if heads != ["Name", "Coefficients"]:
            fail("grid 1350: Name, Coefficients")
        if re.search(r"at most (\d+) characters typed", grid_cell).group(1) != "4":
            fail("grid 1350: the name column")
        # The job holds 9 characters per name: the column takes them all
        # (a column of 4 would cut every longer name on an OK).
        length = "9"
        out += ["  grid %s rows=%s" % (grid, max_rows),
                "    column text %s length=%s" % (q(heads[0]), length),
                "    column real %s format=%s" % (q(heads[1]), fmt),
                '    column check ""']
    out += ["  end", "  row"]
    for bid, text in buttons[2:]:
        out.append("    button %s %s" % (bid, q(text)))
    out += ["  end"]
    for bid, text in buttons[:2]:
        out.append("  button %s %s%s" % (bid, q(text), " default" if bid == "1" else ""))
    out += ["end", ""]

# ---- Restraints Information, dialog 139
rs = part_of(doc_b, "Restraints dialog")
ops = table(rs, "| n | text |", 12)
texts = {}
for r in ops:
    for i in range(0, 6, 2):
        texts[int(r[i])] = quoted.findall(r[i + 1])[0]
if sorted(texts) != list(range(1, 37)):
    fail("operator table: 36 operators")
heads = re.findall(r'the heading "([^"]*)"', line_ := next(l for l in rs if l.startswith("An operator number n")))
if len(heads) != 2:
    fail("rotation menus: two headings")
menu = [" ", heads[0]] + [texts[n] for n in range(1, 25)] + [heads[1]] + [texts[n] for n in range(25, 37)]
if len(menu) != 39:
    fail("rotation menus: 39 options")
page_rows = table(rs, "The pages of tab control 1508", 5)
columns = {r[0]: r[1] for r in table(rs, "Columns of the grids", 5)}
phase_line = next(l for l in rs if l.startswith("Pages 297, 311 and 312 also carry"))
phase_label = quoted.findall(phase_line)[0]
caption_139 = re.search(r'caption "([^"]*)"', next(l for l in rs if "It loads dialog 139" in l)).group(1)
menu_items = "|".join(menu)


def grid_columns(grid):
    """The kit's columns of one grid from its column description."""
    desc = columns[grid].split("; then for k")[0]
    res = []
    for item in re.split(r"; (?=\d)", desc):
        m = re.match(r"(\d+(?:, \d+)*) (.*)", item)
        if not m:
            # the repeated block of the linear grid
            continue
        names = quoted.findall(m.group(2))
        kind_text = m.group(2)
        if "menu over" in kind_text:
            kind = "menu"
        elif "operator menu" in kind_text:
            kind = "ops"
        elif "check box" in kind_text or names == ["C"]:
            kind = "check"
        elif "integer" in kind_text:
            kind = "integer"
        elif "text" in kind_text:
            kind = "text"
        else:
            kind = "real"
        fm = re.search(r"reals?, (\d+) wide, (\d+) decimals", kind_text)
        fmt = "(f%s.%s)" % fm.groups() if fm else None
        lm = re.search(r"at most (\d+) characters", kind_text)
        for nm in names:
            res.append((kind, nm, fmt, lm.group(1) if lm else None))
    if grid == "1427":
        fm = re.search(r'real, (\d+) wide, (\d+) decimals', columns[grid]).groups()
        for k in range(1, 11):
            res.append(("real", "Coeff %d" % k, "(f%s.%s)" % fm, None))
            res.append(("menu", "Variable %d" % k, None, None))
    return res


def column_line(c):
    kind, nm, fmt, length = c
    if kind == "real":
        return "    column real %s format=%s" % (q(nm), fmt)
    if kind == "integer":
        return "    column integer %s" % q(nm)
    if kind == "check":
        return "    column check %s" % q(nm)
    if kind == "text":
        return "    column text %s%s" % (q(nm), " length=%s" % length if length else " length=40")
    if kind == "menu":
        return '    column option %s items=" "' % q(nm)
    return "    column option %s items=%s" % (q(nm), q(menu_items))


want_columns = {"1215": 5, "1427": 24, "1320": 7, "1319": 11, "1261": 3}
out += ["dialog 139 %s size=900x600" % q(caption_139),
        "  tabs 1508 pages=%s" % ",".join(r[0] for r in page_rows),
        '  button 1 "OK" default',
        '  button 2 "Cancel"',
        "end", ""]
for page, caption, count, grid in page_rows:
    spin, label = re.match(r'(\d+), "([^"]*)"', count).groups()
    gid, nrows = re.match(r"(\d+), (\d+)", grid).groups()
    cols = grid_columns(gid)
    if len(cols) != want_columns[gid]:
        fail("grid %s: %d columns, found %d" % (gid, want_columns[gid], len(cols)))
    out.append("dialog %s %s" % (page, q(quoted.findall(caption)[0])))
    if page in ("297", "311", "312"):
        out += ["  row", "    label 4%s %s" % (page, q(phase_label)), '    integer 1507 "1" range=1..16',
                '    label 1254 ""', "  end"]
    out += ["  row", "    label 5%s %s" % (page, q(label)), '    integer %s "0" range=0..100' % spin, "  end",
            "  grid %s rows=%s" % (gid, nrows)]
    out += [column_line(c) for c in cols]
    out += ["  end", "end", ""]

# ---- HKL shifts, dialog 199 with pages 130, 207, 261
sh = part_of(doc_b, "Shift parameters dialog")
laue = table(sh, "Laue classes. Option is the position", 15)
classes = []
for opt, text, code, ncols, coefs in laue:
    name = quoted.findall(text)[0]
    if coefs.startswith("as "):
        coefs = next(c for c in classes if c[1] == coefs[3:].strip())[4]
    elif coefs.startswith("D2_200 D4_400 D4_220, then"):
        coefs = "D2_200 D4_400 D4_220"
    names = coefs.split()
    pairs = int(ncols) // 2
    if len(names) != pairs and not (pairs == 4 and len(names) == 3):
        fail("Laue class %s: %s columns for %d coefficients" % (name, ncols, len(names)))
    classes.append((int(opt), name, int(code), int(ncols), coefs))
if [c[0] for c in classes] != list(range(1, 16)):
    fail("Laue classes: options 1 to 15")
bullets = {l.split(",")[0][2:].split(":")[0]: l for l in sh if l.startswith("- Dialog 199") or l.startswith("- Page ")}
d199 = bullets["Dialog 199"]
check = re.search(r'check box (\d+) "([^"]*)"', d199).groups()
group = re.search(r'group box (\d+) "([^"]*)"', d199).groups()
row_label = re.search(r'one row labelled "([^"]*)"', d199).group(1)
heads = re.findall(r'"(Shf\d)"', d199)
tab_pages = re.findall(r'(\d+) "([^"]*)"', d199[d199.index("tab control 1204"):])
if len(heads) != 3 or len(tab_pages) != 3:
    fail("dialog 199: three shifts and three pages")
out += ['dialog 199 "Shift Parameters" size=900x420',
        "  check %s %s" % (check[0], q(check[1])),
        "  group %s %s" % (group[0], q(group[1])),
        "    grid 1259 rows=1"]
for hd in heads:
    out += ["      column real %s format=(f10.5)" % q(hd), '      column check ""']
out += ["    end", "  endgroup",
        "  tabs 1204 pages=%s" % ",".join(p for p, _ in tab_pages),
        "  row", '    button 1342 "Refine All"', '    button 1343 "Fix All"', "  end",
        '  button 1 "OK" default', '  button 2 "Cancel"', "end", ""]
captions = dict(tab_pages)
p130 = bullets["Page 130"]
out += ["dialog 130 %s" % q(captions["130"]), "  grid 1260 rows=1"]
for hd in re.findall(r'"(Sh\d)"', p130):
    out.append("    column real %s format=(f8.4)" % q(hd))
out += ["  end", "end", ""]
p207 = bullets["Page 207"]
rule_label = re.search(r'label 1011 "([^"]*)"', p207).group(1)
out += ["dialog 207 %s" % q(captions["207"]), "  label 1011 %s" % q(rule_label), "  grid 1277 rows=10"]
for k in range(1, 6):
    out.append('    column integer "n%d"' % k)
out += ['    column real "Shift" format=(f12.5)', '    column check ""', "  end", "end", ""]
p261 = bullets["Page 261"]
laue_label = re.search(r'label 1010 "([^"]*)"', p261).group(1)
out += ["dialog 261 %s" % q(captions["261"]),
        "  row", "    label 1010 %s" % q(laue_label),
        "    combo 1284 items=%s" % q("|".join(c[1] for c in classes)), "  end",
        "  grid 1412 rows=1"]
for nm in classes[0][4].split()[:6]:
    out += ["    column real %s format=(f12.5)" % q(nm), '    column check ""']
out += ["  end", "end", ""]

open(sys.argv[3], "w", encoding="utf-8").write("\n".join(out))

sinc = ["// The Laue classes of the anisotropic shift coefficients: the combo's option and",
        "// text, the code kept in ModS, the grid's columns and the coefficients in grid",
        "// order. Written by tools/gen_pendrask_constraints.py; do not edit.",
        "struct shift_class {",
        "  int option;",
        "  std::string_view text;",
        "  int code, columns;",
        "  std::string_view coefficients;  // blank-separated",
        "};",
        "inline constexpr std::array<shift_class, 15> shift_classes = {{"]
for opt, name, code, ncols, coefs in classes:
    sinc.append('    {%d, "%s", %d, %d, "%s"},' % (opt, name, code, ncols, coefs))
sinc += ["}};", ""]
open(sys.argv[5], "w", encoding="utf-8").write("\n".join(sinc))

inc = ["// The texts of the 36 rotation parts the restraints' operator menus offer, and",
       "// the menu itself (39 options: a blank, the two frame headings, the operators).",
       "// Written by tools/gen_pendrask_constraints.py; do not edit.",
       "inline constexpr std::array<std::string_view, 36> operator_texts = {"]
inc += ['    "%s",' % texts[n] for n in range(1, 37)]
inc += ["};", "inline constexpr std::array<std::string_view, 39> operator_menu = {"]
inc += ['    "%s",' % m for m in menu]
inc += ["};", ""]
open(sys.argv[4], "w", encoding="utf-8").write("\n".join(inc))
