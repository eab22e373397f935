#!/usr/bin/env python3
"""Writes Pendrask's Anisotropic Microestructure Information dialog 198 with
its strain and size pages (resources/pendrask/pendrask_micro.kres) and the
Laue-class layouts of its quartic-strain and spherical-harmonics grids
(editor/pendrask_micro_tables.inc), from the program's description.

    python3 tools/gen_pendrask_micro.py DESCRIPTION.md \
        resources/pendrask/pendrask_micro.kres editor/pendrask_micro_tables.inc

DESCRIPTION holds the microstructure dialog and its Laue layouts. Rerun and
diff to check; the counts of every table are checked here.
"""
import re
import sys

quoted = re.compile(r'"([^"]*)"')


def fail(msg):
    sys.exit("gen_pendrask_micro: " + msg)


doc = open(sys.argv[1], encoding="utf-8").read().split("\n")


def part_of(title):
    start = next(i for i, l in enumerate(doc) if l.startswith("# Part ") and title in l)
    end = next(i for i in range(start + 1, len(doc)) if doc[i].startswith("# Part "))
    return doc[start:end]


def table(part, lead, count):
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


micro = part_of("Microstructure (size and strain)")
laue = part_of("Laue-class layouts")

# ---- the formulations of combo 1413
strs = table(micro, "The combo box 1413", 5)
str_texts = [quoted.findall(r[1])[0] for r in strs]
str_values = [int(r[2]) for r in strs]
if [int(r[0]) for r in strs] != [1, 2, 3, 4, 5]:
    fail("combo 1413: options 1 to 5")

# ---- the resource bullets
res = {}
for l in micro:
    m = re.match(r"- Page (\d+): ", l)
    if m:
        res[m.group(1)] = l
    elif l.startswith("*Dialog resources.* Dialog 198"):
        res["198"] = l
if sorted(res) != ["134", "198", "210"]:
    fail("dialog resources: dialog 198, pages 210 and 134")
d198 = res["198"]
caption = re.search(r'Dialog 198 \("([^"]*)"\)', d198).group(1)
model_label = re.search(r'"([^"]*)" combo 1413', d198).group(1)
top_pages = re.findall(r"the pages (\d+) \"([^\"]*)\" and (\d+) \"([^\"]*)\"", d198)[0]
buttons = re.findall(r'"([^"]*)" \((\d+)\)', d198)


def combo_options(text, combo):
    seg = text[text.index("combo %s" % combo):]
    seg = seg[:seg.index(", and tab control")]
    return [t for _, t in re.findall(r'(\d+) "([^"]*)"', seg)]


def sub_pages(text, tabs):
    seg = text[text.index("tab control %s" % tabs):]
    return re.findall(r'(\d{3}) "([^"]*)" \(', seg)


p210, p134 = res["210"], res["134"]
strain_models = combo_options(p210, 1310)
size_models = combo_options(p134, 1255)
strain_pages = sub_pages(p210, 1410)
size_pages = sub_pages(p134, 1290)
if len(strain_models) != 4 or len(size_models) != 4:
    fail("strain and size model combos: four options each")
if len(strain_pages) != 3 or len(size_pages) != 4:
    fail("strain pages 3, size pages 4, found %d, %d" % (len(strain_pages), len(size_pages)))
laue_label = re.search(r'"([^"]*)" combo 1392', p210).group(1)
rule_text = re.search(r'grid 1387 and the text "([^"]*)"', p134).group(1)
grid_titles = dict(re.findall(r'grid (\d+) \("([^"]*)"\)', p210))

# ---- the grids
grids = {r[0]: r[1:] for r in table(micro, "| grid | columns as defined", 9)}


def grid_lines(gid, rows=1):
    cols, fmt = grids[gid]
    fmt = quoted.findall(fmt)[0]
    lines = ["  grid %s rows=%d" % (gid, rows)]
    ticked = "+" in cols
    m = re.match(r'"(\D+)(\d+)"\+? to "\D+(\d+)"\+?', cols)
    if gid == "1387":
        for k in range(1, 6):
            lines.append('    column integer "n%d"' % k)
        lines += ['    column real "Sz" format=%s' % fmt, '    column check ""']
        return lines + ["  end"]
    if m and gid in ("1398", "1402", "1391", "1394"):
        stem, a, b = m.group(1), int(m.group(2)), int(m.group(3))
        names = ["%s%d" % (stem, k) for k in range(a, b + 1)]
        want = int(re.search(r"\((\d+) columns\)", cols).group(1)) // 2 if "columns)" in cols else len(names)
        # the templates hold as many pairs as the column count says
        names = names[:want]
    else:
        names = quoted.findall(cols)
    for nm in names:
        lines.append("    column real %s format=%s" % (q(nm), fmt))
        if ticked:
            lines.append('    column check ""')
    return lines + ["  end"]


want_cols = {"1385": 6, "1414": 2, "1247": 3, "1398": 18, "1402": 30, "1294": 3, "1387": 7, "1391": 18, "1394": 12}
for gid, n in want_cols.items():
    got = sum(1 for l in grid_lines(gid) if l.startswith("    column"))
    if got != n:
        fail("grid %s: %d columns, found %d" % (gid, n, got))

# ---- Laue tables
quartic = table(laue, "Quartic strain form, grid 1402", 10)
harmonic = table(laue, "Spherical-harmonics size broadening, grid 1391", 8)


def numbers(cell):
    a = [int(x) for x in re.findall(r"-?\d+", cell)]
    if " to " in cell:
        return list(range(a[0], a[1] + 1))
    return a


strain_classes = []  # option, text, code, n, columns, headers
for code, opt, cls, n, ncols, heads in quartic:
    codes, opts, texts = numbers(code), numbers(opt), quoted.findall(cls)
    names = quoted.findall(heads.split(";")[0])
    if not (len(codes) == len(opts) == len(texts)) or len(names) != int(n):
        fail("quartic row %s" % code)
    for c, o, t in zip(codes, opts, texts):
        strain_classes.append((o, t, c, int(n), int(ncols), names))
strain_classes.sort()
if [c[0] for c in strain_classes] != list(range(1, 16)):
    fail("quartic classes: options 1 to 15")
size_classes = []
for code, opt, cls, n, ncols, heads in harmonic:
    opts, texts, names = numbers(opt), quoted.findall(cls), quoted.findall(heads)
    if len(opts) != len(texts) or len(names) != int(n) or int(ncols) != 2 * int(n):
        fail("harmonic row %s" % code)
    for o, t in zip(opts, texts):
        size_classes.append((o, t, int(code), int(n), int(ncols), names))
size_classes.sort()
if [c[0] for c in size_classes] != list(range(1, 12)):
    fail("harmonic classes: options 1 to 11")

# ---- the resources
out = ["# Pendrask's Anisotropic Microestructure Information dialog with its strain",
       "# and size pages. Written by tools/gen_pendrask_micro.py; do not edit. Rerun",
       "# and diff to check.", "",
       "dialog 198 %s size=960x560" % q(caption),
       "  row", "    label 4198 %s" % q(model_label),
       "    combo 1413 items=%s" % q("|".join(str_texts)), "  end",
       "  tabs 1208 pages=%s,%s" % (top_pages[0], top_pages[2]),
       "  row"]
for text, bid in buttons:
    if bid in ("1342", "1343"):
        out.append("    button %s %s" % (bid, q(text)))
out += ["  end", '  button 1 "OK" default', '  button 2 "Cancel"', "end", ""]
out += ["dialog 210 %s" % q(top_pages[1]),
        "  group 4210 %s" % q(grid_titles["1385"])] + ["  " + l for l in grid_lines("1385")] + ["  endgroup",
        "  group 4211 %s" % q(grid_titles["1414"])] + ["  " + l for l in grid_lines("1414")] + ["  endgroup",
        "  row", "    label 5210 %s" % q(model_label),
        "    combo 1310 items=%s" % q("|".join(strain_models)), "  end",
        "  tabs 1410 pages=%s" % ",".join(p for p, _ in strain_pages), "end", ""]
out += ["dialog 134 %s" % q(top_pages[3]),
        "  row", "    label 5134 %s" % q(model_label),
        "    combo 1255 items=%s" % q("|".join(size_models)), "  end",
        "  tabs 1290 pages=%s" % ",".join(p for p, _ in size_pages), "end", ""]
page_grid = {"169": "1247", "244": "1398", "269": "1402", "205": "1294", "265": "1387", "280": "1391", "286": "1394"}
for page, cap in strain_pages + size_pages:
    out.append("dialog %s %s" % (page, q(cap)))
    if page == "269":
        out += ["  row", "    label 4269 %s" % q(laue_label),
                "    combo 1392 items=%s" % q("|".join(c[1] for c in strain_classes)), "  end"]
    if page == "280":
        out += ["  row", "    label 4280 %s" % q(laue_label),
                "    combo 1393 items=%s" % q("|".join(c[1] for c in size_classes)), "  end"]
    if page == "265":
        out.append("  label 4265 %s" % q(rule_text))
    out += grid_lines(page_grid[page], 9 if page == "265" else 1)
    out += ["end", ""]
open(sys.argv[2], "w", encoding="utf-8").write("\n".join(out))

inc = ["// The Laue classes of the microstructure dialog's quartic-strain (15 options)",
       "// and spherical-harmonics size (11 options) grids: the combo's option and",
       "// text, the model code, the number of coefficients, the grid's columns and",
       "// the coefficients' headers in grid order. Written by",
       "// tools/gen_pendrask_micro.py; do not edit.",
       "struct micro_class {",
       "  int option;",
       "  std::string_view text;",
       "  int code, n, columns;",
       "  std::string_view headers;  // blank-separated",
       "};"]
for name, classes in (("strain_classes", strain_classes), ("size_classes", size_classes)):
    inc.append("inline constexpr std::array<micro_class, %d> %s = {{" % (len(classes), name))
    for o, t, c, n, ncols, names in classes:
        inc.append('    {%d, "%s", %d, %d, %d, "%s"},' % (o, t, c, n, ncols, " ".join(names)))
    inc.append("}};")
inc.append("")
open(sys.argv[3], "w", encoding="utf-8").write("\n".join(inc))
