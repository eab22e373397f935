#!/usr/bin/env python3
"""Writes Pendrask's Refinement Information dialog 104 with its pattern and
phase tabs, the instrumental (131) and micro-absorption (132) dialogs of a
pattern, and the background dialogs 127 and 128 from the program's
descriptions (resources/pendrask/pendrask_refinement.kres), with the layout
tables the code needs (editor/pendrask_refinement_tables.inc).

    python3 tools/gen_pendrask_refinement.py DESCRIPTION-A.md DESCRIPTION-B.md \
        resources/pendrask/pendrask_refinement.kres editor/pendrask_refinement_tables.inc

DESCRIPTION-A holds the Refinement dialog and the pattern sub-dialogs,
DESCRIPTION-B the tab pages and the background sub-dialogs. Rerun and diff
to check; the counts of every table are checked here.
"""
import os
import re
import sys

quoted = re.compile(r'"([^"]*)"')


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pendrask_tables as pt  # noqa: E402

pt.program = "gen_pendrask_refinement"
fail, load, table, q = pt.fail, pt.load, pt.table, pt.q
line_with = pt.line_with
part_of = pt.part_of


doc_a, doc_b = load(sys.argv[1]), load(sys.argv[2])


def first_quoted(s):
    return quoted.findall(s)[0]


# ---- Refinement Information, dialog 104
ref = part_of(doc_a, "Refinement dialog")
controls = {r[0]: r for r in table(ref, "Controls of dialog 104", 12)}
combo_items = quoted.findall(line_with(ref, "The three items of combo 1041"))
if len(combo_items) != 3:
    fail("combo 1041: three items")
tab_sets = table(ref, "Tab sets. Each tab", 2)
pattern_pages = [int(x) for x in tab_sets[0][2].split(", ")]
phase_pages = [int(x) for x in tab_sets[1][2].split(", ")]
if len(pattern_pages) != 7 or len(phase_pages) != 8:
    fail("tab sets: 7 pattern pages and 8 phase pages")
pages_b = part_of(doc_b, "Refinement dialog pattern and phase tab pages")
check_pat = table(pages_b, "| pattern | 1 |", 1)[0][1:]
check_pha = table(pages_b, "| phase | 1 |", 1)[0][1:]
if [int(x) for x in check_pat] != pattern_pages or [int(x) for x in check_pha] != phase_pages:
    fail("the two descriptions give other page numbers")
# Phases 9 to 16 get pages of their own, numbered after the eighth's kind.
extra_phase_pages = list(range(401, 409))
pattern_tab = table(ref, "Pattern tab k (patterns 1 to 7):", 5)
phase_tab = table(ref, "Phase tab k (phases 1 to 8):", 7)


def label(row):
    return first_quoted(row[2])


def group_of(row):
    m = re.search(r'\(group "([^"]*)"\)', " ".join(row[1:3]))
    return m.group(1) if m else None


spin_range = re.search(r"range (\d+) to (\d+)", controls["1045"][1]).groups()
eps = controls["1049"]
eps_labels = quoted.findall(eps[2])
fmt = re.search(r'"(\(f[0-9.]+\))"', eps[4]).group(1)
radios = quoted.findall(controls["1212, 1213"][2])
out = ["# Pendrask's Refinement Information dialog 104, its pattern and phase tabs, the",
       "# instrumental, micro-absorption and background dialogs of a pattern. Written by",
       "# tools/gen_pendrask_refinement.py; do not edit. Rerun and diff to check.", "",
       'dialog 104 "Refinement Information" size=900x640',
       "  row",
       "    label 4101 %s" % q(label(controls["1045"])),
       '    integer 1045 "" range=%s..%s' % spin_range,
       "  end",
       "  group 4102 %s" % q(group_of(eps)),
       "    row",
       "      label 4103 %s" % q(eps_labels[0]),
       '      real 1049 "" format=%s' % fmt,
       "      label 4104 %s" % q(eps_labels[1]),
       "    end",
       "  endgroup",
       "  row",
       "    label 4105 %s" % q(label(controls["1041"])),
       "    combo 1041 items=%s" % q("|".join(combo_items)),
       "  end",
       "  check 1059 %s" % q(label(controls["1059"])),
       "  group 4106 %s columns=4" % q(group_of(controls["1052"]))]
for c in ("1052", "1054", "1053", "1055"):
    out += ["    label %d %s" % (4100 + int(c) - 1040, q(label(controls[c]))),
            '    real %s "" format=%s' % (c, re.search(r'"(\([^"]*\))"', controls[c][4]).group(1))]
out += ["  endgroup",
        "  group 4107 %s" % q(group_of(controls["1212, 1213"])),
        "    row",
        "      radio 1212 %s group" % q(radios[0]),
        "      radio 1213 %s" % q(radios[1]),
        "    end",
        "  endgroup",
        "  tabs 1051 pages=%s" % ",".join(str(p) for p in pattern_pages),
        "  tabs 1093 pages=%s" % ",".join(str(p) for p in phase_pages + extra_phase_pages),
        '  button 1 "OK" default',
        '  button 2 "Cancel"',
        "end"]

pt = {r[0]: r for r in pattern_tab}
weights = quoted.findall(pt["1209, 1210, 1211"][2])
wgroup = group_of(pt["1209, 1210, 1211"])
ste_range = re.search(r"range (\d+) to (\d+)", pt["1094"][1]).groups()
for k, page in enumerate(pattern_pages):
    out += ["", 'dialog %d "Pattern %d"' % (page, k + 1),
            "  group 1015 %s" % q(wgroup),
            "    radio 1209 %s group" % q(weights[0]),
            "    radio 1210 %s" % q(weights[1]),
            "    radio 1211 %s" % q(weights[2]),
            "  endgroup",
            "  row",
            "    label 1010 %s" % q(label(pt["1094"])),
            '    integer 1094 "0" range=%s..%s' % ste_range,
            "  end",
            "  row"]
    for c in ("1125", "1127", "1126"):
        out.append("    button %s %s" % (c, q(label(pt[c]))))
    out += ["  end", "end"]

ph = {r[0]: r for r in phase_tab}
pgroup = re.search(r'\(group "([^"]*)"\)', ph["1190 to 1196"][1]).group(1)
pradios = quoted.findall(ph["1190 to 1196"][1])
if pradios[0] != "1" or pradios[1] != "7":
    fail("phase tab: radios 1 to 7")
for k, page in enumerate(phase_pages + extra_phase_pages):
    out += ["", 'dialog %d "Phase %d"' % (page, k + 1), "  row"]
    for c in ("1034", "1273", "1271"):
        out.append("    button %s %s" % (c, q(label(ph[c]))))
    out += ["  end", "  row"]
    for c in ("1346", "1383", "1396"):
        out.append("    button %s %s" % (c, q(label(ph[c]))))
    out += ["  end", "  group 1015 %s" % q(pgroup), "    row"]
    for i in range(7):
        out.append("      radio %d \"%d\"%s" % (1190 + i, i + 1, " group" if i == 0 else ""))
    out += ["    end", "  endgroup", "end"]

# ---- Instrumental and micro-absorption dialogs, 131 and 132
sub = part_of(doc_a, "Pattern refinement sub-dialogs")
inst_caption = re.search(r'Instrumental dialog \(dialog 131, resource caption "([^"]*)"\)', "\n".join(sub)).group(1)
inst = table(sub, "| `Uni` | Group caption |", 4)
thermal_line = next(l for l in sub if "fill grid 1416" in l)
thermal = quoted.findall(thermal_line.split("five pairs", 1)[1].split(")", 1)[0])
if len(thermal) != 5:
    fail("grid 1416: five pairs")
thermal_fmt = re.search(r'format "(\([^"]*\))"', thermal_line).group(1)
abs_caption = re.search(r'Micro-absorption dialog \(dialog 132, caption "([^"]*)"\)', "\n".join(sub)).group(1)
abs_line = next(l for l in sub if "Check box 1344" in l)
abs_check = first_quoted(abs_line)
abs_cols = quoted.findall(abs_line.split("pairs", 1)[1])[:3]
abs_fmt = re.search(r'format "(\([^"]*\))"', abs_line).group(1)
buttons = dict(re.findall(r'"([^"]*)" \((\d+)\)', line_with(sub, "   - \"Refine All\" (1342)")))
if buttons != {"Refine All": "1342", "Fix All": "1343"}:
    fail("Refine All / Fix All buttons")
# The captions the description leaves to the implementer: the thermal TOF model's.
tof10_upper = "T.O.F. epithermal (TOF vs D_Spacing -> quadratic)"
tof10_lower = "T.O.F. thermal (TOF vs D_Spacing -> crossover)"


def caption_of(row):
    c = quoted.findall(row[1])
    return c[0] if c else tof10_upper


def col_label(cell):
    return first_quoted(cell)


uni0 = inst[0]
out += ["", "dialog 131 %s size=900x300" % q(inst_caption),
        "  group 1345 %s" % q(caption_of(uni0)),
        "    grid 1415 rows=1"]
for c in uni0[2:6]:
    out += ["      column real %s format=%s" % (q(col_label(c)), uni0[6].strip('"')),
            '      column check ""']
out += ["    end", "  endgroup",
        "  group 4131 %s" % q(tof10_lower),
        "    grid 1416 rows=1"]
for c in thermal:
    out += ["      column real %s format=%s" % (q(c), thermal_fmt), '      column check ""']
out += ["    end", "  endgroup",
        "  row", '    button 1342 "Refine All"', '    button 1343 "Fix All"', "  end",
        '  button 1 "OK" default', '  button 2 "Cancel"', "end",
        "", "dialog 132 %s" % q(abs_caption),
        "  check 1344 %s" % q(abs_check),
        "  grid 1103 rows=1"]
for c in abs_cols:
    out += ["    column real %s format=%s" % (q(c), abs_fmt), '    column check ""']
out += ["  end",
        "  row", '    button 1342 "Refine All"', '    button 1343 "Fix All"', "  end",
        '  button 1 "OK" default', '  button 2 "Cancel"', "end"]

# ---- Background dialogs, 128 (coefficients) and 127 (points)
bkg = part_of(doc_b, "Background sub-dialogs")
text_b = "\n".join(bkg)
coef_grids = table(bkg, "| grid | group box", 3)
coef_fmt = "(g12.5)" if "general format 12 wide with 5 significant digits" in text_b else fail("coefficient format")
d128 = re.search(r'Dialog 128 \(caption "([^"]*)"; buttons 1 "OK", 2 "Cancel", 1342 "Refine All", 1343 "Fix All"\)',
                 text_b)
if not d128:
    fail("dialog 128 caption and buttons")
out += ["", "dialog 128 %s" % q(d128.group(1))]
groups = {}
for g in coef_grids:
    m = re.match(r'(\d+) "([^"]*)"', g[1])
    if m:
        key = m.groups()
    elif g[1] == "%s (same group)" % key[0]:
        pass
    else:
        fail("grid %s: its group" % g[0])
    groups.setdefault(key, []).append(g)
for (gid, caption), grids in groups.items():
    out.append("  group %s %s" % (gid, q(caption)))
    for g in grids:
        first, last = quoted.findall(g[2])
        lead, a = first.split("_")
        b = last.split("_")[1]
        names = ["%s_%d" % (lead, i) for i in range(int(a), int(b) + 1)]
        if len(names) != 6:
            fail("grid %s: six pairs" % g[0])
        out.append("    grid %s rows=1" % g[0])
        for n in names:
            out += ["      column real %s format=%s" % (q(n), coef_fmt), '      column check ""']
        out.append("    end")
    out.append("  endgroup")
out += ["  row", '    button 1342 "Refine All"', '    button 1343 "Fix All"', "  end",
        '  button 1 "OK" default', '  button 2 "Cancel"', "end"]
d127 = next(l for l in bkg if l.startswith("Dialog 127"))
caption127 = re.search(r'caption "([^"]*)"', d127).group(1)
radios = re.findall(r'(\d+) "([^"]*)"', d127.split("radio buttons", 1)[1].split(" in the group")[0])
rgroup = re.search(r'in the group "([^"]*)"', d127).group(1)
count = re.search(r'"([^"]*)" with the integer spin (\d+)', d127).groups()
gcols = re.search(r'grid (\d+) with 3 columns \("([^"]*)" real, "([^"]*)" real, then a check box\) and (\d+) rows',
                  d127).groups()
pbuttons = re.findall(r'(\d+) "([^"]*)"', d127.split("; buttons", 1)[1])
if [b[0] for b in pbuttons] != ["1", "2", "1342", "1343", "1506"]:
    fail("dialog 127: buttons")
point_fmt = "(f12.3)" if "fixed-point, 12 wide with 3 decimals" in d127 else fail("point format")
out += ["", "dialog 127 %s" % q(caption127),
        "  group 4127 %s" % q(rgroup), "    row",
        "      radio %s %s group" % (radios[0][0], q(radios[0][1])), "      radio %s %s" % (radios[1][0], q(radios[1][1])), "    end", "  endgroup",
        "  row", "    label 4128 %s" % q(count[0]),
        # The job holds at most 200 points: the count field takes no more.
        '    integer %s "2" range=2..200' % count[1], "  end",
        "  grid %s rows=%s" % (gcols[0], gcols[3]),
        "    column real %s format=%s" % (q(gcols[1]), point_fmt),
        "    column real %s format=%s" % (q(gcols[2]), point_fmt),
        '    column check ""', "  end",
        "  row"] + ["    button %s %s" % (b[0], q(b[1])) for b in pbuttons[2:]] + ["  end",
        '  button 1 "OK" default', '  button 2 "Cancel"', "end"]
titles = table(bkg, "| `Nba` | title text before", 7)


def pair_columns(spec, fmt, indent):
    """Grid columns from a description: each quoted header, a check column after one marked "+"."""
    cols = []
    for name, plus in re.findall(r'"([^"]*)"(\+?)', spec):
        cols.append('%scolumn real %s format=%s' % (indent, q(name), fmt))
        if plus:
            cols.append('%scolumn check ""' % indent)
    return cols


# ---- Profile Parameters, dialog 200, and its three tabs
prof = part_of(doc_b, "Phase profile refinement dialog")
pgrids = {r[0]: r for r in table(prof, "| grid | page | columns as defined", 10)}
res_line = line_with(prof, "*Dialog resources.* Dialog 200")
pcap = re.search(r'Dialog 200 \("([^"]*)"\)', res_line).group(1)
pgroups = dict((g, c) for c, g in re.findall(r'group "([^"]*)" with grid (\d+)', res_line))
ppages = re.findall(r'(\d+) "([^"]*)"', res_line.split("pages", 1)[1].split(";")[0])
if [p[0] for p in ppages] != ["143", "266", "287"]:
    fail("dialog 200: pages")
spin_line = line_with(prof, "Page 287 also holds")
spins = re.findall(r'integer spin (\d+) "([^"]*)"', spin_line)
axes_range = re.search(r"range (\d+) to (\d+)", spin_line).groups()


def fmt_of(g):
    return quoted.findall(g[3])[0]


def grid_of(gid, rows=1, indent="  "):
    g = pgrids[gid]
    if gid == "1378":
        cols = []
        for i, name in enumerate(quoted.findall(g[2])):
            cols += ['%s  column real %s format=%s' % (indent, q(name), "(f11.6)" if i < 3 else "(f11.3)"),
                     '%s  column check ""' % indent]
    else:
        cols = pair_columns(g[2].split("(18 columns)")[0], fmt_of(g), indent + "  ")
    return ["%sgrid %s rows=%d" % (indent, gid, rows)] + cols + ["%send" % indent]


if len(pair_columns(pgrids["1381"][2], "x", "")) != 18:
    fail("grid 1381: 18 columns")
out += ["", "dialog 200 %s size=900x640" % q(pcap)]
for gid in ("1266", "1378"):
    out += ["  group %d %s" % (4200 + int(gid) % 100, q(pgroups[gid]))] + grid_of(gid, indent="    ") + ["  endgroup"]
out += ["  tabs 1441 pages=143,266,287",
        "  row", '    button 1342 "Refine All"', '    button 1343 "Fix All"', "  end",
        '  button 1 "OK" default', '  button 2 "Cancel"', "end"]
fwhm_caption = re.search(r'143 \(caption "([^"]*)"\)', pgrids["1381"][1]).group(1)
shape_caption = re.search(r'143 \(caption "([^"]*)"\)', pgrids["1380"][1]).group(1)
second = re.search(r'tick box 1104 "([^"]*)"', pgrids["1222"][1]).group(1)
out += ["", "dialog 143 %s" % q(ppages[0][1]),
        "  group 4143 %s" % q(fwhm_caption)] + grid_of("1381", indent="    ") + ["  endgroup",
        "  group 4144 %s" % q(shape_caption)] + grid_of("1380", indent="    ") + ["  endgroup",
        "  check 1104 %s" % q(second)] + grid_of("1222") + ["end"]
out += ["", "dialog 266 %s" % q(ppages[1][1])] + grid_of("1382") + grid_of("1383") + grid_of("1384") + ["end"]
out += ["", "dialog 287 %s" % q(ppages[2][1]),
        "  row", "    label 4287 %s" % q(spins[0][1]), '    integer %s "1" range=%s..%s' % (spins[0][0], *axes_range),
        "  end", "  row", "    label 4288 %s" % q(spins[1][1]), '    integer %s "0"' % spins[1][0], "  end"]
out += grid_of("1068") + grid_of("1069", rows=int(re.search(r"(\d+) rows", pgrids["1069"][1]).group(1))) + ["end"]

# ---- Integrate Intensity, dialog 194
inten = part_of(doc_b, "Integrated-intensity refinement dialog")
ig = {r[0]: r for r in table(inten, "| grid | columns (value headers", 3)}
ires = line_with(inten, "- Dialog 194")
icap = re.search(r'Dialog 194 \("([^"]*)"\)', ires).group(1)
igroups = dict((g, c) for c, g in re.findall(r'group "([^"]*)" with grid (\d+)', ires))
out += ["", "dialog 194 %s" % q(icap)]
for n, gid in enumerate(("1267", "1359", "1369")):
    g = ig[gid]
    out += ["  group %d %s" % (4191 + n, q(igroups[gid])), "    grid %s rows=1" % gid]
    if gid == "1267":
        for i, name in enumerate(quoted.findall(g[1])):
            out.append('      column real %s format=%s' % (q(name), "(f10.5)" if i < 3 else "(f10.2)"))
    else:
        out += pair_columns(g[1], quoted.findall(g[2])[0], "      ")
    out += ["    end", "  endgroup"]
out += ["  row", '    button 1342 "Refine All"', '    button 1343 "Fix All"', "  end",
        '  button 1 "OK" default', '  button 2 "Cancel"', "end"]

open(sys.argv[3], "w", encoding="utf-8").write("\n".join(out) + "\n")

# ---- the tables of the code
inc = ["// The layout tables of the Refinement dialog and its pattern sub-dialogs.",
       "// Written by tools/gen_pendrask_refinement.py; do not edit."]
inc.append("inline constexpr std::array<int, 7> pattern_pages = {%s};" % ", ".join(map(str, pattern_pages)))
inc.append("inline constexpr std::array<int, 16> phase_pages = {%s};"
           % ", ".join(map(str, phase_pages + extra_phase_pages)))
inc.append("struct instrumental_layout {")
inc.append("  std::string_view caption;")
inc.append("  std::array<std::string_view, 4> labels;")
inc.append("  std::string_view format;")
inc.append("};")
inc.append("// Uni 0, Uni 1 with Npr 10, Uni 1 otherwise, Uni 2.")
inc.append("inline constexpr std::array<instrumental_layout, 4> instrumental_layouts = {{")
for row in inst:
    labels = ", ".join('"%s"' % col_label(c) for c in row[2:6])
    inc.append('    {"%s", {%s}, "%s"},' % (caption_of(row), labels, row[6].strip('"')))
inc.append("}};")
inc.append('inline constexpr std::string_view thermal_format = "%s";' % thermal_fmt)
inc.append('inline constexpr std::string_view absorption_format = "%s";' % abs_fmt)
shape_rows = table(prof, "| `Npr` | column 1 | column 3 |", 9)
inc.append("// The shape grid of a constant-wavelength pattern by Npr: header and slot of")
inc.append("// value columns 1, 3, 5, 7 (slot 0: no value; header \"\": the template's) and")
inc.append("// the read-only columns from..to (0: none).")
inc.append("struct shape_layout {")
inc.append("  int npr_lo, npr_hi;")
inc.append("  std::array<std::string_view, 4> headers;")
inc.append("  std::array<int, 4> slots;")
inc.append("  int ro_from, ro_to;")
inc.append("};")
inc.append("inline constexpr std::array<shape_layout, %d> shape_layouts = {{" % (len(shape_rows) - 1))
for row in shape_rows[:-1]:
    m = re.match(r"(\d+)(?: to (\d+))?$", row[0]) or re.match(r"(\d+), \d+, (\d+)$", row[0])
    if not m:
        fail("shape row %r" % row[0])
    lo, hi = int(m.group(1)), int(m.group(2) or m.group(1))
    heads, slots = [], []
    for c in row[1:5]:
        if c == "blank" or c == "":
            heads.append('" "')
            slots.append(0)
        else:
            h, sl = re.match(r'"([^"]*)", slot (\d+)', c).groups()
            heads.append('"%s"' % h)
            slots.append(int(sl))
    ro = row[5].split(";")[0]
    r = re.match(r"(\d+)(?: to |, )(\d+)", ro)
    ro_from, ro_to = (int(r.group(1)), int(r.group(2))) if r else (0, 0)
    inc.append("    {%d, %d, {%s}, {%s}, %d, %d}," % (lo, hi, ", ".join(heads), ", ".join(map(str, slots)), ro_from, ro_to))
inc.append("}};")
if shape_rows[-1][0] != "any other":
    fail("shape table: the last row")
inc.append('inline constexpr std::string_view coefficient_format = "%s", point_format = "%s";' % (coef_fmt, point_fmt))
inc.append("// The background dialogs' titles by Nba (then \"Pattern \", the number and a blank).")
inc.append("struct background_title {")
inc.append("  int lo, hi;  // Nba from lo to hi")
inc.append("  std::string_view text;")
inc.append("};")
inc.append("inline constexpr std::array<background_title, %d> background_titles = {{" % len(titles))
for row in titles:
    key = row[0].strip("`")
    m = re.match(r"(-?\d+) or more", key)
    n = re.match(r"(-?\d+) or less", key)
    lo, hi = (int(m.group(1)), 1000) if m else (-1000, int(n.group(1))) if n else (int(key), int(key))
    inc.append('    {%d, %d, "%s"},' % (lo, hi, first_quoted(row[1])))
inc.append("}};")
open(sys.argv[4], "w", encoding="utf-8").write("\n".join(inc) + "\n")
