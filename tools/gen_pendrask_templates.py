#!/usr/bin/env python3
"""Writes Pendrask's two templates from the program's description: the
Simple Calculation Template dialog 213 with its pages 252 and 259, the
resolution-file editor dialog 305 with its pages 310, 309 and 308
(resources/pendrask/pendrask_templates.kres), and the tables of the editor's
lists and of the lines it writes (editor/pendrask_templates_tables.inc).

    python3 tools/gen_pendrask_templates.py DESCRIPTION.md resources/pendrask/pendrask_templates.kres \
        editor/pendrask_templates_tables.inc

Rerun and diff to check; the counts of every table are checked here.
"""
import re
import sys

doc = open(sys.argv[1], encoding="utf-8").read().split("\n")
quoted = re.compile(r'"([^"]*)"')


def fail(msg):
    sys.exit("gen_pendrask_templates: " + msg)


def part_of(title):
    start = next(i for i, l in enumerate(doc) if l.startswith("# Part ") and title in l)
    end = next(i for i in range(start + 1, len(doc)) if doc[i].startswith("# Part "))
    return doc[start:end]


def table(part, lead, count):
    """The rows of the first table after the line starting with lead."""
    first = next(i for i, l in enumerate(part) if l.strip().startswith(lead))
    while not part[first].strip().startswith("|"):
        first += 1
    rows = []
    for line in part[first + 2:]:
        if not line.strip().startswith("|"):
            break
        rows.append([c.strip() for c in line.strip()[1:-1].split("|")])
    if len(rows) != count:
        fail("table after %r: expected %d rows, found %d" % (lead, count, len(rows)))
    return rows


def line_of(part, lead):
    return next(l for l in part if l.startswith(lead))


def q(s):
    return '"' + s.replace('"', '""') + '"'


def c_str(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


out = ["# Pendrask's templates: the Simple Calculation Template dialog 213 and the",
       "# resolution-file editor dialog 305, with their pages. Written by",
       "# tools/gen_pendrask_templates.py; do not edit. Rerun and diff to check.", ""]

# ---- Simple Calculation Template, dialog 213
sc = part_of("Simple-calculation template")
caption = re.search(r'Dialog (\d+), caption "([^"]*)"', "\n".join(sc)).groups()
top = {r[0]: r for r in table(sc, "Dialog 213, caption", 6)}


def radios(text):
    return re.findall(r'(\d+) "([^"]*)"', text)


typ = radios(top["1015"][3])
imp = radios(top["1017"][3])
res = radios(top["1050"][3])
if len(typ) != 3 or len(imp) != 3 or len(res) != 3:
    fail("dialog 213: the group boxes' controls")
length = re.search(r"(\d+) characters", top["1050"][3]).group(1)
pages = radios(top["1388"][3])
if [p[0] for p in pages] != ["252", "259"]:
    pages = re.findall(r'pages (\d+) "([^"]*)" and (\d+) "([^"]*)"', "\n".join(sc))[0]
    pages = [(pages[0], pages[1]), (pages[2], pages[3])]
p252 = line_of(sc, "Page 252:")
p259 = line_of(sc, "Page 259:")
cell_cols = quoted.findall(re.search(r"grid 1372 \(one row; columns ([^)]*)\)", p252).group(1))
group_label = re.search(r'text field 1373 with label "([^"]*)"', p252).group(1)
magnetic = re.search(r'check box 1375 "([^"]*)"', p252).group(1)
spin = re.search(r'integer spin field 1390 with label "([^"]*)" \((\d+) to (\d+)', p252).groups()
ops = re.search(r"grid 1376 \((\d+) rows; columns (.*)\)\.$", p252).groups()
atoms = re.search(r"grid 1374 \((\d+) rows[^;]*; columns ([^)]*)\)", p259).groups()
mag = re.search(r"grid 1395 \((\d+) rows; columns ([^)]*)\)", p259).groups()
if len(cell_cols) != 6 or len(quoted.findall(atoms[1])) != 7 or len(quoted.findall(mag[1])) != 7:
    fail("dialog 213: the grids' columns")
if not ops[0] == atoms[0] == mag[0]:
    fail("dialog 213: the grids' rows")
# The three long grids are made 20 rows high here (so the pages fit under the
# three group boxes on a 1280 x 1024 screen) and given their rows at opening.
shown_rows = 20

out += ["dialog 213 %s size=1000x560" % q(caption[1]),
        "  group 1015 %s" % q(top["1015"][2].strip('"')), "    row"]
for i, (rid, text) in enumerate(typ):
    out.append("      radio %s %s%s" % (rid, q(text), " group" if i == 0 else ""))
out += ["    end", "  endgroup", "  group 1017 %s" % q(top["1017"][2].strip('"')), "    row"]
for rid, text in imp:
    out.append("      button %s %s" % (rid, q(text)))
out += ["    end", "  endgroup",
        "  group 1050 %s" % q(top["1050"][2].strip('"')),
        "    row",
        "      radio %s %s group" % (res[0][0], q(res[0][1])),
        "      radio %s %s" % (res[1][0], q(res[1][1])),
        '      edit 1370 "" length=%s disabled' % length,
        "      button 1105 %s disabled" % q(res[2][1]),
        "    end",
        "  endgroup",
        "  tabs 1388 pages=252,259",
        '  button 1 "OK" default',
        '  button 2 "Cancel"',
        "end", ""]
out += ["dialog 252 %s columns=1" % q(pages[0][1]),
        "  grid 1372 rows=1"]
out += ['    column real %s format=(f11.%d)' % (q(c), 6 if i < 3 else 3) for i, c in enumerate(cell_cols)]
out += ["  end",
        "  row", "    label 2521 %s" % q(group_label), '    edit 1373 "" length=20', "  end",
        "  check 1375 %s" % q(magnetic),
        "  row", "    label 2522 %s" % q(spin[0]),
        '    integer 1390 "0" range=%s..%s disabled' % (spin[1], spin[2]), "  end",
        "  grid 1376 rows=%d disabled" % shown_rows]
kinds = {"Num": "integer", "Symmetry": "text", "Phase": "real"}
for c in quoted.findall(ops[1]):
    out.append("    column %s %s%s" % (kinds[c], q(c), " length=80" if c == "Symmetry" else ""))
out += ["  end", "end", "",
        "dialog 259 %s columns=1" % q(pages[1][1]),
        "  grid 1374 rows=%d" % shown_rows]
for c in quoted.findall(atoms[1]):
    out.append("    column %s %s%s" % ("text" if c in ("Name", "Type") else "real", q(c),
                                     "" if c in ("Name", "Type") else " format=(f10.5)"))
out += ["  end", "  grid 1395 rows=%d disabled" % shown_rows]
for c in quoted.findall(mag[1]):
    out.append('    column real %s' % q(c))
out += ["  end", "end", ""]
labelled = re.search(r'the first (\w+) labelled "([^"]*)1" to "([^"]*)5"', p259).groups()
if labelled[0] != "five":
    fail("grid 1374: the row labels")

# ---- Resolution-file editor, dialog 305
ir = part_of("Resolution-file template editor")
caption = re.search(r'Dialog (\d+), caption "([^"]*)"', "\n".join(ir)).groups()
top = {r[0]: r for r in table(ir, "Dialog 305, caption", 10)}
p310 = table(ir, 'Page 310 "X-Ray / Neutron (CW)":', 9)
p309 = table(ir, 'Page 309 "T.O.F.":', 9)
profiles = table(ir, "Profiles of list 1470", 13)
page_names = re.findall(r'pages (\d+) "([^"]*)", (\d+) "([^"]*)", (\d+) "([^"]*)"', top["1131"][3])[0]
pages = [(page_names[0], page_names[1]), (page_names[2], page_names[3]), (page_names[4], page_names[5])]
title_len = re.search(r"\((\d+) characters\)", top["1463"][3]).group(1)
name_len = re.search(r"\((\d+) characters\)", top["1460"][3]).group(1)
ireso = re.search(r"range (-?\d+) to (-?\d+)", top["1488"][3]).groups()
out += ["dialog 305 %s size=1000x900" % q(caption[1]),
        "  group 1015 %s" % q(top["1015"][2].strip('"')),
        "    row",
        '      edit 1460 "" length=%s' % name_len,
        "      button 1105 %s" % q(top["1105"][2].strip('"')),
        "      button 1459 %s" % q(top["1459"][2].strip('"')),
        "      button 1458 %s" % q(top["1458"][2].strip('"')),
        "    end",
        "  endgroup",
        "  group 1025 %s" % q(top["1025"][2].strip('"')),
        "    row",
        "      label 3051 %s" % q(quoted.findall(top["1463"][1])[0]),
        '      edit 1463 "" length=%s' % title_len,
        "    end",
        "    row",
        "      label 3052 %s" % q(quoted.findall(top["1488"][1])[0]),
        '      integer 1488 "" range=%s..%s' % ireso,
        "    end",
        "  endgroup",
        "  tabs 1131 pages=%s" % ",".join(p[0] for p in pages),
        "  button 1486 %s" % q(top["1486"][2].strip('"')),
        "end", ""]

profile_texts = [quoted.findall(r[1])[0] for r in profiles]
job_texts = quoted.findall(p310[0][2])
geom_texts = quoted.findall(p310[3][2])
if len(job_texts) != 6 or len(geom_texts) != 6:
    fail("page 310: the job and geometry lists")


def grid_line(gid, text, rows=1):
    cols = quoted.findall(text)
    return ["  grid %s rows=%d" % (gid, rows)] + ['    column real %s' % q(c) for c in cols] + ["  end"]


def keyword_rows(rows, page):
    lines = []
    for r in rows:
        cid, name = re.match(r'(\d+) "([^"]*)"', r[0]).groups()
        lines += ["  row", "    check %s %s" % (cid, q(name))]
        val = r[1]
        grid = []
        if val.startswith("list 1465"):
            lines.append("    combo 1465 items=%s" % q("|".join(job_texts)))
        elif val.startswith("list 1470"):
            lines.append("    combo 1470 items=%s" % q("|".join(profile_texts)))
            grid = grid_line(1461, r[2])
        elif val.startswith("list 1499"):
            fmt = re.search(r'"(\([^)]*\))"', val).group(1)
            lines.append("    combo 1499 items=%s" % q("|".join(geom_texts)))
            lines.append('    real 1500 "" format=%s' % fmt)
        elif val.startswith("real field"):
            fid = re.search(r"real field (\d+)", val).group(1)
            fmt = re.search(r'"(\([^)]*\))"', val).group(1)
            init = re.search(r'initial "([^"]*)"', val)
            lines.append('    real %s %s format=%s' % (fid, q(init.group(1) if init else ""), fmt))
        elif val.startswith("grid"):
            gid = re.search(r"grid (\d+)", val).group(1)
            rows_n = 2 if "2 rows" in val else 1
            grid = grid_line(gid, r[2], rows_n)
        else:
            fail("page %d: %r" % (page, val))
        lines.append("  end")
        if len(lines) >= 3 and lines[-3] == "  row" and lines[-1] == "  end" and lines[-2].startswith("    check"):
            lines[-3:] = [lines[-2][2:]]  # a check box alone above its grid
        lines += grid
    return lines


out += ["dialog 310 %s" % q(pages[0][1])] + keyword_rows(p310, 310) + ["end", ""]
out += ["dialog 309 %s" % q(pages[1][1])] + keyword_rows(p309, 309) + ["end", ""]
p308 = line_of(ir, 'Page 308 "Gaussian - Lorentzian Table":')
spin = re.search(r'integer spin field 1493 "([^"]*)" \(range (\d+) to (\d+), initial "([^"]*)"\)', p308).groups()
grid = re.search(r"grid 1489 of (\d+) rows and (\d+) columns (.*?) \(the", p308).groups()
cols = quoted.findall(grid[2])
if len(cols) != int(grid[1]):
    fail("grid 1489: columns")
out += ["dialog 308 %s" % q(pages[2][1]),
        "  row", "    label 3081 %s" % q(spin[0]), "    integer 1493 %s range=%s..%s" % (q(spin[3]), spin[1], spin[2]),
        "  end", "  grid 1489 rows=%s" % grid[0]]
out += ["    column %s %s" % ("integer" if c == "N" else "real", q(c)) for c in cols]
out += ["  end", "end"]
open(sys.argv[2], "w", encoding="utf-8").write("\n".join(out) + "\n")

# ---- the tables of the editor's code
uvw = re.search(r'grid 1485, 2 rows labelled "([^"]*)" and "([^"]*)"', p310[8][1]).groups()
inc = ["// The lists of the resolution-file editor and the comment lines it writes,",
       "// in their order. Written by tools/gen_pendrask_templates.py; do not edit.",
       "inline constexpr std::array<int, %d> prof_of_option = {%s};" % (len(profiles),
                                                                       ", ".join(r[2] for r in profiles)),
       "inline constexpr std::array<std::string_view, 2> uvw_row_labels = {%s, %s};" % (c_str(uvw[0]), c_str(uvw[1]))]
# The JOBT words and the GEOM words of Load (number n = position n).
load_rows = {r[0]: r for r in table(ir, "| Keyword | Read after it |", 13)}
jobt_words = re.findall(r'"([A-Z]+)" (\d)', load_rows["JOBT"][1])
geom_words = re.findall(r'"([A-Z]+)" (\d)', load_rows["GEOM"][1])
if [int(n) for _, n in jobt_words] != list(range(1, 7)) or [int(n) for _, n in geom_words] != list(range(1, 7)):
    fail("Load: the JOBT and GEOM words")
inc.append("inline constexpr std::array<std::string_view, 6> jobt_words = {%s};" %
           ", ".join(c_str(w) for w, _ in jobt_words))
inc.append("inline constexpr std::array<std::string_view, 6> geom_words = {%s};" %
           ", ".join(c_str(w) for w, _ in geom_words))
save = "\n".join(ir)
cw = table(ir, "| Block | Comment line | Data line |", 8)
tof_start = next(i for i, l in enumerate(ir) if "6. Kinds 5 and 6, each block only" in l)
tof = table(ir[tof_start:], "| Block | Comment line | Data line |", 8)


def comment(cell):
    return quoted.findall(cell)


cw_c = {r[0]: comment(r[1]) for r in cw}
tof_c = {r[0]: comment(r[1]) for r in tof}
inc.append("// CW blocks (UVW: the comment of kind -1, then of the other kinds).")
for k in ("PROF", "WAVE", "GEOM", "THRG", "CTHM", "RKK", "ASYM", "UVW"):
    t = cw_c[k]
    if k == "UVW":
        if len(t) != 2:
            fail("UVW comments")
        inc.append("inline constexpr std::string_view comment_uvw_eta = %s, comment_uvw = %s;" % (c_str(t[0]),
                                                                                                   c_str(t[1])))
    else:
        inc.append("inline constexpr std::string_view comment_%s = %s;" % (k.lower(), c_str(t[0])))
inc.append("// T.O.F. blocks (D2TOF: the comment of kind 5, then of kind 6).")
for k in ("TWOTH", "TOFRG", "D2TOF", "SIGMA", "GAMMA", "D2TOT", "ALFBE", "ALFBT"):
    t = tof_c[k]
    if k == "D2TOF":
        inc.append("inline constexpr std::string_view comment_d2tof5 = %s, comment_d2tof6 = %s;" % (c_str(t[0]),
                                                                                                     c_str(t[1])))
    else:
        inc.append("inline constexpr std::string_view comment_%s = %s;" % (k.lower(), c_str(t[0])))
table_lines = re.search(r'5\. Kind 4: "([^"]*)"; n as I4; "([^"]*)"', save).groups()
inc.append("inline constexpr std::string_view comment_points = %s, comment_table = %s;" %
           (c_str(table_lines[0]), c_str(table_lines[1])))
jobt_comment = re.search(r'JOBT is checked: "([^"]*)"', save).group(1)
inc.append("inline constexpr std::string_view comment_jobt = %s;" % c_str(jobt_comment))
inc.append("inline constexpr int template_grid_rows = %s;  // grids 1374, 1376, 1395 at opening" % ops[0])
open(sys.argv[3], "w", encoding="utf-8").write("\n".join(inc) + "\n")
