#!/usr/bin/env python3
"""Writes library/symmetry/symmetry_tables_data.cpp.

Every row comes from the module's description (the Markdown files given with
--doc, read in the order given) or from the published generator table
(--generators, tab-separated: number, symbol, generator list). Nothing is
retyped here except the rules that the description states in words (the code
of each point-group orientation, the box permutations) and the mended values
listed under MENDS, WYCKOFF_MENDS and CHOSEN_BOXES, each with its reason. Every count that the
description states is checked; a mismatch stops the script.

    python3 tools/gen_symmetry_tables.py --doc DESCRIPTION1.md DESCRIPTION2.md DESCRIPTION3.md \
        --generators it_generators.tsv --out library/symmetry/symmetry_tables_data.cpp

With --json FILE the extracted tables are also written as JSON (for checks).
"""
import argparse
import json
import re
import sys
from fractions import Fraction

MINUS = "\u2212"


def fail(msg):
    sys.exit("gen_symmetry_tables: " + msg)


def check(cond, msg):
    if not cond:
        fail(msg)


# ---------------------------------------------------------------------------
# Markdown helpers

def section(doc, title, end=None):
    """Text from the '# ' heading whose title (after its ': ') is `title` up to
    the next line that starts with `end` (or the next '# ' heading)."""
    m = re.search(r"^# [^\n]*: " + re.escape(title) + r"$", doc, re.M)
    check(m is not None, "section not found: " + title)
    i = m.start()
    if end is None:
        j = doc.find("\n# ", i + 1)
    else:
        j = doc.find("\n" + end, i + 1)
    check(j > i, "end of section not found: " + str(end))
    return doc[i:j]


def table_rows(text):
    """Cells of every Markdown table line of text (separator lines dropped)."""
    rows = []
    for line in text.split("\n"):
        if not line.startswith("|"):
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if set("".join(cells)) <= set("-: "):
            continue
        rows.append(cells)
    return rows


def numbers_of(cell):
    """'3-5', '111-114, 121-122', '75 to 78', '150, 152' -> list of ints."""
    out = []
    for part in re.split(r",\s*", cell.strip()):
        m = re.fullmatch(r"(\d+)\s*(?:-|to)\s*(\d+)", part)
        if m:
            out.extend(range(int(m.group(1)), int(m.group(2)) + 1))
        else:
            m = re.fullmatch(r"(?:and )?(\d+)", part)
            check(m is not None, "bad number list item: " + part)
            out.append(int(m.group(1)))
    return out


def quoted(text):
    return re.findall(r'"([^"]*)"', text)


# ---------------------------------------------------------------------------
# Space-group rows

def parse_spgr_rows(doc2):
    text = section(doc2, "Space-group table rows: numbers 1 to 74") + section(doc2, "Space-group table rows: numbers 75 to 230")
    rows = []
    for cells in table_rows(text):
        if len(cells) != 3 or " = " not in cells[2] or not re.fullmatch(r"\d+(-\d+)?", cells[1]):
            continue
        number = int(cells[0])
        rng = [int(x) for x in cells[1].split("-")]
        first, last = rng[0], rng[-1]
        entries = cells[2].split("; ")
        check(len(entries) == last - first + 1, "entry count of number %d" % number)
        for k, e in enumerate(entries):
            hm, hall = e.split(" = ", 1)
            note = ""
            m = re.fullmatch(r"(.*) \[([^\]]*)\]", hall)
            if m:
                hall, note = m.group(1), m.group(2)
            check(first + k == len(rows) + 1, "row index gap at number %d" % number)
            rows.append({"row": first + k, "number": number, "hm": hm, "hall": hall, "note": note})
    check(len(rows) == 612, "space-group rows: %d, not 612" % len(rows))
    return rows


def check_against_part_3101(rows, doc1):
    """The other description of the same rows: number, hm, note, hall per row."""
    text = section(doc1, "Space-group table", "**State and lifecycle**")
    n = 0
    for cells in table_rows(text):
        if len(cells) != 3 or " = " not in cells[2] or not cells[1].isdigit():
            continue
        number, first = int(cells[0]), int(cells[1])
        for k, e in enumerate(cells[2].split("; ")):
            left, hall = e.split(" = ", 1)
            m = re.fullmatch(r"(.*?)(?: \[([^\]]*)\])?", left)
            hm, note = m.group(1), m.group(2) or ""
            r = rows[first + k - 1]
            check((r["number"], r["hm"], r["note"], r["hall"]) == (number, hm, note, hall),
                  "row %d differs between the two descriptions" % (first + k))
            n += 1
    check(n == 612, "second description: %d rows" % n)


def full_rows_3101(doc1):
    """The rows that the first description lists with all their fields."""
    text = section(doc1, "Space-group table", "**State and lifecycle**")
    out = []
    for cells in table_rows(text):
        if len(cells) == 8 and cells[0].isdigit():
            asu = [int(x) for x in cells[6].split()]
            out.append({"row": int(cells[0]), "number": int(cells[1]), "hm": cells[2], "hall": cells[3],
                        "laue": int(cells[4]), "pg": int(cells[5]), "asu": asu,
                        "note": "" if cells[7] == "(blank)" else cells[7]})
    check(len(out) == 33, "fully listed rows: %d" % len(out))
    return out


def code_table(text):
    """Rows (numbers, laue cell, pg cell) of the codes table in text."""
    out = []
    for cells in table_rows(text):
        if len(cells) == 3 and re.match(r"\d", cells[0]) and re.match(r"\d", cells[1]):
            out.append((numbers_of(cells[0]), cells[1], cells[2]))
    return out


def assign_codes(rows, doc2):
    codes = code_table(section(doc2, "Space-group table rows: numbers 1 to 74", "*Triclinic settings")) + \
        code_table(section(doc2, "Space-group table rows: numbers 75 to 230", "*The rows.*"))
    laue_of, pg_of, seen = {}, {}, set()
    for numbers, laue_cell, pg_cell in codes:
        for n in numbers:
            check(n not in seen, "number %d in two code lines" % n)
            seen.add(n)
            laue_of[n] = int(re.match(r"\d+", laue_cell).group(0))
            pg_of[n] = pg_cell
    check(seen == set(range(1, 231)), "code tables do not cover 1 to 230")
    for r in rows:
        n = r["number"]
        laue = laue_of[n]
        if r["hm"].endswith(":R"):
            # "6 (-3 R) on the ":R" row", "7 (-3m R) on the ":R" rows"
            check(laue in (8, 9), "rhombohedral row on Laue %d" % laue)
            laue = 6 if laue == 8 else 7
        pg_cell = pg_of[n]
        if pg_cell.startswith("7 (mm2) when"):
            # The code follows the direction of the two-fold axis: the position of
            # the rotation in the symbol (c: 7, b: 8, a: 9).
            parts = r["hm"].split()[1:]
            check(len(parts) == 3, "mm2 symbol " + r["hm"])
            pos = [i for i, p in enumerate(parts) if p in ("2", "21")]
            check(len(pos) == 1, "mm2 symbol " + r["hm"])
            pg = {2: 7, 1: 8, 0: 9}[pos[0]]
            by_note = {"": 7, "ba-c": 7, "cab": 9, "-cba": 9, "bca": 8, "a-cb": 8}[r["note"]]
            check(pg == by_note, "mm2 code by symbol and by note differ on " + r["hm"])
        else:
            pg = int(re.match(r"\d+", pg_cell).group(0))
        r["laue"], r["pg"] = laue, pg


def check_codes_by_point_group_rule(rows):
    """Laue index follows from the point group (the first description's rule)."""
    laue_by_pg = {}
    for pgs, laue in (((1, 2), 1), ((3, 4, 5), 2), ((6, 7, 8, 9, 10), 3), ((11, 12, 13), 4),
                      ((14, 15, 16, 17, 18), 5), ((19, 20), 8), ((21, 22, 23), 9), ((24, 25, 26), 10),
                      ((27, 28, 29), 11), ((30, 31, 32, 33, 34), 12), ((35, 36), 13), ((37, 38, 39), 14)):
        for p in pgs:
            laue_by_pg[p] = laue
    for r in rows:
        expect = laue_by_pg[r["pg"]]
        if r["hm"].endswith(":R"):
            expect = {8: 6, 9: 7}[expect]
        check(r["laue"] == expect, "Laue code of row %d" % r["row"])


# ---------------------------------------------------------------------------
# Asymmetric-unit boxes

BOX_RE = r"(?:-?\d+\.\.-?\d+|\d+)(?: (?:-?\d+\.\.-?\d+|\d+)){2}"


def parse_box(s):
    out_lo, out_hi = [], []
    for part in s.split():
        if ".." in part:
            lo, hi = part.split("..")
            out_lo.append(int(lo))
            out_hi.append(int(hi))
        else:
            out_lo.append(0)
            out_hi.append(int(part))
    check(len(out_lo) == 3, "bad box " + s)
    return out_lo + out_hi


def box_intervals(b):
    return [(b[0], b[3]), (b[1], b[4]), (b[2], b[5])]


def from_intervals(iv):
    return [iv[0][0], iv[1][0], iv[2][0], iv[0][1], iv[1][1], iv[2][1]]


def box_items(text):
    """'<box>: <list>' items of a bullet; returns (label, box, [(number, qualifier)])."""
    out = []
    label = None
    text = text.strip()
    m = re.match(r"(Hexagonal axes|Rhombohedral axes): ", text)
    if m:
        label = {"Hexagonal axes": "H", "Rhombohedral axes": "R"}[m.group(1)]
        text = text[m.end():]
    for item in re.split(r"\.\s+(?=" + BOX_RE + ":)", text.rstrip(".")):
        m = re.fullmatch("(" + BOX_RE + r"): (.*)", item.strip().rstrip("."))
        check(m is not None, "bad box item: " + item)
        box = parse_box(m.group(1))
        targets = []
        for el in m.group(2).split(", "):
            mm = re.fullmatch(r'(\d+)(?: \((1|2)\)| \("([^"]+)"\))?', el)
            check(mm is not None, "bad box target: " + el)
            q = mm.group(2) or mm.group(3)
            targets.append((int(mm.group(1)), q))
        out.append((label, box, targets))
    return out


def mono_axis(note):
    """('b', '1', '') for 'b1'; ('c', '2', '-') for '-c2'."""
    m = re.fullmatch(r"(-?)([abc])([123]?)", note)
    check(m is not None, "monoclinic note " + note)
    return m.group(2), m.group(3), m.group(1)


ORTHO_PERMS = ("ba-c", "cab", "-cba", "bca", "a-cb")


def split_ortho_note(note):
    """('1', 'cab') for '1cab'; ('', '') for blank."""
    m = re.fullmatch(r"([12]?)(.*)", note)
    return m.group(1), m.group(2)


def assign_boxes(rows, doc2):
    text = section(doc2, "Asymmetric-unit boxes").replace(MINUS, "-")
    box = {}

    def put(r, b, why):
        check(r["row"] not in box, "row %d gets two boxes (%s)" % (r["row"], why))
        box[r["row"]] = list(b)

    def heading(name):
        i = text.find("*" + name)
        check(i >= 0, "box heading " + name)
        j = text.find("\n*", i + 1)
        k = text.find("\n**", i + 1)
        ends = [x for x in (j, k) if x > 0]
        return text[i:min(ends)]

    by_number = {}
    for r in rows:
        by_number.setdefault(r["number"], []).append(r)
    by_hm = {}
    for r in rows:
        by_hm.setdefault(r["hm"], r)

    # Triclinic: "Every row of number 1 ...: 24 24 24."
    tri = heading("Triclinic.")
    found = re.findall(r"number (\d+)[^:]*: (" + BOX_RE + ")", tri)
    check(len(found) == 2, "triclinic boxes")
    for n, b in found:
        for r in by_number[int(n)]:
            put(r, parse_box(b), "triclinic")

    # Monoclinic, unique axis b: boxes keyed by number and note.
    mono_b = {}  # (number, note) -> box
    mb = heading("Monoclinic, unique axis b")
    bullets = [l[2:] for l in mb.split("\n") if l.startswith("- ")]
    check(len(bullets) == 3, "monoclinic-b bullets")
    for item in re.split(r"\.\s+(?=\d)", bullets[0].rstrip(".")):
        m = re.fullmatch(r"([\d, ]+): (" + BOX_RE + ")", item)
        check(m is not None, "monoclinic item " + item)
        for n in numbers_of(m.group(1)):
            mono_b[(n, None)] = parse_box(m.group(2))
    for bullet in bullets[1:]:
        m = re.match(r"(\d+): ", bullet)
        n = int(m.group(1))
        for part in bullet[m.end():].rstrip(".").split("; "):
            mm = re.fullmatch(r"(.*): (" + BOX_RE + ")", part)
            check(mm is not None, "monoclinic part " + part)
            for note in quoted(mm.group(1)):
                mono_b[(n, note)] = parse_box(mm.group(2))
    # Exceptions of unique axes c and a: '"I 2/C 1 1" is 24 6 12'.
    mca = heading("Monoclinic, unique axes c and a.")
    mono_exc = {hm: parse_box(b) for hm, b in re.findall(r'"([^"]+)" is (' + BOX_RE + ")", mca)
                if hm not in ("P 1 1 2", "P 2 1 1")}
    check(set(mono_exc) == {"I 2/C 1 1", "I 2/B 1 1"}, "monoclinic exceptions")
    examples = {hm: parse_box(b) for hm, b in re.findall(r'"([^"]+)" is (' + BOX_RE + ")", mca)
                if hm in ("P 1 1 2", "P 2 1 1")}
    for r in rows:
        if not 3 <= r["number"] <= 15:
            continue
        axis, choice, sign = mono_axis(r["note"])
        bnote = sign + "b" + choice
        b = mono_b.get((r["number"], bnote), mono_b.get((r["number"], None)))
        check(b is not None, "no monoclinic box for row %d" % r["row"])
        iv = box_intervals(b)
        if r["hm"] in mono_exc:
            put(r, mono_exc[r["hm"]], "monoclinic exception")
        elif axis == "b":
            put(r, b, "monoclinic b")
        elif axis == "c":   # z interval on x, x on y, y on z
            put(r, from_intervals([iv[2], iv[0], iv[1]]), "monoclinic c")
        else:               # y, z and x intervals for x, y and z
            put(r, from_intervals([iv[1], iv[2], iv[0]]), "monoclinic a")
    for hm, b in examples.items():
        check(box[by_hm[hm]["row"]] == b, "monoclinic example " + hm)

    # Orthorhombic, abc setting.
    oabc = heading("Orthorhombic, abc setting")
    abc_box = {}  # (number, origin digit) -> box
    for line in oabc.split("\n"):
        if not line.startswith("- "):
            continue
        for _, b, targets in box_items(line[2:]):
            for n, q in targets:
                check(16 <= n <= 74, "orthorhombic target %d" % n)
                key = (n, q or "")
                check(key not in abc_box, "orthorhombic abc box twice: %d" % n)
                abc_box[key] = b
    # Permutations: x, y, z from which interval of the abc box.
    oother = heading("Orthorhombic, other settings.")
    perm = {}
    for cells in table_rows(oother):
        if len(cells) == 4 and cells[0].startswith('"'):
            perm[quoted(cells[0])[0]] = ["xyz".index(c) for c in cells[1:]]
    check(set(perm) == set(ORTHO_PERMS), "permutation table")
    same_as_plain = quoted(re.search(r"The rows (.*?), which carry no setting note", oother).group(1))
    check(len(same_as_plain) == 4, "':1' rows with the plain box")
    exc = dict(re.findall(r'"([^"]+:1)"(?: is)? (' + BOX_RE + ")", oother))
    check(set(exc) == {"A B A A:1", "A C A A:1"}, "orthorhombic exceptions")
    examples = dict(re.findall(r'So "([^"]+)" \(.*?\) is (' + BOX_RE + r")", oother))
    examples.update(re.findall(r'and "([^"]+)" \(\d+, "a-cb"\) is (' + BOX_RE + r")", oother))
    left_text = text[text.find("**Left to the implementer**"):]
    left = {hm: parse_box(b) for hm, b in re.findall(r'- "([^"]+)"(?: \(\d+[^)]*\))?: (' + BOX_RE + ")", left_text)}
    check(len(left) == 6, "six boxes left to the implementer, found %d" % len(left))
    for r in rows:
        if not 16 <= r["number"] <= 74:
            continue
        if r["hm"] in left:
            continue
        if r["hm"] in exc:
            put(r, parse_box(exc[r["hm"]]), "orthorhombic exception")
            continue
        if r["hm"] in same_as_plain:
            continue  # after the permuted rows
        origin, p = split_ortho_note(r["note"])
        b = abc_box.get((r["number"], origin))
        check(b is not None, "no abc box for row %d" % r["row"])
        if p == "":
            put(r, b, "orthorhombic abc")
        else:
            iv = box_intervals(b)
            put(r, from_intervals([iv[k] for k in perm[p]]), "orthorhombic " + p)
    for hm in same_as_plain:
        put(by_hm[hm], box[by_hm[hm[:-2]]["row"]], "':1' like plain")
    for hm, b in examples.items():
        check(box[by_hm[hm]["row"]] == parse_box(b), "orthorhombic example " + hm)

    # Tetragonal, trigonal, hexagonal and cubic: '<box>: <list>' items.
    for name, lo, hi in (("Tetragonal.", 75, 142), ("Trigonal.", 143, 167), ("Hexagonal.", 168, 194),
                         ("Cubic.", 195, 230)):
        h = heading(name)
        for line in h.split("\n"):
            if not line.startswith("- "):
                continue
            for label, b, targets in box_items(line[2:]):
                for n, q in targets:
                    check(lo <= n <= hi, "%s target %d" % (name, n))
                    for r in by_number[n]:
                        if r["hm"] in left:
                            continue
                        if label is not None and r["note"] != label:
                            continue
                        if q in ("1", "2") and r["note"] != q:
                            continue
                        if q not in (None, "1", "2") and r["hm"] != q:
                            continue
                        put(r, b, name)

    # The six rows left to the implementer.
    for hm, b in left.items():
        r = by_hm[hm]
        check(r["row"] not in box, "left row %s already has a box" % hm)
        check(CHOSEN_BOXES[hm][0] == r["row"], "chosen box row of " + hm)
        box[r["row"]] = list(CHOSEN_BOXES[hm][1])
    check(len(box) == 612, "boxes: %d, not 612" % len(box))
    for r in rows:
        r["asu"] = box[r["row"]]
    return left


# Boxes of the six rows whose tabulated boxes hold images of only half of the
# cell. Each covers the cell (the module's oracle test checks it) and is a
# smallest such box among those with limits in whole 24ths and extents of 2, 3,
# 4, 6, 8, 12, 16, 18 or 24 twenty-fourths: one asymmetric unit for the first
# four; for "P 42/M C M" no box below twice and for "P 63 2 2" none below 4/3
# of the asymmetric unit covers.
CHOSEN_BOXES = {
    "B M M B:1": (362, [0, 0, 0, 6, 6, 24]),
    "I C M A:1": (400, [0, 0, 0, 12, 6, 12]),
    "C 4 2 21": (429, [0, 0, 0, 6, 6, 24]),
    "P -4 N 2": (458, [0, 0, -6, 12, 12, 6]),
    "P 42/M C M": (477, [0, 0, 0, 12, 12, 12]),
    "P 63 2 2": (541, [0, 0, 0, 16, 16, 6]),
}

# Values of the description that are mended here (see the module header).
MENDS = {
    # "I 1 2/C 1" with Hall symbol "-I 2yc" builds a group of type 15.
    113: {"number": 15},
    # Each of these two rows carried the orientation of the other: "C -4 2b" has
    # its two-fold axes along a and b (-42m), "F -4 -2cd" its mirrors normal to
    # a and b (-4m2).
    457: {"pg": 16},
    463: {"pg": 17},
    # The bca setting of C c c m, Hall symbol "-B 2b 2b", is B b m b: its glide
    # normal to a runs along b (a glide along a in a plane normal to a is no
    # glide at all). The description wrote "B A M B", a symbol that names no
    # group, so that the setting could be asked for by no symbol a file holds.
    375: {"hm": "B B M B"},
}

# Wyckoff rows whose letters are mended here: the orbits are right, but pairs
# of them stand in each other's places, so that they get each other's letters.
# The order given is the one that cctbx and spglib agree on (cell choices 2
# and 3 of numbers 12 to 15: the space-group rows 99-102, 114-115, 129-132 and
# 141-142).
WYCKOFF_MENDS = {
    "I 2/M": (["0,0,0", "0,1/2,0", "1/2,0,0", "1/2,1/2,0", "3/4,1/4,3/4", "1/4,1/4,3/4", "0,y,0", "1/2,y,0", "x,0,z"],
              ["0,0,0", "0,1/2,0", "1/2,1/2,0", "1/2,0,0", "1/4,1/4,3/4", "3/4,1/4,3/4", "0,y,0", "1/2,y,0", "x,0,z"]),
    "P 2/N": (["0,0,0", "0,1/2,1/2", "0,1/2,0", "0,0,1/2", "3/4,y,3/4", "3/4,y,1/4"],
              ["0,0,0", "0,1/2,1/2", "0,1/2,0", "0,0,1/2", "3/4,y,1/4", "3/4,y,3/4"]),
    "P 21/N": (["0,0,0", "0,0,1/2", "1/2,0,1/2", "1/2,0,0"], ["0,0,0", "1/2,0,0", "1/2,0,1/2", "0,0,1/2"]),
    "P 21/A": (["0,0,0", "1/2,0,1/2", "1/2,0,0", "0,0,1/2"], ["0,0,0", "0,0,1/2", "1/2,0,0", "1/2,0,1/2"]),
    "A 2/N": (["0,0,0", "0,1/2,0", "0,1/4,1/4", "1/2,1/4,3/4", "3/4,y,3/4"],
              ["0,0,0", "0,1/2,0", "1/2,1/4,3/4", "0,1/4,1/4", "3/4,y,3/4"]),
}


# ---------------------------------------------------------------------------
# Generators

def parse_generators(path, doc1):
    rows = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    check(lines[0].split("\t") == ["number", "hm", "generators"], "generator table header")
    for line in lines[1:]:
        if not line.strip():
            continue
        n, hm, gens = line.split("\t")
        check(int(n) == len(rows) + 1, "generator row order at %s" % n)
        check(len(hm) <= 10, "generator symbol too long: " + hm)
        check(len(gens) + 1 <= 109, "generator list too long: row " + n)
        rows.append({"number": int(n), "hm": hm, "gens": gens})
    check(len(rows) == 230, "generator rows: %d, not 230" % len(rows))
    text = section(doc1, "Generator table")
    printed = 0
    for cells in table_rows(text):
        if len(cells) == 3 and cells[0].isdigit():
            r = rows[int(cells[0]) - 1]
            check(r["hm"] == cells[1] and r["gens"] == cells[2], "printed generator row %s differs" % cells[0])
            printed += 1
    check(printed == 18, "printed generator rows: %d" % printed)
    for r in rows:
        check(re.fullmatch(r"[-+xyz0-9/,; ]+", r["gens"]) is not None, "generator characters, row %d" % r["number"])
    return rows


# ---------------------------------------------------------------------------
# Symbol lists

def ordered_list(text, name, count):
    lines = [l for l in text.split("\n") if "`" + name + "`" in l and "in this order:" in l]
    check(len(lines) == 1, "list " + name)
    line = lines[0][lines[0].find("`" + name + "`"):]
    line = line[line.find("in this order:"):]
    line = line.split(". ")[0]
    items = re.findall(r'(\d+) "([^"]*)"', line)
    check([int(k) for k, _ in items] == list(range(1, count + 1)), "list %s: %d items" % (name, len(items)))
    return [v for _, v in items]


def parse_lists(doc1):
    p3101 = section(doc1, "Space-group table")
    p3110 = section(doc1, "Symmetry symbol lists")
    lists = {
        "laue_class_list": ordered_list(p3101, "laue_class_list", 16),
        "point_group_list": ordered_list(p3101, "point_group_list", 39),
        "crystal_system_list": ordered_list(p3110, "crystal_system_list", 7),
    }
    centring, vectors, cubic, hexa = [], {}, [], []
    for cells in table_rows(p3110):
        if len(cells) == 3 and cells[0].isdigit() and len(cells[1]) == 1:
            check(int(cells[0]) == len(centring) + 1, "centring order")
            centring.append(quoted(cells[2])[0])
        elif len(cells) == 2 and cells[0].startswith("`lattice_vectors_"):
            vecs = re.findall(r"\(([^)]*)\)", cells[1])
            vectors[cells[0].strip("`")] = [[str(Fraction(x.strip())) for x in v.split(",")] for v in vecs]
        elif len(cells) == 3 and cells[0].isdigit() and cells[1].startswith('"('):
            check(int(cells[0]) == len(cubic) + 1, "cubic order")
            cubic.append((quoted(cells[1])[0], cells[2]))
        elif len(cells) == 4 and cells[0].isdigit() and cells[1].startswith('"('):
            check(int(cells[0]) == len(hexa) + 1, "hexagonal order")
            hexa.append((quoted(cells[1])[0], cells[2], quoted(cells[3])[0]))
    check(len(centring) == 8 and len(vectors) == 6 and len(cubic) == 48 and len(hexa) == 24, "symbol list counts")
    for t in centring:
        check(len(t) <= 51, "centring text width")
    for op, kov in cubic:
        check(len(op) == 10 and len(kov) <= 3, "cubic entry width")
    for op, kov, el in hexa:
        check(len(op) == 14 and len(kov) <= 3 and len(el) <= 14, "hexagonal entry width")
    check(sorted(int(k[1:]) for _, k in cubic) == list(range(1, 49)), "cubic Kovalev permutation")
    check(sorted(int(k[1:]) for _, k, _ in hexa) == list(range(1, 25)), "hexagonal Kovalev permutation")
    lists.update({"centring": centring, "vectors": vectors, "cubic": cubic, "hexagonal": hexa})
    return lists


# ---------------------------------------------------------------------------
# Element texts of the reference rotations

def family_table(doc3, marker, count):
    """Body rows of the Markdown table that follows the marker line."""
    lines = doc3.split("\n")
    starts = [i for i, l in enumerate(lines) if l.strip() == marker]
    check(len(starts) == 1, "family table not found: " + marker)
    i = starts[0] + 1
    while i < len(lines) and not lines[i].startswith("|"):
        i += 1
    rows = []
    while i < len(lines) and lines[i].startswith("|"):
        rows.append([c.strip() for c in lines[i].strip().strip("|").split("|")])
        i += 1
    check(rows and rows[0] == ["symbol index", "reference rotation", "matrix", "element", "location", "Kovalev"],
          "family table header: " + marker)
    body = rows[2:]
    check(len(body) == count, "%s %d rows, not %d" % (marker, len(body), count))
    return body


def element_text(element, location):
    """The symbol right-justified in 3, a blank, then "(" + the three components
    right-justified in 2 and joined by "," + ")"; no location for 1 and -1."""
    if location == "(none)":
        return element.rjust(3)
    comps = location.split(",")
    check(len(comps) == 3, "location " + location)
    return element.rjust(3) + " (" + ",".join(c.rjust(2) for c in comps) + ")"


def parse_element_texts(doc3, lists):
    """Cubic element texts from the reference-rotation description; its matrix
    and Kovalev columns, and the whole hexagonal family, must agree with the
    symbol lists, so that the two descriptions of one table cannot drift apart."""
    families = (("Cubic family (48 symbol indices):", 48, lists["cubic"], 24),
                ("Hexagonal family (24 symbol indices):", 24, lists["hexagonal"], 12))
    cubic_texts = []
    for marker, count, listed, proper in families:
        for k, cells in enumerate(family_table(doc3, marker, count), start=1):
            index, ref, matrix, element, location, kovalev = cells
            check(int(index) == k, "%s row %d numbered %s" % (marker, k, index))
            base = k if k <= proper else k - proper
            if count == 24:
                base += 24
            check(ref == (str(base) if k <= proper else "minus %d" % base), "%s row %d: %s" % (marker, k, ref))
            check(listed[k - 1][0].strip("()").replace(" ", "") == matrix, "%s row %d: matrix %s" % (marker, k, matrix))
            check(listed[k - 1][1] == kovalev, "%s row %d: Kovalev %s" % (marker, k, kovalev))
            t = element_text(element, location)
            check(len(t) <= 14, "%s row %d: element text width" % (marker, k))
            if count == 48:
                cubic_texts.append(t)
            else:
                check(listed[k - 1][2] == t, "%s row %d: element %r, symbol list %r" % (marker, k, t, listed[k - 1][2]))
    return cubic_texts


# ---------------------------------------------------------------------------
# Equivalent settings

def parse_equiv(doc2):
    text = section(doc2, "Equivalent-settings table")
    keys = {}
    for cells in table_rows(text):
        if len(cells) == 3 and re.fullmatch(r"\d+( to \d+)?", cells[1]) and cells[2].startswith('"'):
            nums = numbers_of(cells[1])
            ks = quoted(cells[2])
            check(len(nums) == len(ks), "Schoenflies keys of " + cells[0])
            for n, k in zip(nums, ks):
                check(n not in keys, "Schoenflies key twice: %d" % n)
                check(len(k) <= 6, "Schoenflies key width")
                keys[n] = k
    check(sorted(keys) == list(range(1, 231)), "Schoenflies keys: %d" % len(keys))
    m = re.search(r"these are the (\d+) numbers (.*?)\. The other (\d+) rows", text)
    identity = numbers_of(m.group(2).replace(" and ", ", "))
    check(len(identity) == int(m.group(1)) == 68, "identity rows: %d" % len(identity))
    trans = {}
    for cells in table_rows(text):
        if len(cells) == 5 and re.match(r"\d", cells[0]) and cells[1].startswith('"'):
            texts = [quoted(c)[0] for c in cells[1:]]
            for n in numbers_of(cells[0].replace(" and ", ", ")):
                check(n not in trans, "transformation twice: %d" % n)
                trans[n] = texts
    check(len(trans) == int(m.group(3)) == 162, "transformation rows: %d" % len(trans))
    check(not set(trans) & set(identity) and set(trans) | set(identity) == set(range(1, 231)),
          "identity and transformation rows")
    blank_before_minus = set(numbers_of(re.search(r"except the `ko` texts of numbers (\d+ to \d+ and \d+)", text)
                                        .group(1).replace(" and ", ", ")))
    check(blank_before_minus == {38, 39, 40, 41, 57}, "ko texts with a blank before a minus")
    widths = (17, 18, 32, 18)
    rows = []
    for n in range(1, 231):
        ml, ko, bc, za = trans.get(n, ["x,y,z"] * 4)
        for t in (ml, ko, bc, za):
            check(re.fullmatch(r"[-+xyz1-9/,]+", t) is not None, "transformation characters, number %d" % n)

        def lead(t, col):
            if t[0] != "-" or (col == "ko" and n in blank_before_minus):
                return " " + t
            return t
        texts = [ml, lead(ko, "ko"), lead(bc, "bc"), lead(za, "za")]
        for t, w in zip(texts, widths):
            check(len(t) <= w, "transformation too wide, number %d" % n)
        rows.append([keys[n]] + texts)
    return rows


# ---------------------------------------------------------------------------
# Wyckoff rows

def parse_wyckoff(doc2, spgr_rows):
    p4102 = section(doc2, "Wyckoff table")
    counts = []
    for line in p4102.split("\n"):
        m = re.match(r"- [A-Z][a-z]+, rows (\d+) to (\d+) \(numbers \d+ to \d+\): (.*)\.$", line)
        if not m:
            continue
        pairs = re.findall(r'"([^"]+)" (\d+)', m.group(3))
        check(len(pairs) == int(m.group(2)) - int(m.group(1)) + 1, "key count of rows " + m.group(1))
        check(int(m.group(1)) == len(counts) + 1, "key rows order")
        counts.extend((k, int(c)) for k, c in pairs)
    check(len(counts) == 273, "Wyckoff keys: %d" % len(counts))
    rows = []
    for part in ("Wyckoff rows: numbers 1 to 142", "Wyckoff rows: numbers 143 to 230"):
        text = section(doc2, part)
        for line in text.split("\n"):
            m = re.fullmatch(r'- "([^"]+)" \((\d+)\): (.*)\.', line)
            if not m:
                continue
            texts = [] if m.group(3) == "none" else quoted(m.group(3))
            if m.group(3) != "none":
                check(m.group(3) == ", ".join('"%s"' % t for t in texts), "Wyckoff row " + m.group(1))
            check(len(texts) == int(m.group(2)), "Wyckoff count of " + m.group(1))
            rows.append({"hm": m.group(1), "texts": texts})
    check(len(rows) == 273, "Wyckoff rows: %d" % len(rows))
    check([(r["hm"], len(r["texts"])) for r in rows] == counts, "Wyckoff rows differ from the key list")
    zero = [r["hm"] for r in rows if not r["texts"]]
    check(len(zero) == 13, "Wyckoff rows without positions: %d" % len(zero))
    spgr_index = {}
    for r in spgr_rows:
        spgr_index.setdefault(r["hm"], r["row"])
    last = 0
    for r in rows:
        check(r["hm"] in spgr_index, "Wyckoff key %s is no space-group symbol" % r["hm"])
        check(spgr_index[r["hm"]] > last, "Wyckoff key %s out of table order" % r["hm"])
        last = spgr_index[r["hm"]]
        r["spgr_row"] = last
        check(len(r["texts"]) <= 26, "Wyckoff count of " + r["hm"])
        for t in r["texts"]:
            check(len(t) <= 15 and canonical(t), "Wyckoff text %s of %s" % (t, r["hm"]))
        check(len(set(r["texts"])) == len(r["texts"]), "repeated Wyckoff text in " + r["hm"])
    mended = 0
    for r in rows:
        if r["hm"] in WYCKOFF_MENDS:
            was, now = WYCKOFF_MENDS[r["hm"]]
            check(r["texts"] == was and sorted(was) == sorted(now), "Wyckoff mend of " + r["hm"])
            r["texts"] = now
            mended += 1
    check(mended == len(WYCKOFF_MENDS), "Wyckoff mends applied: %d" % mended)
    return rows


COMPONENT_RE = re.compile(r"(?:0|[1-9]/[1-9])|-?[2-9]?[xyz](?:[-+][2-9]?[xyz])*(?:\+[1-9]/[1-9])?")


def canonical(t):
    parts = t.split(",")
    if len(parts) != 3:
        return False
    for c in parts:
        if not COMPONENT_RE.fullmatch(c):
            return False
        for num, den in re.findall(r"(\d)/(\d)", c):
            f = Fraction(int(num), int(den))
            if f.numerator != int(num) or not 0 < f < 1:
                return False
        letters = re.findall(r"[xyz]", c)
        if letters != sorted(letters) or len(set(letters)) != len(letters):
            return False
    return True


# ---------------------------------------------------------------------------
# Output

def cstr(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_cpp(path, rows, gens, lists, equiv, wyck):
    o = []
    w = o.append
    w("// Written by tools/gen_symmetry_tables.py from the module's description and the")
    w("// published generator table; do not edit. Rerun the script and diff to check.")
    w('#include "symmetry/symmetry_tables.h"')
    w("")
    w("#include <iterator>")
    w("")
    w("namespace symmetry_tables_data {")
    w("")
    w("// number, hm, hall, laue_code, pg_code, asu (x, y, z lower; x, y, z upper, in 24ths), setting_note")
    w("extern constinit const spgr_info_row spgr_info_rows[] = {")
    for r in rows:
        w("    {%d, %s, %s, %d, %d, {%s}, %s},  // %d" % (
            r["number"], cstr(r["hm"]), cstr(r["hall"]), r["laue"], r["pg"], ", ".join(map(str, r["asu"])),
            cstr(r["note"]), r["row"]))
    w("};")
    w("static_assert(std::size(spgr_info_rows) == spgr_info_rows_count);")
    w("")
    # First-match lookups, resolved here once: rows sorted by key, first row first.
    first = [0] * 231
    for r in rows:
        n = r["number"]
        later_smaller = any(x["number"] < n for x in rows[r["row"]:])
        if first[n] == 0 and not later_smaller:
            first[n] = r["row"]
    check(all(first[1:]), "a number without a default row")
    w("// Row of the default setting of each number (entry 0 unused).")
    w("extern constinit const short spgr_default_rows[] = {%s};" % ", ".join(map(str, first)))
    w("static_assert(std::size(spgr_default_rows) == 231);")
    w("")
    hm_sorted = sorted(rows, key=lambda r: (r["hm"].ljust(12), r["row"]))
    hall_sorted = sorted(rows, key=lambda r: (r["hall"].upper().ljust(16), r["row"]))
    hall_exact = sorted(rows, key=lambda r: (r["hall"].ljust(16), r["row"]))
    for name, order, what in (("spgr_rows_by_hm", hm_sorted, "hm"),
                              ("spgr_rows_by_hall_upper", hall_sorted, "hall upper-cased"),
                              ("spgr_rows_by_hall", hall_exact, "hall")):
        w("// Rows in the order of their %s (blank-padded, byte order), equal keys by row." % what)
        w("extern constinit const short %s[] = {" % name)
        for i in range(0, 612, 20):
            w("    " + ", ".join(str(r["row"]) for r in order[i:i + 20]) + ",")
        w("};")
        w("static_assert(std::size(%s) == spgr_info_rows_count);" % name)
        w("")
    w("// Generator rows: characters 1-10 the symbol, 11 \":\", 12-120 the generator list.")
    w("extern constinit const text<120> it_gen_rows[] = {")
    for g in gens:
        w("    %s,  // %d" % (cstr(g["hm"].ljust(10) + ": " + g["gens"]), g["number"]))
    w("};")
    w("static_assert(std::size(it_gen_rows) == it_gen_rows_count);")
    w("")
    w("// Wyckoff rows: key, orbit_count, representatives.")
    w("extern constinit const wyckoff_info_row wyckoff_info_rows[] = {")
    for i, r in enumerate(wyck, 1):
        w("    {%s, %d, {%s}},  // %d" % (cstr(r["hm"]), len(r["texts"]), ", ".join(cstr(t) for t in r["texts"]), i))
    w("};")
    w("static_assert(std::size(wyckoff_info_rows) == wyckoff_info_rows_count);")
    w("")
    wmap = [0] * 612
    hall_of = {r["row"]: r["hall"] for r in rows}
    for i, r in enumerate(wyck, 1):
        for x in rows:
            if x["hall"] == hall_of[r["spgr_row"]] and wmap[x["row"] - 1] == 0:
                wmap[x["row"] - 1] = i
    w("// Wyckoff row of each space-group row: the row keyed by the symbol of a row")
    w("// with the same Hall symbol (the same group in the same axes), 0 for none.")
    w("extern constinit const short wyckoff_rows_of_spgr[] = {")
    for i in range(0, 612, 20):
        w("    " + ", ".join(map(str, wmap[i:i + 20])) + ",")
    w("};")
    w("static_assert(std::size(wyckoff_rows_of_spgr) == spgr_info_rows_count);")
    w("")
    keyed = [0] * 612
    for i, r in enumerate(wyck, 1):
        keyed[r["spgr_row"] - 1] = i
    w("// Wyckoff row keyed by the hm of each space-group row (first row of that hm), 0 for none.")
    w("extern constinit const short wyckoff_rows_keyed_by_spgr[] = {")
    for i in range(0, 612, 20):
        w("    " + ", ".join(map(str, keyed[i:i + 20])) + ",")
    w("};")
    w("static_assert(std::size(wyckoff_rows_keyed_by_spgr) == spgr_info_rows_count);")
    w("")
    w("// schoenflies, ml, ko, bc, za")
    w("extern constinit const system_equiv_row system_equiv_rows[] = {")
    for n, e in enumerate(equiv, 1):
        w("    {%s},  // %d" % (", ".join(cstr(t) for t in e), n))
    w("};")
    w("static_assert(std::size(system_equiv_rows) == system_equiv_rows_count);")
    w("")
    w("}  // namespace symmetry_tables_data")
    w("")

    def text_list(name, n, items):
        w("constinit const std::array<text<%d>, %d> %s = {%s};" % (n, len(items), name, ", ".join(cstr(t) for t in items)))

    text_list("laue_class_list", 5, lists["laue_class_list"])
    text_list("point_group_list", 5, lists["point_group_list"])
    text_list("crystal_system_list", 12, lists["crystal_system_list"])
    w("constinit const std::array<text<51>, 8> lattice_centring_texts = {")
    for t in lists["centring"]:
        w("    %s," % cstr(t))
    w("};")
    for name in ("lattice_vectors_a", "lattice_vectors_b", "lattice_vectors_c", "lattice_vectors_i",
                 "lattice_vectors_r", "lattice_vectors_f"):
        vecs = lists["vectors"][name]

        def real(f):
            fr = Fraction(f)
            return "0.0f" if fr == 0 else "%d.0f / %d.0f" % (fr.numerator, fr.denominator)
        w("constinit const std::array<vec3f, %d> %s = {{%s}};" % (
            len(vecs), name, ", ".join("{{%s}}" % ", ".join(real(x) for x in v) for v in vecs)))
    w("constinit const std::array<text<10>, 48> cubic_operation_texts = {")
    for op, _ in lists["cubic"]:
        w("    %s," % cstr(op))
    w("};")
    text_list("cubic_kovalev_symbols", 3, [k.rjust(3) for _, k in lists["cubic"]])
    w("constinit const std::array<text<14>, 48> cubic_element_texts = {")
    for el in lists["cubic_elements"]:
        w("    %s," % cstr(el))
    w("};")
    w("constinit const std::array<text<14>, 24> hexagonal_operation_texts = {")
    for op, _, _ in lists["hexagonal"]:
        w("    %s," % cstr(op))
    w("};")
    text_list("hexagonal_kovalev_symbols", 3, [k.rjust(3) for _, k, _ in lists["hexagonal"]])
    w("constinit const std::array<text<14>, 24> hexagonal_element_texts = {")
    for _, _, el in lists["hexagonal"]:
        w("    %s," % cstr(el))
    w("};")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(o))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--doc", nargs=3, required=True,
                    help="the three descriptions: the symbol and generator tables, the table rows, the reference rotations")
    ap.add_argument("--generators", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--json")
    a = ap.parse_args()
    doc1 = open(a.doc[0], encoding="utf-8").read()
    doc2 = open(a.doc[1], encoding="utf-8").read()
    doc3 = open(a.doc[2], encoding="utf-8").read()

    rows = parse_spgr_rows(doc2)
    check_against_part_3101(rows, doc1)
    assign_codes(rows, doc2)
    check_codes_by_point_group_rule(rows)
    left = assign_boxes(rows, doc2)
    # The fully listed rows of the first description, before the mends.
    for f in full_rows_3101(doc1):
        r = rows[f["row"] - 1]
        for k in ("number", "hm", "hall", "laue", "pg", "note"):
            check(r[k] == f[k], "row %d field %s differs from the fully listed row" % (f["row"], k))
        if r["hm"] not in left:
            check(r["asu"] == f["asu"], "row %d box differs from the fully listed row" % f["row"])
    # Counts that the description states.
    per_number = {}
    for r in rows:
        per_number[r["number"]] = per_number.get(r["number"], 0) + 1
    dist = {}
    for c in per_number.values():
        dist[c] = dist.get(c, 0) + 1
    check(dist == {1: 123, 2: 39, 3: 26, 4: 5, 6: 23, 7: 4, 9: 1, 12: 4, 14: 3, 24: 2}, "rows per number %s" % dist)
    check(sum(r["hm"].endswith(":1") for r in rows) == 39 and sum(r["hm"].endswith(":R") for r in rows) == 7,
          "suffix counts")
    check(len({r["note"] for r in rows}) == 41, "setting-note values")
    for r in rows:
        check(len(r["hm"]) <= 12 and len(r["hall"]) <= 16 and len(r["note"]) <= 5, "field widths, row %d" % r["row"])
    for row, fields in MENDS.items():
        rows[row - 1].update(fields)

    gens = parse_generators(a.generators, doc1)
    lists = parse_lists(doc1)
    lists["cubic_elements"] = parse_element_texts(doc3, lists)
    equiv = parse_equiv(doc2)
    wyck = parse_wyckoff(doc2, rows)
    write_cpp(a.out, rows, gens, lists, equiv, wyck)
    if a.json:
        with open(a.json, "w") as f:
            json.dump({"spgr": rows, "gens": gens, "equiv": equiv, "wyckoff": wyck}, f, indent=0)
    print("gen_symmetry_tables: 612 space-group rows, 612 boxes, 230 generator rows, 230 settings rows, "
          "273 Wyckoff rows (%d texts)" % sum(len(r["texts"]) for r in wyck))


if __name__ == "__main__":
    main()
