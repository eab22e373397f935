#!/usr/bin/python3
"""Writes fixtures of the instrument-code layouts with fixed record formats
(INSTRM 1, 3, 4, 5, 6, 11) and of INSTRM 14's free-format banks into the
given folder, for the layout oracle: the
record formats come from tests/data/instrument_layouts.tsv (the readers' layout
tables, extracted by tools/gen_vexmira_layouts.py). Fields are written in the
three ways a fixed-column file holds them: with a decimal point, without one
(the descriptor's implied decimals apply) and blank. gfortran reads them back
with the same formats (layout_oracle.f90) and the plotter's readers must give
the same values.

    gen_layout_fixtures.py LAYOUTS.tsv OUT

OUT/manifest.txt lists, per fixture, its format number and what gfortran is to
read: "skip k" lines, "list n" free-format values, "rec FORMAT n" one record of
n values."""
import os
import random
import re
import sys

layouts_path, out = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)
rnd = random.Random(20261229)

layouts = {}
with open(layouts_path) as f:
    next(f)
    for line in f:
        member, fmt, where, layout = line.rstrip("\n").split("\t")
        layouts.setdefault(int(member), []).append((int(fmt), where, layout))
if sorted(layouts) != [0, 1, 3, 4, 5, 6, 8, 11, 14] or sum(len(v) for v in layouts.values()) != 37:
    sys.exit("the layout table is not the readers' (9 members, 37 rows)")


def layout_of(member, where):
    for fmt, w, layout in layouts[member]:
        if w == where:
            return layout
    sys.exit("no line %r for member %d" % (where, member))


def format_of(member):
    return layouts[member][0][0]


def descriptors(layout):
    """(10(F2.0,F6.0)) -> [('F', 2, 0), ('F', 6, 0), ...]; nX -> ('X', n, 0)."""
    body = layout.strip()[1:-1]

    def expand(s):
        items, i = [], 0
        while i < len(s):
            m = re.match(r"\s*(\d*)\(", s[i:])
            if m:
                depth, j = 1, i + m.end()
                while depth:
                    depth += {"(": 1, ")": -1}.get(s[j], 0)
                    j += 1
                inner = expand(s[i + m.end():j - 1])
                items += inner * (int(m.group(1)) if m.group(1) else 1)
                i = j
            else:
                m = re.match(r"\s*(\d*)([FIXA])(\d*)(?:\.(\d+))?\s*,?", s[i:])
                if not m:
                    sys.exit("unknown layout " + layout)
                rep = int(m.group(1)) if m.group(1) else 1
                if m.group(2) == "X":
                    items.append(("X", rep, 0))
                else:
                    items += [(m.group(2), int(m.group(3) or 0), int(m.group(4) or 0))] * rep
                i += m.end()
        return items

    return expand(body)


def field(kind, w, d, v, style):
    """One field of width w: "point" with a decimal point, "implied" without
    one (v scaled by 10^d), "blank"; the value it reads as is returned too."""
    if kind == "I":
        return "%*d" % (w, v), float(v)
    if style == "blank":
        return " " * w, 0.0
    if style == "implied":
        k = int(round(v * 10 ** d))
        t = "%*d" % (w, k)
        if len(t) <= w:
            return t, k / 10 ** d
    t = "%*.*f" % (w, d, v)
    if d == 0:
        t = "%*d." % (w - 1, int(round(v)))
    if len(t) > w:
        sys.exit("value %r does not fit F%d.%d" % (v, w, d))
    return t, float(t)


def record(layout, values, styles=None):
    """The record of the layout holding the values (fewer values: a short record)."""
    out, k = "", 0
    for kind, w, d in descriptors(layout):
        if k >= len(values):
            break
        if kind == "X":
            out += "." * w
            continue
        style = styles[k] if styles else rnd.choice(["point", "implied", "implied", "blank"])
        out += field(kind, w, d, values[k], style)[0]
        k += 1
    return out


manifest = []


def fixture(name, member, lines, reads):
    with open(os.path.join(out, name), "w") as f:
        f.write("".join(l + "\n" for l in lines))
    manifest.append("file %s %d" % (name, format_of(member)))
    manifest.extend(reads)
    manifest.append("end")


def per_record(layout):
    return sum(1 for d in descriptors(layout) if d[0] != "X")


def pair_records(layout, pairs, reads):
    """Pairs of values, as many to a record as the layout holds."""
    per = per_record(layout)
    lines, flat = [], [v for p in pairs for v in p]
    for i in range(0, len(flat), per):
        part = flat[i:i + per]
        lines.append(record(layout, part))
        reads.append("rec '%s' %d" % (layout, len(part)))
    return lines


def counters_and_counts(n, count_width):
    top = 10 ** (count_width - 1) - 1
    return [(rnd.choice([0, 1, 1, 2, 3, 9]), rnd.choice([0, rnd.randint(1, top), rnd.randint(1, top)])) for _ in range(n)]


# INSTRM 1: start/step/end, then counter/count pairs.
n = 37
reads = ["skip 1"]
lines = ["10.0 0.05 %g" % (10.0 + 0.05 * (n - 1))]
lines += pair_records(layout_of(1, "2 and on"), counters_and_counts(n, 6), reads)
fixture("instrm1.dat", 1, lines, reads)

# INSTRM 3: five header lines (start 3rd and step 9th of line 4, the count in
# line 5), then counter/count pairs of eight-column counts.
n = 43
reads = ["skip 5"]
lines = ["J5E fixture", "%-16s%-16s%s" % ("col 1-16", "col 17-32", "the title"), "not used",
         "1 2 20.0 4 5 6 7 8 0.1", record(layout_of(3, "5"), [n])]
lines += pair_records(layout_of(3, "6 and on"), counters_and_counts(n, 8), reads)
fixture("instrm3.dat", 3, lines, reads)

# INSTRM 4: start/step/end, then per ten points a count line and a sigma line.
n = 35
reads = ["skip 1"]
lines = ["5.0 0.02 %g" % (5.0 + 0.02 * (n - 1))]
counts = [rnd.choice([0, rnd.randint(1, 9999999)]) for _ in range(n)]
sigmas = [rnd.choice([0, round(rnd.uniform(0.1, 99999.9), 1)]) for _ in range(n)]
for i in range(0, n, 10):
    lines.append(record(layout_of(4, "then, repeated"), counts[i:i + 10]))
    reads.append("rec '%s' %d" % (layout_of(4, "then, repeated"), len(counts[i:i + 10])))
    lines.append(record(layout_of(4, ""), sigmas[i:i + 10]))
    reads.append("rec '%s' %d" % (layout_of(4, ""), len(sigmas[i:i + 10])))
fixture("instrm4.dat", 4, lines, reads)

# INSTRM 5 with its sigma block: title, two lines, the control line (sigma
# flag 1), start/step/end, free-format counts, then the sigmas.
n = 27
counts = [rnd.randint(0, 99999) for _ in range(n)]
sigmas = [rnd.choice([0, round(rnd.uniform(0.01, 9999.99), 2)]) for _ in range(n)]
control = record(layout_of(5, "4"), [n, 1.5, 2.5, 1, 200.0, 100.0], ["point"] * 6)
lines = ["H73 fixture", "line 2", "line 3", control, "2.0 0.1 %g" % (2.0 + 0.1 * (n - 1))]
lines += [" ".join(str(c) for c in counts[i:i + 7]) for i in range(0, n, 7)]
reads = ["skip 5", "list %d" % n]
sig_layout = layout_of(5, "then, when s is not 0")
for i in range(0, n, 10):
    lines.append(record(sig_layout, sigmas[i:i + 10]))
    reads.append("rec '%s' %d" % (sig_layout, len(sigmas[i:i + 10])))
fixture("instrm5.dat", 5, lines, reads)

# INSTRM 6: title, step (after 16 columns), start, monitors, pairs up to the
# line whose first count is -1000 (the last full line before it is not counted).
reads = ["skip 1"]
step_line = record(layout_of(6, "2"), [0.05], ["implied"])
lines = ["J7E fixture", step_line, record(layout_of(6, "3"), [12.5], ["point"]),
         record(layout_of(6, "4"), [2000.0, 1000.0], ["point", "implied"])]
reads += ["rec '%s' 1" % layout_of(6, "2"), "rec '%s' 1" % layout_of(6, "3"), "rec '%s' 2" % layout_of(6, "4")]
pairs = counters_and_counts(40, 6)
lines += pair_records(layout_of(6, "5 and on"), pairs, reads)
lines.append(record(layout_of(6, "5 and on"), [1, -1000], ["point", "point"]))
fixture("instrm6.dat", 6, lines, reads)

# INSTRM 11: four lines, start/step/end, time/count pairs (times above 0).
n = 23
reads = ["skip 5"]
lines = ["l1", "l2", "l3", "l4", "3.0 0.5 %g" % (3.0 + 0.5 * (n - 1))]
pairs = [(rnd.choice([1, 2, 3, 10]), rnd.randint(0, 999999999)) for _ in range(n)]
layout = layout_of(11, "6 and on")
per = per_record(layout)
flat = [v for p in pairs for v in p]
for i in range(0, len(flat), per):
    part = flat[i:i + per]
    # Times with a point or implied decimals (never blank: a time of 0 is refused).
    styles = [rnd.choice(["point", "implied"]) if k % 2 == 0 else rnd.choice(["point", "implied", "blank"])
              for k in range(len(part))]
    lines.append(record(layout, part, styles))
    reads.append("rec '%s' %d" % (layout, len(part)))
fixture("instrm11.dat", 11, lines, reads)

# INSTRM 14: a title, comment lines ("!" or "#" in column 1), then banks, each
# a BANK line and its X Y sigma lines in free format (blanks, commas, tabs,
# exponents); a comment between data lines.
if layout_of(14, "bank header") != '"BANK" in columns 1-4' or layout_of(14, "data") != "free format":
    sys.exit("INSTRM 14's layout is not the one this fixture is written for")
reads = ["skip 3"]
lines = ["ISIS fixture: two banks", "# written by the generator", "! a second comment"]


def free_value(v):
    return rnd.choice(["%g" % v, "%.6E" % v, "%.5f" % v])


for bank, n, x0, dx in ((1, 31, 1200.0, 3.5), (2, 17, 5000.0, 12.25)):
    lines.append("BANK %d %d %d CONST %g %g 0 0 FXYE" % (bank, n, n, x0, dx))
    reads.append("skip 1")
    for i in range(n):
        x, y, e = x0 + dx * i, round(rnd.uniform(0.0, 9.9999), 4), round(rnd.uniform(0.001, 0.5), 5)
        sep = rnd.choice([" ", "  ", ",", ", ", "\t"])
        lines.append(rnd.choice(["", " "]) + sep.join(free_value(v) for v in (x, y, e)))
    reads.append("list %d" % (3 * n))
fixture("instrm14.dat", 14, lines, reads)

with open(os.path.join(out, "manifest.txt"), "w") as f:
    f.write("\n".join(manifest) + "\n")
