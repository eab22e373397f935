#!/usr/bin/env python3
"""Writes job/quorvel_names_tables.inc: the names of the refinable values.

From the description of the names (the Markdown given with --doc):
  - the base names of the pattern values (the paragraph after "Base names by k:");
  - the prefixes of the atom values (the slot table: 18 rows of six columns,
    "(no rule)" cells empty, the "when `Jbt` = ±4" cells split in two);
  - the names of the phase-pattern values (the table of k = 1..40 in its three
    columns and the table from k = 41 on), every cell turned into an ordered
    list of (condition, name) choices, ranges and numbered names expanded per k;
  - the three tables of spellings of the parser (16, 48 and 133 entries).
Row and entry counts are checked; a cell whose wording is not one of the forms
below stops the generator:
  "A"                                     always A
  TOF "A", else "B" / TOF "A"; else "B"   time of flight A, otherwise B
  TOF "A"; 2θ: "B" when `Npr` = 11, else "C"; other units blank  (also "(`Npr` = 11) or")
  TOF "A"; 2θ: "B" when `Npr` = 5 or 12, "C" when `Npr` = 6, else blank; other units blank
  TOF "A"; else "B" when `Npr` = 7 or 12; else "C"
  "A" and k − n (a..b)                    A followed by k - n
  "A_x" … "A_y"                           letters x..y over the row's k
  "A", "B", ...  over a range of k        one name per k
  TOF: "A", ...; otherwise: "B", ...      one pair per k
  blank / same                            empty / the first column's choices

    python3 tools/gen_job_names.py --doc DESCRIPTION.md --out job/quorvel_names_tables.inc
"""
import argparse
import re
import sys

ATOM_ROWS = 18
PHASE_ROWS_1 = 23
PHASE_ROWS_2 = 11
PATTERN_ENTRIES, ATOM_ENTRIES, PHASE_ENTRIES = 16, 48, 133
PATTERN_BASES = 12


def fail(msg):
    sys.exit("gen_job_names: " + msg)


def table_after(doc, lead, header):
    i = doc.find(lead)
    if i < 0:
        fail("text not found: " + lead)
    lines = doc[i:].split("\n")
    for j, line in enumerate(lines):
        if line.startswith("| " + header):
            rows = []
            for row in lines[j + 2:]:
                if not row.startswith("|"):
                    break
                rows.append([c.strip() for c in re.split(r"(?<!\\)\|", row.strip().strip("|"))])
            return rows
    fail("table not found after: " + lead)


def ks_of(cell):
    cell = cell.replace("\u2212", "-")
    out = []
    for part in cell.split(","):
        part = part.strip()
        m = re.match(r"(\d+)\.\.(\d+)$", part)
        if m:
            out.extend(range(int(m.group(1)), int(m.group(2)) + 1))
        else:
            out.append(int(part))
    return out


def q(cell):
    return re.findall(r'"([^"]*)"', cell)


# A choice: (uni, npr list, mods, name); uni 0 any, 1 time of flight, 2 2theta.
def choices(cell, k, ks):
    c = cell.replace("\u2212", "-").replace("2\u03b8", "2T")
    s = q(c)
    if c == "blank":
        return [(0, [], 0, "")]
    m = re.match(r'"([^"]*)" and k - (\d+) \((\d+)\.\.(\d+)\)$', c)
    if m:
        return [(0, [], 0, m.group(1) + str(k - int(m.group(2))))]
    m = re.match(r'"(\w+_)([A-Z])" \u2026 "\w+_([A-Z])"$', c)
    if m:
        letter = chr(ord(m.group(2)) + ks.index(k))
        if letter > m.group(3):
            fail("letters run past the row: " + cell)
        return [(0, [], 0, m.group(1) + letter)]
    if re.match(r'^"[^"]*"$', c):
        return [(0, [], 0, s[0])]
    if re.match(r'^"[^"]*"(, "[^"]*")+$', c):
        if len(s) != len(ks):
            fail("names do not match the row's k: " + cell)
        return [(0, [], 0, s[ks.index(k)])]
    m = re.match(r'^TOF: (.*); otherwise: (.*)$', c)
    if m:
        a, b = q(m.group(1)), q(m.group(2))
        if len(a) != len(ks) or len(b) != len(ks):
            fail("names do not match the row's k: " + cell)
        i = ks.index(k)
        return [(1, [], 0, a[i]), (0, [], 0, b[i])]
    if re.match(r'^TOF "[^"]*"(, else|; else) "[^"]*"$', c):
        return [(1, [], 0, s[0]), (0, [], 0, s[1])]
    if re.match(r'^TOF "[^"]*"; 2T: "[^"]*" (when `Npr` = 11, else|\(`Npr` = 11\) or) "[^"]*"; other units blank$', c):
        return [(1, [], 0, s[0]), (2, [11], 0, s[1]), (2, [], 0, s[2]), (0, [], 0, "")]
    if re.match(r'^TOF "[^"]*"; 2T: "[^"]*" when `Npr` = 5 or 12, "[^"]*" when `Npr` = 6, else blank; '
                r'other units blank$', c):
        return [(1, [], 0, s[0]), (2, [5, 12], 0, s[1]), (2, [6], 0, s[2]), (0, [], 0, "")]
    if re.match(r'^TOF "[^"]*"; else "[^"]*" when `Npr` = 7 or 12; else "[^"]*"$', c):
        return [(1, [], 0, s[0]), (0, [7, 12], 0, s[1]), (0, [], 0, s[2])]
    fail("cell not understood: " + cell)


def parse_spellings(doc, lead, count):
    i = doc.find(lead)
    if i < 0:
        fail("text not found: " + lead)
    line = doc[i:doc.find("\n", i)]
    body = line.split(": ", 1)[1].rstrip(".")
    # The last family is given as a range with its values in parentheses.
    extra = re.search(r"\((\w+=\d+) \u2026 (.*)\)$", body)
    items = [x.strip() for x in re.sub(r" \(.*\)$", "", body).split(", ")]
    out = []
    for it in items:
        m = re.match(r"([A-Za-z_\-0-9]*?)(\d+)\.\.([A-Za-z_\-]*?)(\d+)=(\d+)\.\.(\d+)$", it)
        if m:
            if extra and extra.group(1).startswith(m.group(1) + m.group(2) + "="):
                first = int(m.group(2))
                rest = [x.strip() for x in extra.group(2).split(", ")]
                last_name, last_idx = rest[0].split("=")
                last = int(re.search(r"\d+$", last_name).group(0))
                for n in range(first, last + 1):
                    out.append((m.group(1) + str(n), int(m.group(5)) + n - first))
                for r in rest[1:]:
                    name, idx = r.split("=")
                    out.append((name, int(idx)))
                continue
            a, b, ia, ib = int(m.group(2)), int(m.group(4)), int(m.group(5)), int(m.group(6))
            if b - a != ib - ia:
                fail("range of unequal length: " + it)
            for n in range(a, b + 1):
                out.append((m.group(1) + str(n), ia + n - a))
            continue
        name, idx = it.rsplit("=", 1)
        out.append((name, int(idx)))
    if len(out) != count:
        fail("%s: %d entries, expected %d" % (lead, len(out), count))
    return out


def cstr(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--doc", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    doc = open(args.doc, encoding="utf-8").read()
    start = doc.find("Pattern values (`get_namepar_glb`)")
    if start < 0:
        fail("the names are not described in this document")
    doc = doc[start:]
    out = ["// Generated by tools/gen_job_names.py from the description of the names of",
           "// refinable values; do not edit."]

    # Pattern values.
    m = re.search(r"Base names by k: (.*?); k \u2265 13: \"(\w+)\" followed by k \u2212 13", doc)
    if not m:
        fail("base names of the pattern values not found")
    bases = re.findall(r'(\d+) "([^"]+)"(?: when `Uni` = 0, else "([^"]+)")?', m.group(1))
    if len(bases) != PATTERN_BASES or [int(b[0]) for b in bases] != list(range(1, PATTERN_BASES + 1)):
        fail("expected the base names of k = 1..%d" % PATTERN_BASES)
    out.append("// Pattern value k: name with Uni 0, name otherwise.")
    out.append("inline constexpr const char* pattern_base[%d][2] = {" % PATTERN_BASES)
    for _, a, b in bases:
        out.append("    {%s, %s}," % (cstr(a), cstr(b or a)))
    out.append("};")
    out.append("inline constexpr const char* pattern_background = %s;" % cstr(m.group(2)))

    # Atom prefixes.
    rows = table_after(doc, "Atom values (`get_namepar_xl`)", "slot | `Isy` = ")
    if len(rows) != ATOM_ROWS:
        fail("atom table: %d rows, expected %d" % (len(rows), ATOM_ROWS))
    out.append("// Atom slot 1..18 by column: Isy -2, Hel 2, Jbt 1 or 10, Jbt -1 or -10, Jbt 5, other")
    out.append("// phases (nullptr: no rule, the next column decides); then the other phases' name")
    out.append("// with Jbt +-4.")
    out.append("inline constexpr const char* atom_prefix[%d][7] = {" % ATOM_ROWS)
    for i, r in enumerate(rows):
        if r[0] != str(i + 1) or len(r) != 7:
            fail("atom table row %d malformed" % (i + 1))
        cells = []
        jbt4 = None
        for j, cell in enumerate(r[1:]):
            if cell.startswith("(no rule"):
                cells.append("nullptr")
                continue
            names = q(cell)
            if j == 5 and "when `Jbt` = \u00b14" in cell:
                jbt4, other = names
                cells.append(cstr(other))
            elif len(names) == 1:
                cells.append(cstr(names[0]))
            else:
                fail("atom cell not understood: " + cell)
        cells.append(cstr(jbt4) if jbt4 else cells[5])
        out.append("    {%s}," % ", ".join(cells))
    out.append("};")
    m = re.search(r'Slots 19\.\.64 are form-factor values: "(\w+)", the number k \u2212 18', doc)
    if not m:
        fail("form-factor names not found")
    out.append("inline constexpr const char* atom_form_factor = %s;" % cstr(m.group(1)))

    # Phase-pattern values.
    t1 = table_after(doc, "Phase-pattern values (`get_namepar_par`)", "k | Irf4 with D")
    t2 = table_after(doc, "From k = 41 on the name", "k | name")
    if len(t1) != PHASE_ROWS_1 or len(t2) != PHASE_ROWS_2:
        fail("phase-pattern tables: %d and %d rows, expected %d and %d" % (len(t1), len(t2), PHASE_ROWS_1,
                                                                        PHASE_ROWS_2))
    per_k = {}
    for r in t1:
        ks = ks_of(r[0])
        for k in ks:
            col = []
            for j in range(3):
                cell = r[1 + j]
                col.append(choices(r[1], k, ks) if cell == "same" else choices(cell, k, ks))
            per_k[k] = col
    special = {}
    for r in t2:
        key = r[0].replace("\u2264", "<=").replace("\u2265", ">=")
        if key.startswith(">=") or key.startswith("<="):
            special[key] = q(r[1])
            continue
        ks = ks_of(key)
        for k in ks:
            cell = r[1].replace("\\|", "|")
            if "shift model" in cell:
                s = q(cell)
                n = k - 63
                if n <= 6:
                    mods = s[0] + str(n)
                else:
                    mods = s[1] + str(n - 6)
                ch = [(0, [], 1, mods), (0, [], 0, s[2] + str(n))]
            elif "odd n" in cell:
                s = q(cell)
                n = k - 84
                ch = [(0, [], 0, s[0] + str((n + 1) // 2) if n % 2 else s[1] + str(n // 2))]
            else:
                ch = choices(cell, k, ks)
            per_k[k] = [ch, ch, ch]
    if sorted(per_k) != list(range(1, 98)):
        fail("phase-pattern names of k = 1..97 expected")
    refl = special.get(">= 98", [])
    unknown = special.get("<= 0", [])
    if len(refl) != 3 or len(unknown) != 1:
        fail("names of the special reflections and of unknown values not found")
    out.append("// Phase-pattern value k = 1..97 in the columns Irf 4 with domains, Irf 4 without,")
    out.append("// otherwise: choices in order (uni 0 any, 1 time of flight, 2 2theta; Npr list;")
    out.append("// mods: |ModS| >= 100), the first that applies names the value.")
    out.append("struct name_choice {")
    out.append("  int uni;")
    out.append("  int npr[2];  // 0: any")
    out.append("  int mods;")
    out.append("  const char* name;")
    out.append("};")
    out.append("inline constexpr name_choice phase_value_names[97][3][4] = {")
    for k in range(1, 98):
        cols = []
        for col in per_k[k]:
            if len(col) > 4:
                fail("too many choices at k = %d" % k)
            items = ["{%d, {%d, %d}, %d, %s}" % (u, (n + [0, 0])[0], (n + [0, 0])[1], mo, cstr(nm))
                     for u, n, mo, nm in col]
            items += ["{-1, {0, 0}, 0, nullptr}"] * (4 - len(col))
            cols.append("{" + ", ".join(items) + "}")
        out.append("    {%s},  // %d" % (", ".join(cols), k))
    out.append("};")
    out.append("inline constexpr const char* reflection_names[3] = {%s};" % ", ".join(cstr(x) for x in refl))
    out.append("inline constexpr const char* phase_value_unknown = %s;" % cstr(unknown[0]))

    # Spellings of the parser.
    for lead, count, name in (("- Pattern table, ", PATTERN_ENTRIES, "pattern_spellings"),
                              ("- Atom table, ", ATOM_ENTRIES, "atom_spellings"),
                              ("- Phase-pattern table, ", PHASE_ENTRIES, "phase_spellings")):
        entries = parse_spellings(doc, lead, count)
        if name == "pattern_spellings":
            out += ["struct spelling {", "  const char* text;", "  int index;", "};"]
        out.append("inline constexpr spelling %s[%d] = {" % (name, len(entries)))
        for t, i in entries:
            out.append("    {%s, %d}," % (cstr(t), i))
        out.append("};")
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
