#!/usr/bin/env python3
"""Writes Pendrask's six atom dialogs of a phase (nuclear 174, rigid blocks
167, magnetic models 178, 183, 185, 189) from the program's descriptions
(resources/pendrask/pendrask_atoms.kres), with the tables the code needs
(editor/pendrask_atoms_tables.inc).

    python3 tools/gen_pendrask_atoms.py DESCRIPTION-A.md DESCRIPTION-B.md \
        resources/pendrask/pendrask_atoms.kres editor/pendrask_atoms_tables.inc

DESCRIPTION-A holds the atom dialogs, DESCRIPTION-B the nuclear dialog's
grids. Rerun and diff to check; the counts of every table are checked here.
"""
import os
import re
import sys

quoted = re.compile(r'"([^"]*)"')


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pendrask_tables as pt  # noqa: E402

pt.program = "gen_pendrask_atoms"
fail, load, table, q = pt.fail, pt.load, pt.table, pt.q
line_with = pt.line_with


def part_of(doc, title):
    return pt.part_of(doc, title, ("# Order",))


doc_a, doc_b = load(sys.argv[1]), load(sys.argv[2])


def expect(what, got, n):
    if len(got) != n:
        fail("%s: expected %d, found %d (%r)" % (what, n, len(got), got))
    return got


nuc = part_of(doc_a, "Atom refinement sub-dialogs")
rig = part_of(doc_a, "Rigid-block atom dialog")
mag = part_of(doc_a, "Magnetic atom dialogs")
grids = part_of(doc_b, "Atom refinement grids")

# ---- shared: title, spin, buttons, help pages
spin_label = quoted.findall(line_with(nuc, "- Integer spin 1356"))[0]
spin_range = re.search(r"range (\d+) to (\d+)", line_with(nuc, "- Integer spin 1356")).groups()
bulk = dict((int(n), t) for n, t in re.findall(r'(\d{4}) "([^"]+)"', line_with(nuc, "- Buttons:")))
expect("bulk buttons", list(bulk), 4)
atom_prefix = quoted.findall(line_with(nuc, "- Row labels of the atom grids"))[0]
cell_format = re.search(r'"(\(f[0-9.]+\))"', line_with(nuc, "- Value-and-check columns")).group(1)
caption = quoted.findall(line_with(nuc, "Shared form of the six dialogs"))[0]

# ---- dispatch
dispatch = table(nuc, "- `dialog_refpha_atoms`(phase)", 7)
routes = []
for r in dispatch[:-1]:
    for j in r[0].split(", "):
        routes.append((int(j), int(r[1]), r[2].strip("`")))
expect("dispatch", routes, 7)

# ---- nuclear dialog 174
g1353 = table(nuc, "Grid 1353, one row per atom:", 9)
nt_options = table(nuc, "| Option | Item | `N_t` |", 4)
nt_items = [quoted.findall(r[1])[0] for r in nt_options]
nt_values = [int(r[2].replace("−", "-")) for r in nt_options]
species = re.search(r"integer spin, (\d+) to (\d+)", g1353[8][2]).groups()
controls174 = table(nuc, "Controls of the nuclear dialog", 5)
label1354 = quoted.findall(controls174[2][2])[0]
label1355 = quoted.findall(controls174[3][2])[0]
group1353 = re.search(r'group "([^"]*)"', controls174[1][2]).group(1)
heads1354 = quoted.findall(line_with(grids, "Grid 1354 columns:"))
expect("grid 1354 heads", heads1354, 8)  # six, then "F7" to "F14"
f_from, f_to = int(heads1354[6][1:]), int(heads1354[7][1:])
heads1354 = heads1354[:6] + ["F%d" % k for k in range(f_from, f_to + 1)]
expect("grid 1354 pairs", heads1354, 14)
aniso_heads = [h.split("/")[0] for h in heads1354[:6]]
sff_heads = [h.split("/")[1] + " " for h in heads1354[:6]]
l1355 = line_with(grids, "Grid 1355 columns:")
h1355 = quoted.findall(l1355)
expect("grid 1355 texts", h1355, 11)  # SASH-Type, Spherical, Cubic, Matrix, j=1..3, N. Coeff., Indices, #1, #12
sash_items = h1355[1:3]
sash_heads = [h1355[0], h1355[3], h1355[4], h1355[5], h1355[6], h1355[7], h1355[8]] + ["#%d" % k for k in range(1, 13)]
expect("grid 1355 columns", sash_heads, 19)
matrix_format = re.search(r'"(\(f[0-9.]+\))"', line_with(grids, "The matrix cells use the format")).group(1)
help_nuc = quoted.findall(line_with(nuc, "- Buttons:"))[-3]

out = ["# Pendrask's atom dialogs of a phase: the nuclear dialog, the rigid blocks and",
       "# the four magnetic models. Written by tools/gen_pendrask_atoms.py; do not",
       "# edit. Rerun and diff to check.", ""]


def pair(label, fmt=cell_format):
    return ["      column real %s format=%s" % (q(label), fmt), '      column check ""']


def spin_row(lid, ctl, text, lo=spin_range[0], hi=spin_range[1]):
    return ["  row", "    label %d %s" % (lid, q(text)), '    integer %d "" range=%s..%s' % (ctl, lo, hi), "  end"]


def buttons(ids):
    lines = ["  row"] + ["    button %d %s" % (i, q(bulk[i])) for i in ids] + ["  end"]
    return lines + ['  button 1 "OK" default', '  button 2 "Cancel"', "end", ""]


def text_col(label):
    return "      column text %s length=4" % q(label)


out += ["dialog 174 %s size=900x640" % q(caption)] + spin_row(4174, 1356, spin_label)
out += ["  group 4175 %s" % q(group1353), "    grid 1353 rows=10"]
out += [text_col(quoted.findall(g1353[0][1])[0]), text_col(quoted.findall(g1353[1][1])[0])]
for r in g1353[2:7]:
    out += pair(quoted.findall(r[1])[0])
out += ["      column option %s items=%s" % (q(quoted.findall(g1353[7][1])[0]), q("|".join(nt_items))),
        "      column integer %s" % q(quoted.findall(g1353[8][1])[0]), "    end", "  endgroup"]
out += ["  label 1352 %s" % q(label1354), "    grid 1354 rows=10"]
for h in heads1354:
    out += pair(h)
out += ["    end", "  label 1011 %s" % q(label1355), "  grid 1355 rows=6",
        "      column option %s items=%s" % (q(sash_heads[0]), q("|".join(sash_items))),
        "      column text %s" % q(sash_heads[1])]
out += ["      column real %s format=%s" % (q(h), matrix_format) for h in sash_heads[2:5]]
out += ["      column integer %s" % q(sash_heads[5]), "      column text %s length=1" % q(sash_heads[6])]
out += ["      column integer %s" % q(h) for h in sash_heads[7:]]
out += ["    end"] + buttons([1269, 1509, 1510, 1343])

# ---- rigid blocks, dialog 167
rc = table(rig, "Controls of dialog 167:", 7)
rcs = {r[0]: r for r in rc}
free_label = quoted.findall(rcs["1411"][2])
block_label = quoted.findall(rcs["1409"][2])
g1361 = quoted.findall(rcs["1361"][3])[:7]  # then the row label
g1407 = quoted.findall(rcs["1407"][3])[:8]
g1408 = quoted.findall(rcs["1408"][3])[:7]
expect("grid 1361", g1361, 7)
expect("grid 1407", g1407, 8)
expect("grid 1408", g1408, 7)
zmatrix = quoted.findall(rcs["1311"][2])[0]
internal = quoted.findall(rcs["1408"][2])[0]
out += ["dialog 167 %s size=900x640" % q(caption), "  group 4167 %s" % q(free_label[1])]
out += ["  " + l for l in spin_row(4168, 1411, free_label[0])]
out += ["    grid 1361 rows=10", text_col(g1361[0]), text_col(g1361[1])]
for h in g1361[2:]:
    out += pair(h)
out += ["    end", "  endgroup", "  group 4169 %s" % q(block_label[1])]
out += ["  " + l for l in spin_row(4170, 1409, block_label[0])]
out += ["    grid 1407 rows=5", "      column text %s length=4" % q(g1407[0]), "      column integer %s" % q(g1407[1])]
for h in g1407[2:]:
    out += pair(h)
out += ["    end", "    check 1311 %s" % q(zmatrix), "    label 4171 %s" % q(internal), "    grid 1408 rows=10",
        text_col(g1408[0])]
for h in g1408[1:6]:
    out += pair(h)
out += ["      column integer %s" % q(g1408[6]), "    end", "  endgroup"] + buttons([1269, 1509, 1343])
zlabels = quoted.findall(line_with(rig, "- Check box 1311:"))
expect("Z-matrix captions", zlabels, 6)
rig_slots = table(rig, "| Slot | Meaning for a free atom |", 6)

# ---- magnetic models
models = table(mag, "| abs(`Jbt`) | Procedure | Dialog |", 4)
mag_options = table(mag, "| Option | Item | `N_t` | Rows in |", 6)
mag_items = [quoted.findall(r[1])[0] for r in mag_options]
m1 = table(mag, "Model 1 (dialog 178):", 3)
m5 = table(mag, "Model 5 (dialog 183):", 2)
m10 = table(mag, "Model 10 (dialog 185):", 3)
m1_atoms = expect("grid 1357", quoted.findall(m1[0][1]), 9)
m1_mag = quoted.findall(m1[1][1])
m1_mag_neg = expect("grid 1358 for Jbt -1", m1_mag[7:], 6)
m1_mag = expect("grid 1358", m1_mag[:7], 7)
m1_other_title = quoted.findall(m1[2][0])[0]
m1_other = expect("grid 1272", quoted.findall(m1[2][1]), 3)
mag_title = quoted.findall(m1[1][0])[0]
isy_line = line_with(mag, "With `Isy` = −2 (either sign of `Jbt`)")
isy_texts = quoted.findall(isy_line)
m5_atoms = expect("grid 1360", quoted.findall(m5[0][1]), 7)
m5_mom = expect("grid 1440", quoted.findall(m5[1][1]), 5)
m10_atoms = expect("grid 1362", quoted.findall(m10[0][2]), 11)
mag_rule = quoted.findall(line_with(mag, "Labels of the first six magnetic pairs"))
expect("magnetic labels", mag_rule, 14)
m15_line = line_with(mag, "Model 15 (dialog 189)")
m15_texts = quoted.findall(m15_line)
ndvk_head = m15_texts[0]
disp_heads = m15_texts[m15_texts.index("Dx"):m15_texts.index("Dx") + 9]
expect("grid 1368", disp_heads, 9)
disp_range = re.search(r"integer spins (\d+) to (\d+)", m15_line).groups()
layout10 = line_with(mag, "Layouts of grid 1364")


def atom_grid(ctl, heads, mag_cols, combo=False, last_int=None, rows=10):
    lines = ["  grid %d rows=%d" % (ctl, rows), text_col(heads[0]), text_col(heads[1])]
    k = 2
    if mag_cols:
        lines += ["      column integer %s" % q(heads[2]), "      column integer %s" % q(heads[3])]
        k = 4
    for h in heads[k:k + 5]:
        lines += pair(h)
    if combo:
        lines += ["      column option %s items=%s" % (q(heads[k + 5]), q("|".join(mag_items)))]
        lines += ["      column integer %s" % q(last_int)]
    return lines + ["    end"]


def pair_grid(ctl, heads, rows=10, title=None, lid=0):
    lines = ["  label %d %s" % (lid, q(title))] if title else []
    lines += ["  grid %d rows=%d" % (ctl, rows)]
    for h in heads:
        lines += pair(h)
    return lines + ["    end"]


def mag_dialog(did, grids_lines, ids):
    return ["dialog %d %s size=900x640" % (did, q(caption))] + spin_row(4000 + did, 1356, spin_label) + grids_lines + \
        buttons(ids)


blank7 = [" "] * 7
out += mag_dialog(178, atom_grid(1357, m1_atoms, True) + pair_grid(1358, m1_mag, title=mag_title, lid=4401) +
                  pair_grid(1272, m1_other + blank7, title=m1_other_title, lid=1397), [1269, 1509, 1343])
out += mag_dialog(183, atom_grid(1360, m5_atoms, False) + pair_grid(1440, m5_mom), [1269, 1509, 1343])
out += mag_dialog(185, atom_grid(1362, m10_atoms, True, True, m10_atoms[10]) + pair_grid(1363, mag_rule[:6] + ["MPhase"]) +
                  pair_grid(1364, heads1354), [1269, 1509, 1510, 1343])
g1368 = ["  grid 1368 rows=10"]
for h in disp_heads[:7]:
    g1368 += pair(h)
g1368 += ["      column integer %s" % q(h) for h in disp_heads[7:]] + ["    end"]
out += mag_dialog(189, atom_grid(1365, m10_atoms, True, True, ndvk_head) + pair_grid(1366, mag_rule[:6] + ["MPhase"]) +
                  pair_grid(1367, aniso_heads + [" "]) + g1368, [1269, 1509, 1510, 1343])
open(sys.argv[3], "w", encoding="utf-8").write("\n".join(out))


# ---- the tables of the code
def cstr(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def arr(name, items):
    return "constexpr std::array<std::string_view, %d> %s = {%s};" % (len(items), name, ", ".join(cstr(x) for x in items))


inc = ["// Pendrask's atom dialogs: the tables of the descriptions. Written by",
       "// tools/gen_pendrask_atoms.py; do not edit. Rerun and diff to check.", ""]
inc.append("struct atom_route { int jbt, dialog; std::string_view procedure; };")
inc.append("constexpr std::array<atom_route, %d> atom_routes = {{%s}};" %
           (len(routes), ", ".join("{%d, %d, %s}" % (j, d, cstr(p)) for j, d, p in routes)))
inc.append("constexpr int nuclear_options = %d;" % len(nt_values))
inc.append("constexpr std::array<int, %d> nuclear_nt = {%s};  // N_t of menu entries 1.." % (len(nt_values), ", ".join(map(str, nt_values))))
inc.append("constexpr int species_lo = %s, species_hi = %s;" % species)
inc.append(arr("ff_heads", heads1354))
inc.append(arr("aniso_heads", aniso_heads))
inc.append(arr("sff_heads", sff_heads))
inc.append("constexpr std::string_view row_prefix = %s, value_format = %s, matrix_format = %s;" %
           (cstr(atom_prefix), cstr(cell_format), cstr(matrix_format)))
inc.append("constexpr std::string_view title_prefix = %s;" % cstr(caption + ": "))
inc.append(arr("zmatrix_heads", zlabels))
inc.append(arr("m1_magnetic_negative", m1_mag_neg))
inc.append(arr("m1_magnetic", m1_mag))
inc.append(arr("m1_other", m1_other))
inc.append(arr("isy_texts", isy_texts))
inc.append(arr("mag_labels_plus", mag_rule[:6]))
inc.append(arr("mag_labels_c", mag_rule[6:8]))
inc.append(arr("mag_labels_minus", mag_rule[8:14]))
inc.append("constexpr int dep_lo = %s, dep_hi = %s;" % disp_range)
inc.append(arr("help_pages", ["dialog_refphaatm%d.htm" % k for k in range(1, 7)]))
if help_nuc != "dialog_refphaatm1.htm":
    fail("help page of the nuclear dialog: %r" % help_nuc)
for r in models:
    h = quoted.findall(r[4])[0]
    if h != "dialog_refphaatm%d.htm" % (int(r[1].strip("`")[-1]),):
        fail("help page %r of %s" % (h, r[1]))
if [int(x) for x in re.findall(r"\b(\d+)\b", " ".join(r[0] for r in rig_slots))] != [1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15]:
    fail("rigid-block slots")
open(sys.argv[4], "w", encoding="utf-8").write("\n".join(inc) + "\n")
