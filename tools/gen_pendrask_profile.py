#!/usr/bin/env python3
"""Writes Pendrask's pattern sub-dialogs from the program's description: the
Profile Data Information dialog 300 with its pages 304, 303, 109; the
Background Information dialog 118; the excluded regions dialog 119; the
Pattern Diffraction Geometry dialog 302 with its pages 121, 301. Out:
resources/pendrask/pendrask_profile.kres and the value tables of their radios
and lists, editor/pendrask_profile_tables.inc.

    python3 tools/gen_pendrask_profile.py DESCRIPTION.md resources/pendrask/pendrask_profile.kres \
        editor/pendrask_profile_tables.inc

Rerun and diff to check; the counts of every table are checked here.
"""
import re
import sys

doc = open(sys.argv[1], encoding="utf-8").read().split("\n")
quoted = re.compile(r'"([^"]*)"')


def fail(msg):
    sys.exit("gen_pendrask_profile: " + msg)


def section(title):
    start = next(i for i, l in enumerate(doc) if l.startswith("# Part ") and title in l)
    end = next(i for i in range(start + 1, len(doc)) if doc[i].startswith("# Part "))
    return doc[start:end]


def table(part, header, count):
    start = next(i for i, l in enumerate(part) if l.startswith(header))
    rows = []
    for line in part[start + 2:]:
        if not line.startswith("|"):
            break
        rows.append([c.strip() for c in line.strip()[1:-1].split("|")])
    if len(rows) != count:
        fail("table %s: expected %d rows, found %d" % (header, count, len(rows)))
    return rows


def line_with(part, text):
    return next(l for l in part if text in l)


def q(s):
    return '"' + s.replace('"', '""') + '"'


def label_of(cell):
    found = quoted.findall(cell)
    if not found:
        fail("no quoted label in: " + cell)
    return found[0]


def group_order(part, lead):
    line = line_with(part, lead)
    ids = re.findall(r"\d+", line[line.index(lead) + len(lead):].split(";")[0])
    return [int(i) for i in ids]


prof = section("Data file and profile sub-dialog")
geom = section("Background, excluded-region and geometry sub-dialogs")

formats = table(prof, "| `Ins` | Radio | Label |", 16)
kinds = table(prof, "| `Job` | Radio | Label |", 6)
shapes = table(prof, "| Option | Label | `Npr` |", 14)
format_order = group_order(prof, "The radio group runs in the order")
if sorted(format_order) != sorted(int(r[1]) for r in formats):
    fail("the format group order does not hold the table's radios")
tubes = quoted.findall(line_with(prof, "The tube list 1207 holds").split("The tube list 1207 holds", 1)[1])
if len(tubes) != 8:
    fail("tube list: expected 8 items, found %d" % len(tubes))
shape_labels = []
for opt, text, npr in shapes:
    if opt == "13":
        # "the label of option 12 followed by a note in parentheses that time
        # of flight is taken against d-spacing"
        shape_labels.append(shape_labels[11] + " (TOF against d-spacing)")
    else:
        shape_labels.append(label_of(text))

backgrounds = table(geom, "| Radio | Label | `Nba` shown | `Nba` stored |", 8)
bkg_order = group_order(geom, "The radio group runs in the order")
if bkg_order != [int(r[0]) for r in backgrounds]:
    fail("the background group order differs from its table")
geometries = table(geom, "| Option | Label | `Ilo` |", 5)
irfs = table(geom, "| Radio | Shows | `Res` |", 8)
irf_order = [int(i) for i in re.findall(r"\d+", line_with(geom, "The group order is 1108").split("is", 1)[1].split(";")[0])]
if irf_order != [int(r[0]) for r in irfs]:
    fail("the resolution group order differs from its table")
corr = line_with(geom, 'Group "External Correction')
cor_radios = [(int(r), int(v)) for r, v in re.findall(r"\((\d+), `Cor` (-?\d+)\)", corr)]
cor_labels = quoted.findall(corr)[1:]
pref = line_with(geom, 'Group "Preferred Orientation"')
nor_radios = [(int(r), int(v)) for r, v in re.findall(r"\((\d+), `Nor` (-?\d+)\)", pref)]
nor_labels = quoted.findall(pref)[1:]
if len(cor_radios) != 3 or len(cor_labels) != 3 or len(nor_radios) != 4 or len(nor_labels) != 4:
    fail("corrections: expected 3 and 4 radios")
absorb = quoted.findall(line_with(geom, 'Group "Absorption correction (T.O.F.)"'))
if len(absorb) != 6:
    fail("absorption list: expected 6 texts, found %d" % len(absorb))


def irf_text(shows):
    if shows.startswith("picture: "):
        return shows[len("picture: "):]
    if shows.startswith("a text saying"):
        return "T.O.F. p-Voigt * B-to-b exponentials (or * Ikeda-Carpenter), TOF against d-spacing"
    return label_of(shows)


out = ["# Pendrask's pattern sub-dialogs: Profile Data Information 300 with its pages",
       "# 304, 303, 109; Background Information 118; excluded regions 119; Pattern",
       "# Diffraction Geometry 302 with its pages 121, 301. Written by",
       "# tools/gen_pendrask_profile.py; do not edit. Rerun and diff to check.", ""]

out += ['dialog 300 "Profile Data Information" size=640x480',
        "  tabs 1441 pages=304,303,109",
        '  button 1 "OK" default', '  button 2 "Cancel"', "end", ""]

by_radio = {int(r[1]): label_of(r[2]) for r in formats}
out += ['dialog 304 "Data File / Format"', "  row", '    label 4099 "Data File:"',
        '    edit 1099 "" length=255', '    button 1105 "Browse..."', "  end",
        '  group 4145 "Format" columns=2']
for i, rid in enumerate(format_order):
    out.append("    radio %d %s%s" % (rid, q(by_radio[rid]), " group" if i == 0 else ""))
out += ["  endgroup", "end", ""]

out += ['dialog 303 "Refinement / Simulation"', '  group 4153 "Simulation / Refinement Data"']
for i, (value, rid, text) in enumerate(kinds):
    out.append("    radio %s %s%s" % (rid, q(label_of(text)), " group" if i == 0 else ""))
out += ["  endgroup", '  group 4207 "Wavelength"',
        "    combo 1207 items=%s" % q("|".join(tubes)),
        "    row", '      label 4159 "\u03bb1"', '      real 1159 "" range=0..50 format=(f9.6)', "    end",
        "    row", '      label 4160 "\u03bb2"', '      real 1160 "" range=0..50 format=(f9.6)', "    end",
        "    row", '      label 4161 "I2/I1"', '      real 1161 "" range=0..10 format=(f8.4)', "    end",
        "  endgroup", "end", ""]

out += ['dialog 109 "Pattern Calculation/Peak Shape"', '  group 4107 "Peak Shape"',
        "    combo 1107 items=%s" % q("|".join(shape_labels)),
        '    radio 1286 "Codefil.SHP" group', '    radio 1288 "Global.SHP"', "  endgroup",
        '  group 4162 "Scattering Variable"', '    radio 1162 "2Theta" group',
        '    radio 1163 "T.O.F. (microseconds)"', '    radio 1164 "Energy (keV)"', "  endgroup",
        '  group 4165 "Range"',
        "    row", '      label 1098 "Theta_min:"', '      real 1165 "" range=0..360 format=(f11.4)', "    end",
        "    row", '      label 1130 "Theta_max:"', '      real 1166 "" range=0..360 format=(f11.4)', "    end",
        "    row", '      label 4167 "Step:"', '      real 1167 "" range=0..360 format=(f11.4)', "    end",
        "    row", '      label 4168 "Range of calculation of a single reflection in units of FWHM:"',
        '      real 1168 "" range=0..360 format=(f8.4)', "    end",
        "    row", '      label 4169 "Incident beam angle at sample surface (\u00ba):"',
        '      real 1169 "" range=0..360 format=(f8.3)', "    end",
        "  endgroup", "end", ""]

out += ['dialog 118 "Background Information" size=560x420', '  group 4171 "Background Mode"']
for i, (rid, text, shown, stored) in enumerate(backgrounds):
    out.append("    radio %s %s%s" % (rid, q(label_of(text)), " group" if i == 0 else ""))
out += ["  endgroup",
        "  row", '    label 4180 "Origin of the polynomial:"', '    real 1180 "" format=(f10.3)', "  end",
        "  row", '    label 4112 "Number of points taken for Fourier Filter:"',
        '    real 1112 "" range=0..100000 format=(f10.2)', "  end",
        "  row", '    edit 1178 "" length=255', '    button 1105 "Browse..."', "  end",
        '  button 1 "OK" default', '  button 2 "Cancel"', "end", ""]

out += ['dialog 119 "Pattern_Exclude Regions" size=420x420',
        "  row", '    label 4181 "Number of excluded Regions:"', '    integer 1181 "" range=0..25', "  end",
        "  grid 1182 rows=0", '    column real "Low bound" format=(f12.2)',
        '    column real "High bound" format=(f12.2)', "  end",
        '  button 1 "OK" default', '  button 2 "Cancel"', "end", ""]

out += ['dialog 302 "Pattern Diffraction Geometry" size=640x520', '  group 4114 "Diffraction Geometry"',
        "    combo 1114 items=%s" % q("|".join(label_of(r[1]) for r in geometries)), "  endgroup",
        "  tabs 1487 pages=121,301", '  button 1 "OK" default', '  button 2 "Cancel"', "end", ""]

out += ['dialog 121 "IRF"', '  group 4108 "Instrumental Resolution Function"']
for i, (rid, shows, res) in enumerate(irfs):
    out.append("    radio %s %s%s" % (rid, q(irf_text(shows)), " group" if i == 0 else ""))
out += ["    row", '      label 4185 "Name of IRF file:"', '      edit 1185 "" length=512',
        '      button 1105 "Browse..."', "    end", "  endgroup", "end", ""]

out += ['dialog 301 "Corrections"', '  group 4291 "External Correction of Integrated/Profile Intensities"']
for i, ((rid, _), text) in enumerate(zip(cor_radios, cor_labels)):
    out.append("    radio %d %s%s" % (rid, q(text), " group" if i == 0 else ""))
out += ["  endgroup", '  group 4110 "Preferred Orientation"']
for i, ((rid, _), text) in enumerate(zip(nor_radios, nor_labels)):
    out.append("    radio %d %s%s" % (rid, q(text), " group" if i == 0 else ""))
others = line_with(geom, 'Group "Others"')
o = quoted.findall(others)
if len(o) != 10:
    fail("others: expected 10 texts, found %d" % len(o))
out += ["  endgroup", '  group 4183 "Others"',
        "    row", "      label 4186 %s" % q(o[1]), '      real 1183 "" range=0..360 format=(f8.3)', "    end",
        "    row", "      label 1184 %s" % q(o[3]), '      real 1095 ""', "    end",
        "    row", "      label 4096 %s" % q(o[4]), '      real 1096 "" format=(f8.4)', "    end",
        "    row", "      label 4036 %s" % q(o[6]), '      real 1036 "" format=(f8.4)', "    end",
        "    row", "      label 4037 %s" % q(o[8]), '      real 1037 "" range=0..360 format=(f8.2)', "    end",
        "  endgroup", "  group 4109 %s" % q(absorb[0]),
        "    combo 1109 items=%s" % q("|".join(absorb[1:])), "  endgroup", "end"]
open(sys.argv[2], "w", encoding="utf-8").write("\n".join(out) + "\n")

# ---- the value tables ----
inc = ["// The values behind the radios and lists of Pendrask's pattern sub-dialogs",
       "// (radio_value: editor/pendrask_patterns.h). Written by",
       "// tools/gen_pendrask_profile.py; do not edit. Rerun and diff to check.", ""]


def pairs(name, items):
    inc.append("inline constexpr std::array<radio_value, %d> %s = {{" % (len(items), name))
    inc.append("    " + ", ".join("{%d, %d}" % (a, b) for a, b in items) + ",")
    inc.append("}};")


pairs("format_radios", [(int(r[1]), int(r[0])) for r in formats])
pairs("kind_radios", [(int(r[1]), int(r[0])) for r in kinds])
# Npr by list option (1-based: entry option - 1).
inc.append("inline constexpr std::array<int, %d> shape_of_option = {%s};" %
           (len(shapes), ", ".join(r[2] for r in shapes)))
inc.append("inline constexpr std::array<int, %d> geometry_of_option = {%s};" %
           (len(geometries), ", ".join(r[2] for r in geometries)))
pairs("resolution_radios", [(int(r[0]), int(r[2])) for r in irfs])
pairs("correction_radios", cor_radios)
pairs("orientation_radios", nor_radios)
# Background modes: the single-valued radios (the two ranges are handled apart).
single = [(int(r[0]), int(r[2])) for r in backgrounds if re.fullmatch(r"-?\d+", r[2])]
if len(single) != 6:
    fail("background: expected 6 single-valued radios, found %d" % len(single))
pairs("background_radios", single)
ranged = [r for r in backgrounds if not re.fullmatch(r"-?\d+", r[2])]
lin, spl = ranged
lin_default = int(re.search(r"else (-?\d+)", lin[3]).group(1))
spl_default = int(re.search(r"else (-?\d+)", spl[3]).group(1))
inc += ["inline constexpr int background_points_radio = %s, background_points_default = %d;" % (lin[0], lin_default),
        "inline constexpr int background_splines_radio = %s, background_splines_default = %d;" % (spl[0], spl_default),
        "inline constexpr std::array<std::string_view, %d> tube_items = {%s};" %
        (len(tubes), ", ".join(q(t).replace('""', '\\"') for t in tubes))]
open(sys.argv[3], "w", encoding="utf-8").write("\n".join(inc) + "\n")
