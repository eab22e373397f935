#!/usr/bin/env python3
"""Writes library/reflections/reflections_utilities_tables_data.cpp.

Two tables of the module's description: the texts of the reciprocal
asymmetric units (the table whose header row is "| numbers | Laue class |
text |", 14 rows, in table order), and the catalogue of the 58 reflection conditions (integral, zonal and serial) is
taken from the three tables of the module's description that follow the lines
beginning "Integral conditions, section 1", "Zonal conditions, section 2" and
"Serial conditions, section 3". Each zone, such as "(h, -2h, l)", becomes a
3x3 integer matrix over the letters h, k, l; each test, such as "2h+l not 4n",
"k odd", "h, k, l not all of the same parity" or "l not a multiple of 3",
becomes a linear form over the letters and a modulus (0 for the mixed-parity
test). The script enumerates every test set over -6..6 and checks its size
against the Count column, so a misread zone or test cannot pass.

    python3 tools/gen_reflections_tables.py --doc DESCRIPTION.md \
        --out library/reflections/reflections_utilities_tables_data.cpp
"""
import argparse
import itertools
import re
import sys

LETTERS = "hkl"
GATES = {"G0": "gate_g0", "G1": "gate_g1", "G2": "gate_g2", "G3": "gate_g3", "G4": "gate_g4",
         "G5": "gate_g5", "H": "gate_h", "H6": "gate_h6"}


def fail(msg):
    sys.exit("gen_reflections_tables: " + msg)


def rows_after(lines, prefix):
    """Body rows (lists of cells) of the first Markdown table after the line starting with prefix."""
    try:
        start = next(i for i, l in enumerate(lines) if l.startswith(prefix))
    except StopIteration:
        fail("marker not found: " + prefix)
    i = start + 1
    while i < len(lines) and not lines[i].startswith("|"):
        i += 1
    rows = []
    while i < len(lines) and lines[i].startswith("|"):
        rows.append([c.strip() for c in lines[i].strip()[1:-1].split("|")])
        i += 1
    return rows[2:]


def table_with_header(lines, header):
    """Body rows of the table whose header row is exactly header."""
    try:
        start = next(i for i, l in enumerate(lines) if l.strip() == header)
    except StopIteration:
        fail("table not found: " + header)
    rows = []
    i = start + 2  # header, rule
    while i < len(lines) and lines[i].startswith("|"):
        rows.append([c.strip() for c in lines[i].strip()[1:-1].split("|")])
        i += 1
    return rows


def linear_form(expr):
    """'2h+l' -> [2, 0, 1]; '-h+k+l' -> [-1, 1, 1]; 'h' -> [1, 0, 0]."""
    coef = [0, 0, 0]
    for sign, num, letter in re.findall(r"([+-]?)(\d*)([hkl])", expr.replace(" ", "")):
        v = int(num) if num else 1
        coef[LETTERS.index(letter)] += -v if sign == "-" else v
    if re.sub(r"[+-]?\d*[hkl]", "", expr.replace(" ", "")):
        fail("bad form " + expr)
    return coef


def parse_zone(zone):
    """'(h, -2h, l)' -> matrix rows (index j over letters) and the free letters."""
    parts = [p.strip() for p in zone.strip("()").split(",")]
    if len(parts) != 3:
        fail("bad zone " + zone)
    mat, free = [], [0, 0, 0]
    for p in parts:
        row = [0, 0, 0] if p == "0" else linear_form(p)
        for s in range(3):
            if row[s]:
                free[s] = 1
        mat.append(row)
    return mat, free


def parse_test(test):
    """Returns (form, modulus); modulus 0 is the mixed-parity test."""
    if test.startswith("h, k, l not all of the same parity"):
        return [0, 0, 0], 0
    for pattern, mod in ((r"^(.*) odd$", 2), (r"^(.*) not 4n$", 4), (r"^(.*) not a multiple of (\d+)$", None)):
        m = re.match(pattern, test)
        if m:
            return linear_form(m.group(1)), mod if mod else int(m.group(2))
    fail("bad test " + test)


def test_set_size(mat, free, form, mod):
    n = 0
    ranges = [range(-6, 7) if f else [0] for f in free]
    for v in itertools.product(*ranges):
        hkl = [sum(mat[j][s] * v[s] for s in range(3)) for j in range(3)]
        if hkl == [0, 0, 0]:
            continue
        if mod == 0:
            absent = len({x % 2 for x in hkl}) != 1
        else:
            absent = sum(form[s] * v[s] for s in range(3)) % mod != 0
        n += absent
    return n


def text_of(cell):
    m = re.fullmatch(r'"(.*)"', cell)
    if not m:
        fail("bad text " + cell)
    t = m.group(1)
    if len(t) > 80:
        fail("text longer than 80: " + t)
    return t


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--doc", required=True)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    lines = open(a.doc, encoding="utf-8").read().splitlines()

    asu = [text_of(r[2]) for r in table_with_header(lines, "| numbers | Laue class | text |")]
    if len(asu) != 14:
        fail("%d asymmetric-unit texts, 14 expected" % len(asu))

    out = []
    full = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]
    for cells in rows_after(lines, "Integral conditions, section 1"):
        num, test, count, text = cells
        form, mod = parse_test(test)
        out.append(dict(number=int(num), section=1, zone=full, free=[1, 1, 1], form=form, mod=mod,
                        gate="G0", count=int(count.replace(",", "")), shares=0, text=text_of(text)))
    for section, marker in ((2, "Zonal conditions, section 2"), (3, "Serial conditions, section 3")):
        for cells in rows_after(lines, marker):
            num, zone, test, gate, count, text = cells
            m = re.match(r"same test as (\d+)", zone)
            if m:
                src = next(r for r in out if r["number"] == int(m.group(1)))
                out.append(dict(src, number=int(num), gate=gate, shares=src["number"], text=text_of(text)))
                continue
            mat, free = parse_zone(zone)
            form, mod = parse_test(test)
            out.append(dict(number=int(num), section=section, zone=mat, free=free, form=form, mod=mod,
                            gate=gate, count=int(count.replace(",", "")), shares=0, text=text_of(text)))

    if [r["number"] for r in out] != list(range(1, 59)):
        fail("conditions are not numbered 1 to 58")
    sizes = [sum(1 for r in out if r["section"] == s) for s in (1, 2, 3)]
    if sizes != [6, 33, 19]:
        fail("%d integral, %d zonal and %d serial conditions; 6, 33 and 19 expected" % tuple(sizes))
    for r in out:
        n = test_set_size(r["zone"], r["free"], r["form"], r["mod"])
        if n != r["count"]:
            fail("condition %d: test set of %d reflections, the table says %d" % (r["number"], n, r["count"]))
        if r["gate"] not in GATES:
            fail("condition %d: unknown gate %s" % (r["number"], r["gate"]))

    def arr(v):
        return "{" + ", ".join(str(x) for x in v) + "}"

    with open(a.out, "w", encoding="utf-8") as f:
        f.write("// Generated by tools/gen_reflections_tables.py: do not edit.\n")
        f.write("// The texts of the reciprocal asymmetric units, and the catalogue of\n")
        f.write("// reflection conditions: zone, test, gate, size of the test set, text.\n")
        f.write('#include "reflections/reflections_utilities.h"\n')
        f.write('#include "reflections/reflections_utilities_internal.h"\n\n')
        f.write("namespace {\n")
        f.write("constexpr const char* asu_rows[] = {\n")
        for t in asu:
            f.write('    "%s",\n' % t)
        f.write("};\n")
        f.write("constexpr ref_condition rows[] = {\n")
        for r in out:
            z = "{" + ", ".join(arr(row) for row in r["zone"]) + "}"
            text = r["text"].replace("\\", "\\\\").replace('"', '\\"')
            f.write('    {%d, %d, %s, %s, %s, %d, %s, %d, %d, "%s"},\n'
                    % (r["number"], r["section"], z, arr(r["free"]), arr(r["form"]), r["mod"], GATES[r["gate"]],
                       r["count"], r["shares"], text))
        f.write("};\n")
        f.write("}  // namespace\n\n")
        f.write("static_assert(std::size(rows) == num_ref_conditions, \"58 reflection conditions\");\n")
        f.write("static_assert(std::size(asu_rows) == refl_detail::num_asu_texts, \"14 asymmetric-unit texts\");\n\n")
        f.write("const char* const refl_detail::asu_texts[refl_detail::num_asu_texts] = {\n")
        f.write("    " + ", ".join("asu_rows[%d]" % i for i in range(len(asu))) + "};\n\n")
        f.write("const ref_condition ref_condition_table[num_ref_conditions] = {\n")
        f.write("    " + ", ".join("rows[%d]" % i for i in range(len(out))) + "};\n")


if __name__ == "__main__":
    main()
