#!/usr/bin/python3
"""Checks the space-group constructor against cctbx.sgtbx over every row of
the space-group table.

    space_group_oracle.py DUMP keys|itc|hms|closure|names|eglide|forms|nogroup|mixed|wyckoff [K/N]

DUMP is space_group_dump (requests on stdin, see its head). Groups are compared
as sets of operators in the cell (translations modulo 1) with
cctbx.sgtbx.space_group(hall of the row).
  keys:    every row built by its Hermann-Mauguin symbol and by its Hall symbol,
           the default row of every number by the number: operators, number,
           crystal system, centring, centre, Laue class, point group,
           multiplicity, number of generators, no duplicate operators.
  itc:     the 230 groups built from the tabulated generators (mode ITC).
  hms:     the Hermann-Mauguin rules alone on every table symbol without an
           origin or axes choice (seven known rows excepted), and on settings
           the table does not list: the monoclinic and orthorhombic rows with
           their axes permuted; full symbols of the centrosymmetric
           tetragonal, trigonal, hexagonal and cubic rows; the P and I
           tetragonal rows in the C and F cells of axes a-b, a+b, c; R symbols
           ending in 1. Symbols naming no group must be refused.
  names:   every table symbol with its setting suffix written with and without
           a blank before the colon (":1", ":2", ":R", ":H"), every table
           symbol written compactly ("P121/c1", "Fd-3m:1"), and the 230
           reference symbols written compactly as gemmi writes them ("P21/c",
           "P6_3/mmc") and as cctbx writes them ("Fd-3m:2"): the group cctbx
           reads from the same text (the row's Hall symbol for table symbols);
           the full symbols of the orthorhombic rows of class mmm ("C 2/m 2/c
           21/a") and the screws written with bracketed subscripts ("P2(1)/c",
           "P 4(2)/n b c"), spaced and compact.
  nogroup: texts of the shape of a symbol that no row of the table names
           (the table's symbols with a field too many, fields repeated or
           replaced by 1, a threefold axis put second; "P 1 1 1",
           "P 4/n 4/n 4/n"), read without a mode as a file's symbol item is:
           where cctbx refuses a text ours must too, where cctbx reads one
           ours gives its group or refuses it; "P 1" is P 1.
  mixed:   the short and full symbols of every group's reference setting with
           one axis or plane replaced by another, added or taken out, or two
           fields exchanged (axes and glides out of place), read without a
           mode: where cctbx reads a text (or the short symbol of a text with
           axes before its planes, every such axis the group's), ours gives
           cctbx's group or refuses it; where cctbx reads none, ours refuses
           it, or builds a group that holds every axis and plane the text
           writes in its field's direction (cctbx's analysis of each
           operator), or reads it as the Hall symbol it is. The texts reported
           as building a group without one of their elements are refused,
           naming the text; the fields written compactly after the lattice
           letter ("R 32", "P 4mm") give cctbx's group of the compact symbol.
  eglide:  every setting of the five groups with an e glide (39, 41, 64, 67,
           68, both origins of 68) by its e symbol, spaced, compact and in
           lower case, with its setting suffix: the group cctbx reads from
           the same text.
  forms:   every setting of the table (its rows, as the dump lists them) in
           each form a file writes it: the short symbol of the row, the full
           symbol (derived here from cctbx's group: the axis, 2 or 21, 4 or
           4x, along the normal of each plane; spaced, compact and with the
           screws in brackets, with the row's setting suffix), the Hall
           symbol as a Hall item is read (mode HAL; gemmi's operators of the
           same text checked against cctbx's), and the number of the default
           row: each must build the row's own group with its number. Prints
           per form the symbols tried, wrong, refused and number 0; any of
           the last three fails.
  closure: every group from random generating subsets of its operators (mode
           GEN, three seeds), and from its full operator list (mode FIX).
  wyckoff: the special positions of every group with a Wyckoff row: number of
           orbits, letters (against cctbx and spglib), multiplicities and orbits.
           With K/N, only the rows whose index is K modulo N (shard K of N;
           the N shards together check every row), so that the walk runs as
           parallel tests.
Exits non-zero when anything disagrees, listing up to 20 problems.
"""
import random
import re
import subprocess
import sys
from fractions import Fraction

import gemmi
import numpy as np
import spglib
from cctbx import sgtbx, uctbx  # a missing oracle must fail the test
from symbol_texts import (FOURFOLD_A, ORTHO_TWOFOLD, TWOFOLD, cctbx_group, full_symbols,
                          judge, screws, variants)

DUMP = sys.argv[1]
MODE = sys.argv[2]
SHARD, SHARDS = (int(x) for x in sys.argv[3].split("/")) if len(sys.argv) > 3 else (0, 1)
if not 0 <= SHARD < SHARDS:
    sys.exit("shard %d/%d out of range" % (SHARD, SHARDS))
if SHARDS > 1 and MODE != "wyckoff":
    sys.exit("only the wyckoff walk is split into shards")
problems = []
HALL_BUILT = {211, 213, 215, 375, 429, 457, 463}
# Rows of the Wyckoff table whose orbits come in another letter order than
# cctbx's: the table's order gives the letters; orbits and multiplicities still
# agree. Where spglib gives the letter that cctbx gives, ours must be that one,
# these rows included; where the two differ (spglib may take another of the
# equivalent origins), cctbx's is asked for outside these rows.
TABLE_LETTER_ORDER = {99, 100, 143, 144, 480, 484, 486, 491, 561, 596, 597, 598}
# The rows compared with spglib too (its analysis of a structure is slow on
# the large cells): every monoclinic row, with its cell choices, and the rows
# above.
SPGLIB_ROWS = set(range(15, 163)) | TABLE_LETTER_ORDER


def problem(text):
    problems.append(text)


def ask(lines):
    out = subprocess.run([DUMP], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True).stdout
    return out.splitlines()


def table_rows():
    rows = []
    for line in ask(["rows"]):
        i, number, hm, hall, note = line.split("|")
        rows.append((int(i), int(number), hm, hall, note))
    if len(rows) != 612:
        sys.exit("expected 612 table rows, got %d" % len(rows))
    return rows


def parse_build(line):
    f = line.split("|")
    if f[0] != "ok":
        return None, "|".join(f[1:])
    keys = ["number", "hm", "hall", "system", "laue", "pg", "letter", "lsymbol", "nlat", "centric", "centre",
            "num_ops", "mult", "num_gen", "setting", "ops", "wyckoff"]
    d = dict(zip(keys, f[1:]))
    for k in ("number", "nlat", "centric", "num_ops", "mult", "num_gen"):
        d[k] = int(d[k])
    d["ops"] = d["ops"].split(";") if d["ops"] else []
    return d, None


def key_of(op):
    """Operator as (rotation, translation mod 1) with exact fractions."""
    op = op.mod_positive()
    t = op.t()
    return tuple(op.r().num()), tuple(Fraction(x, t.den()) % 1 for x in t.num())


def cell_set(sg):
    return {key_of(op) for op in sg.all_ops()}


def our_set(ops, label):
    keys = []
    for text in ops:
        try:
            keys.append(key_of(sgtbx.rt_mx(text)))
        except RuntimeError:
            problem("%s: operator text %r does not read in cctbx" % (label, text))
            return set()
    if len(set(keys)) != len(keys):
        problem("%s: duplicate operators in the cell (%d distinct of %d)" % (label, len(set(keys)), len(keys)))
    return set(keys)


SYSTEMS = {"Triclinic": "Triclinic", "Monoclinic": "Monoclinic", "Orthorhombic": "Orthorhombic",
           "Tetragonal": "Tetragonal", "Rhombohedral": "Trigonal", "Hexagonal": "Hexagonal", "Cubic": "Cubic"}


def orientation_free(symbol):
    s = symbol.replace(" R", "").strip()
    return {"-4m2": "-42m", "321": "32", "312": "32", "3m1": "3m", "31m": "3m", "-3m1": "-3m", "-31m": "-3m",
            "-6m2": "-62m", "2mm": "mm2", "m2m": "mm2", "m3": "m-3", "m3m": "m-3m"}.get(s, s)


def check_group(d, ref, label, number=None):
    if number is not None and d["number"] != number:
        problem("%s: number %d, expected %d" % (label, d["number"], number))
    if our_set(d["ops"], label) != cell_set(ref):
        problem("%s: operators differ from cctbx" % label)
    if d["mult"] != ref.order_z() or len(d["ops"]) != d["mult"]:
        problem("%s: multiplicity %d, cctbx %d" % (label, d["mult"], ref.order_z()))
    if SYSTEMS.get(d["system"]) != ref.crystal_system():
        problem("%s: crystal system %s, cctbx %s" % (label, d["system"], ref.crystal_system()))
    centring = ref.conventional_centring_type_symbol()
    if d["letter"] != centring and not (d["letter"] == "P" and centring == "P"):
        problem("%s: lattice %s, cctbx %s" % (label, d["letter"], centring))
    if d["lsymbol"][1:] != d["letter"] and d["system"] != "Hexagonal":
        problem("%s: lattice symbol %s with letter %s" % (label, d["lsymbol"], d["letter"]))
    if d["nlat"] != ref.n_ltr():
        problem("%s: %d centring translations, cctbx %d" % (label, d["nlat"], ref.n_ltr()))
    centric = d["centric"] in (0, 2)
    if centric != ref.is_centric():
        problem("%s: centric code %d, cctbx centric %s" % (label, d["centric"], ref.is_centric()))
    if d["centric"] == 2 and not ref.is_origin_centric():
        problem("%s: centre said at the origin" % label)
    if d["centric"] == 0:
        c = [Fraction(x).limit_denominator(48) for x in map(float, d["centre"].split())]
        inv = sgtbx.rt_mx("-x+%s,-y+%s,-z+%s" % tuple(str(2 * x) for x in c))
        if key_of(inv) not in cell_set(ref):
            problem("%s: no inversion centre at %s" % (label, d["centre"]))
    if d["num_ops"] * (2 if centric else 1) * d["nlat"] != d["mult"]:
        problem("%s: reduced set %d does not fit multiplicity %d" % (label, d["num_ops"], d["mult"]))
    if orientation_free(d["pg"]) != ref.point_group_type():
        problem("%s: point group %r, cctbx %s" % (label, d["pg"], ref.point_group_type()))
    if orientation_free(d["laue"]) != ref.laue_group_type():
        problem("%s: Laue class %r, cctbx %s" % (label, d["laue"], ref.laue_group_type()))


def hall_tokens(hall):
    """The generator tokens of a Hall symbol: the words after the lattice
    symbol, up to an origin shift in parentheses; a closing "-1" with
    translation letters places the inversion centre and is no generator."""
    words = hall.split("(")[0].split()[1:]
    if words and not hall.lstrip().startswith("-") and words[-1].startswith("-1") and len(words[-1]) > 2:
        words = words[:-1]
    return words


def expected_num_gen(route, hall, number):
    """num_gen by route, counted independently of our readers: a Hall build
    counts the generator tokens of the symbol it read; a Hermann-Mauguin build
    of a table row the rotation generators (tokens other than 1 and -1) of
    cctbx's Hall symbol of the standard setting of its number."""
    if route == "hall":
        return len(hall_tokens(hall))
    std = sgtbx.space_group_info(number=number).type().hall_symbol()
    return sum(1 for t in hall_tokens(std) if not t.lstrip("-").startswith("1"))


def run_keys(rows):
    requests, meta = [], []
    for i, number, hm, hall, note in rows:
        requests.append("build|-|%s|" % hm)
        # Without a mode, a table symbol with ":" and the seven known rows go
        # through the row's Hall symbol.
        route = "hall" if (":" in hm or i in HALL_BUILT) else "hm"
        meta.append(("row %d by HM %r" % (i, hm), hall, number, route))
        requests.append("build|HAL|%s|" % hall)
        meta.append(("row %d by Hall %r" % (i, hall), hall, number, "hall"))
    first = {}
    for i, number, hm, hall, note in rows:
        first.setdefault(number, (i, hall))
    for number in range(1, 231):
        requests.append("build|-|%d|" % number)
        meta.append(("number %d" % number, None, number, "hall"))
    default_hall = {}
    for (label, hall, number, route), line in zip(meta, ask(requests)):
        d, err = parse_build(line)
        if d is None:
            problem("%s: %s" % (label, err))
            continue
        ref = sgtbx.space_group(hall if hall is not None else d["hall"])
        check_group(d, ref, label, number)
        want = expected_num_gen(route, hall if hall is not None else d["hall"], number)
        if d["num_gen"] != want:
            problem("%s: %d generators, counted %d" % (label, d["num_gen"], want))
        if hall is None and d["hall"] != first[number][1] and number not in (13, 15):
            problem("%s: built row with Hall %r, first row has %r" % (label, d["hall"], first[number][1]))


def run_itc(rows):
    requests = ["build|ITC|%d|" % n for n in range(1, 231)]
    for n, line in zip(range(1, 231), ask(requests)):
        d, err = parse_build(line)
        if d is None:
            problem("ITC %d: %s" % (n, err))
            continue
        check_group(d, sgtbx.space_group(d["hall"]), "ITC %d (row %r)" % (n, d["hm"]), n)
        if d["setting"] != "Generated from explicit IT generators":
            problem("ITC %d: setting text %r" % (n, d["setting"]))


def hms_check(symbol, ref, label, lines, shift=None):
    n, centric, lsymbol, ops = lines.split("|") if lines.count("|") == 3 else (None, None, None, None)
    if n is None:
        problem("%s: %s" % (label, lines))
        return
    ours = sgtbx.space_group()
    for text in ops.split(";"):
        ours.expand_smx(sgtbx.rt_mx(text))
    if shift is not None:
        if cell_set(ours) == cell_set(ref) or cell_set(ours) != shifted(ref, shift):
            problem("%s: not cctbx's %s moved by %s" % (label, ref.type().hall_symbol(), shift))
    elif cell_set(ours) != cell_set(ref):
        problem("%s: the rules give another group than cctbx's %s" % (label, ref.type().hall_symbol()))
        return
    expected = ref.order_z() // ref.n_ltr() // (2 if ref.is_centric() else 1)
    if int(n) != expected:
        problem("%s: %s operators in the reduced set, expected %d" % (label, n, expected))


def run_hms(rows):
    requests, meta = [], []
    table_hm = set()
    for i, number, hm, hall, note in rows:
        table_hm.add(hm.upper())
        if ":" in hm or i in HALL_BUILT:
            continue
        requests.append("hms|" + hm)
        meta.append(("row %d %r" % (i, hm), hall))
    # Settings outside the table: the monoclinic and orthorhombic rows with
    # their axes permuted (fields, glide letters and centring letter renamed
    # with the axes), the group transformed by cctbx.
    extra = 0
    by_hm = {hm.upper(): hall for i, number, hm, hall, note in rows}
    tried = set()
    perms = [((0, 1, 2), "a,b,c"), ((1, 2, 0), "b,c,a"), ((2, 0, 1), "c,a,b"),
             ((1, 0, 2), "b,a,-c"), ((0, 2, 1), "-a,c,b"), ((2, 1, 0), "c,-b,a")]
    for i, number, hm, hall, note in rows:
        fields = hm.split()
        if not (3 <= number <= 74) or ":" in hm or len(fields) != 4 or i in HALL_BUILT:
            continue
        ref = sgtbx.space_group(hall)
        for p, cb in perms:
            def rename(text):
                out = ""
                for ch in text:
                    if ch in "ABC":
                        out += "ABC"[p.index("ABC".index(ch))]
                    else:
                        out += ch
                return out
            symbol = " ".join([rename(fields[0])] + [rename(fields[1 + p[k]]) for k in range(3)])
            if symbol in tried:
                continue
            tried.add(symbol)
            new = ref.change_basis(sgtbx.change_of_basis_op(cb))
            if symbol in by_hm:
                if cell_set(new) != cell_set(sgtbx.space_group(by_hm[symbol])):
                    problem("axis permutation %s of %r does not give table row %r" % (cb, hm, symbol))
                continue
            requests.append("hms|" + symbol)
            meta.append(("setting %r (%s of %r)" % (symbol, cb, hm), new.type().hall_symbol() if False else new))
            extra += 1
    if extra < 10:
        problem("only %d settings outside the table were tried" % extra)
    counts, shifts_seen = {}, set()
    for symbol, ref, label, system in high_settings(rows, table_hm):
        counts[system] = counts.get(system, 0) + 1
        requests.append("hms|" + symbol)
        meta.append((label, (ref, ORIGIN_SHIFTED.get(symbol, (None,))[0])))
        shifts_seen.add(symbol)
    for symbol in ORIGIN_SHIFTED:
        if symbol not in shifts_seen:
            problem("the expected difference %r was not tried" % symbol)
    for system, least in (("tetragonal", 20), ("trigonal", 5), ("hexagonal", 4), ("cubic", 10)):
        if counts.get(system, 0) < least:
            problem("only %d %s settings outside the table were tried" % (counts.get(system, 0), system))
    for symbol, reason in REFUSED.items():
        try:
            sgtbx.space_group_info(symbol)
            if reason is None:
                problem("cctbx reads %r, which should name no group" % symbol)
        except RuntimeError:
            if reason is not None:
                problem("cctbx no longer reads %r" % symbol)
        requests.append("hms|" + symbol)
        meta.append(("symbol %r naming no group" % symbol, None))
    for (label, hall), line in zip(meta, ask(requests)):
        if hall is None:
            if not line.startswith("err|"):
                problem("%s: accepted" % label)
            continue
        if line.startswith("err|"):
            problem("%s: %s" % (label, line[4:]))
            continue
        if isinstance(hall, tuple):
            hms_check(label, hall[0], label, line, hall[1])
        else:
            hms_check(label, hall if isinstance(hall, sgtbx.space_group) else sgtbx.space_group(hall), label, line)


# Symbols the rules refuse, with the reason when cctbx reads them. R centring
# is not kept by a sixfold axis, by the 3 1 2 or 3 1 m orientation, nor C
# centring by a threefold axis.
REFUSED = {"H 3": "cctbx's H is R on hexagonal axes; the rules know R, not H",
           "H 3 2": "cctbx's H is R on hexagonal axes; the rules know R, not H",
           "H 6": None, "R 6": None, "R 6 2 2": None, "R 6/M M M": None, "R -6": None, "R 3 1 2": None,
           "R 3 1 M": None, "C 3": None, "C 6": None, "I 6/M": None, "F 3 2 1": None}

# Settings outside the table where the rules give cctbx's group moved by an
# origin shift s (the rules' operators are cctbx's (R, t + s - R s)): the C
# and F cells have no tabulated origin.
ORIGIN_SHIFTED = {
    "F 41": ((Fraction(1, 4), 0, 0), "the rules put the 41 axis through the origin, as P 41 does"),
    "C 41 2 2": ((0, 0, Fraction(1, 8)), "the rules put the twofold axes along a of the C cell at z = 0"),
    "C 42 2 2": ((0, 0, Fraction(1, 4)), "the rules put the twofold axes along a of the C cell at z = 0"),
    "C 43 2 2": ((0, 0, Fraction(3, 8)), "the rules put the twofold axes along a of the C cell at z = 0"),
    "F 41 2 2": ((Fraction(1, 4), 0, Fraction(1, 4)), "the rules put the 41 axis through the origin, as P 41 2 2 does"),
}


def shifted(group, shift):
    """The operators of group, as a set in the cell, with the origin moved by -shift."""
    out = set()
    for r, t in cell_set(group):
        rs = [sum(r[3 * a + b] * shift[b] for b in range(3)) for a in range(3)]
        out.add((r, tuple((t[a] + shift[a] - rs[a]) % 1 for a in range(3))))
    return out

def high_settings(rows, table_hm):
    """Tetragonal, trigonal, hexagonal and cubic settings that the table does
    not list, with the group cctbx reads for them: (symbol, group, label,
    system). Full symbols of the centrosymmetric rows (cctbx group of the short
    symbol); the P and I tetragonal rows in the C and F cells of axes a-b, a+b,
    c (cctbx reading the short symbol with that change of basis), where the
    symmetry directions 2 and 3 swap and the letters 2, m, c keep their
    meaning; R symbols with the third direction written as 1."""
    out, seen = [], set()

    def add(symbol, group, label, system):
        if symbol.upper() in table_hm or symbol.upper() in seen:
            return
        seen.add(symbol.upper())
        out.append((symbol, group, label, system))

    for i, number, hm, hall, note in rows:
        if number < 75 or ":" in hm or i in HALL_BUILT:
            continue
        fields = hm.upper().split()
        system = ("tetragonal" if number <= 142 else "trigonal" if number <= 167 else
                  "hexagonal" if number <= 194 else "cubic")
        group = sgtbx.space_group(hall)
        if group.is_centric():
            for symbol in full_symbols(fields, group, "hexagonal" if system == "trigonal" else system):
                add(symbol, group, "full symbol %r of row %d %r" % (symbol, i, hm), system)
        if system == "tetragonal" and fields[0] in "PI" and not any(c in "ABND" for c in fields[1]) and \
                all(f in ("2", "M", "C") for f in fields[2:]):
            symbol = " ".join(["C" if fields[0] == "P" else "F", fields[1]] + fields[2:][::-1])
            cb = sgtbx.space_group_info(hm + " (a-b,a+b,c)").group()
            if cb.conventional_centring_type_symbol() != symbol[0]:
                problem("row %d %r in the cell a-b,a+b,c: centring %s" % (i, hm, cb.conventional_centring_type_symbol()))
                continue
            add(symbol, cb, "setting %r (row %d %r in the cell a-b,a+b,c)" % (symbol, i, hm), system)
        if fields[0] == "R" and len(fields) == 3:
            for symbol in [" ".join(fields + ["1"])] + [s + " 1" for s in full_symbols(fields, group, "hexagonal")]:
                add(symbol, group, "setting %r of row %d %r" % (symbol, i, hm), system)
    return out


def generating_subset(ref, rng):
    ops = list(ref.all_ops())
    rng.shuffle(ops)
    target = ref.order_z()
    sub, g = [], sgtbx.space_group()
    for op in ops:
        if g.order_z() == target:
            break
        if key_of(op) in cell_set(g):
            continue
        g.expand_smx(op)
        sub.append(op)
    return sub


def run_closure(rows):
    requests, meta = [], []
    seen = set()
    for i, number, hm, hall, note in rows:
        ref = sgtbx.space_group(hall)
        sig = ref.type().hall_symbol()
        if sig in seen:
            continue
        seen.add(sig)
        for seed in range(3):
            rng = random.Random(1000 * i + seed)
            sub = generating_subset(ref, rng)
            texts = [op.as_xyz() for op in sub]
            requests.append("build|GEN||%s" % ";".join(texts))
            meta.append(("row %d %r GEN %s" % (i, hm, texts), hall, "GEN"))
        requests.append("build|FIX||%s" % ";".join(op.as_xyz() for op in ref.all_ops()))
        meta.append(("row %d %r FIX" % (i, hm), hall, "FIX"))
    for (label, hall, mode), line in zip(meta, ask(requests)):
        d, err = parse_build(line)
        ref = sgtbx.space_group(hall)
        if mode == "FIX" and ref.order_z() > 48:
            # The operator arrays hold 48: a longer list is refused.
            if d is not None or "out of limits" not in err:
                problem("%s: a list of %d operators was not refused" % (label, ref.order_z()))
            continue
        if d is None:
            problem("%s: %s" % (label, err))
            continue
        if mode == "GEN":
            check_group(d, ref, label, 0)
            continue
        if d["mult"] != ref.order_z() or our_set(d["ops"], label) != cell_set(ref):
            problem("%s: the list is not kept as given" % label)
        if d["letter"] != ref.conventional_centring_type_symbol():
            problem("%s: lattice %s, cctbx %s" % (label, d["letter"], ref.conventional_centring_type_symbol()))
        if (d["centric"] != 1) != ref.is_centric():
            problem("%s: centric code %d" % (label, d["centric"]))


def linear_point(text, xyz):
    """Value of a coordinate text such as "x,2x,1/12" or "-x+y,1/4,z" at xyz."""
    out = []
    for field in text.split(","):
        v = Fraction(0)
        for sign, num, var in re.findall(r"([+-]?)([0-9/]*)([xyz]?)", field):
            if not num and not var:
                continue
            f = Fraction(num) if num else Fraction(1)
            if sign == "-":
                f = -f
            v += f * xyz["xyz".index(var)] if var else f
        out.append(v % 1)
    return tuple(out)


def spglib_settings():
    """spglib's Hall number of each operator set in the cell (cctbx reads
    spglib's Hall symbols)."""
    out = {}
    for h in range(1, 531):
        t = spglib.get_spacegroup_type(h)
        hall = t["hall_symbol"] if isinstance(t, dict) else t.hall_symbol
        out.setdefault(frozenset(cell_set(sgtbx.space_group(hall))), h)
    return out


def spglib_letters(sg, hall_number, cell, points):
    """The letters spglib gives points of group sg in the setting hall_number:
    one structure of a general orbit and each point's orbit (a type of its
    own), analysed in that setting; None for each when spglib finds none."""
    general = (0.1234, 0.2345, 0.3579)
    positions, types, seen = [], [], set()
    for kind, p in enumerate([general] + list(points), start=1):
        for op in sg.all_ops():
            v = [float(x) % 1.0 for x in op * p]
            key = (kind,) + tuple(int(round(x * 1e5)) % 100000 for x in v)
            if key not in seen:
                seen.add(key)
                positions.append(v)
                types.append(kind)
    lattice = np.array(cell.orthogonalization_matrix()).reshape(3, 3).T
    structure = (lattice, positions, types)
    # A structure of more symmetry than sg (the points of a polar group all at
    # one height on its axis, say) has no letters in sg's setting: spglib's
    # own analysis finds its group at once, where the analysis in the given
    # setting takes seconds to give up.
    found = spglib.get_symmetry_dataset(structure, symprec=1e-4)
    if found is not None and (found["number"] if isinstance(found, dict) else found.number) != sg.type().number():
        return [None] * len(points)
    ds = spglib.get_symmetry_dataset(structure, symprec=1e-4, hall_number=hall_number)
    if ds is None:
        return [None] * len(points)
    wyckoffs = ds["wyckoffs"] if isinstance(ds, dict) else ds.wyckoffs
    return [wyckoffs[types.index(k + 2)] for k in range(len(points))]


def run_wyckoff(rows):
    requests, meta = [], []
    for i, number, hm, hall, note in rows:
        if i % SHARDS != SHARD:
            continue
        requests.append("build|HAL|%s|" % hall)
        meta.append((i, hm, hall))
    xyz = (Fraction(1234, 10000), Fraction(2345, 10000), Fraction(3579, 10000))
    with_rows = 0
    settings = spglib_settings()
    compared_with_spglib = asked_spglib = 0
    for (i, hm, hall), line in zip(meta, ask(requests)):
        d, err = parse_build(line)
        if d is None:
            problem("row %d: %s" % (i, err))
            continue
        if not d["wyckoff"]:
            continue
        with_rows += 1
        sgi = sgtbx.space_group_info(symbol="Hall: " + hall)
        sg = sgi.group()
        table = sgi.wyckoff_table()
        cell = sgi.any_compatible_unit_cell(volume=1000)
        orbits = d["wyckoff"].split(";")
        hall_number = settings.get(frozenset(cell_set(sg))) if i in SPGLIB_ROWS else None
        if len(orbits) != table.size() - 1:
            problem("row %d %r: %d special orbits, cctbx %d" % (i, hm, len(orbits), table.size() - 1))
            continue
        letters_seen = {}
        # spglib's letters of every writable orbit from one analysis.
        sites = {}
        for k, orbit in enumerate(orbits):
            texts = orbit.split(":")[1].split("&")
            if not any("*" in t for t in texts):
                sites[k] = tuple(float(c) for c in linear_point(texts[0], xyz))
        theirs = dict(zip(sites, spglib_letters(sg, hall_number, cell, sites.values()))) if hall_number is not None else {}
        for k, orbit in enumerate(orbits):
            mult, texts = orbit.split(":")
            texts = texts.split("&")
            letter = chr(ord("a") + k)
            label = "row %d %r orbit %s" % (i, hm, letter)
            if any("*" in t for t in texts):
                problem("%s: unwritable text in %s" % (label, texts))
                continue
            points = [linear_point(t, xyz) for t in texts]
            site = tuple(float(c) for c in points[0])
            ss = sgtbx.site_symmetry(cell, sg, site, min_distance_sym_equiv=0.0001)
            pos = table.mapping(ss).position()
            letters_seen.setdefault(pos.letter(), []).append(letter)
            asked_spglib += hall_number is not None
            other = theirs.get(k)
            if other is not None:
                compared_with_spglib += 1
            if other is not None and other == pos.letter():
                wrong = letter != pos.letter()
            else:
                wrong = pos.letter() != letter and i not in TABLE_LETTER_ORDER
            if pos.multiplicity() != int(mult) or wrong:
                problem("%s: cctbx sees letter %s, spglib %s, multiplicity %d; ours multiplicity %s" %
                        (label, pos.letter(), other, pos.multiplicity(), mult))
            full = set()
            for p in points:
                for ltr in sg.ltr():
                    t = [Fraction(x, ltr.den()) for x in ltr.num()]
                    full.add(tuple((p[c] + t[c]) % 1 for c in range(3)))
            ref = set()
            for op in sg.all_ops():
                r, t = op.r().num(), op.t()
                tt = [Fraction(x, t.den()) for x in t.num()]
                ref.add(tuple((sum(r[3 * a + b] * points[0][b] for b in range(3)) + tt[a]) % 1 for a in range(3)))
            if full != ref or len(points) * sg.n_ltr() != int(mult):
                problem("%s: orbit %s differs from cctbx (%d points, cctbx %d)" % (label, texts, len(full), len(ref)))
        if any(len(v) != 1 for v in letters_seen.values()):
            problem("row %d %r: two orbits on one Wyckoff position of cctbx: %s" % (i, hm, letters_seen))
    # Every shard takes every SHARDS-th row, so each holds its share of the
    # rows with positions (300 in all) and of the orbits spglib is asked about
    # (about 290, of which it places about 260).
    if with_rows < 200 // SHARDS:
        problem("only %d groups had Wyckoff positions" % with_rows)
    if compared_with_spglib < 200 // SHARDS // 2 or 2 * compared_with_spglib < asked_spglib:
        problem("only %d of %d orbits compared with spglib" % (compared_with_spglib, asked_spglib))

def same_groups(requests, meta):
    """Each build request's group against cctbx's group of its (label, group)."""
    for (label, ref), line in zip(meta, ask(requests)):
        d, err = parse_build(line)
        if d is None:
            problem("%s: %s" % (label, err))
            continue
        if our_set(d["ops"], label) != cell_set(ref):
            problem("%s: another group than cctbx's %s" % (label, ref.type().hall_symbol()))


def run_names(rows):
    requests, meta = [], []

    def want(text, ref, label):
        requests.append("build|-|%s|" % text)
        meta.append((label + " %r" % text, ref))

    for i, number, hm, hall, note in rows:
        ref = sgtbx.space_group(hall)
        label = "row %d" % i
        if ":" in hm:
            base, suffix = hm.split(":")
            for text in (base.strip() + ":" + suffix, base.strip() + " :" + suffix, base.strip() + " : " + suffix,
                         base.strip().lower() + " :" + suffix.lower()):
                want(text, ref, label)
        elif note[:1] in ("2", "H"):
            for text in (hm + ":" + note[0], hm + " :" + note[0], hm.lower() + " :" + note[0].lower()):
                want(text, ref, label)
        want(hm.replace(" ", ""), ref, label + " compact")
        want(hm.replace(" ", "").lower(), ref, label + " compact")
    # Full symbols of the mmm rows, with a 2 where the group has a pure
    # twofold rotation along the axis and a 21 where it has screws only, as
    # International Tables write them ("C 2/m 2/c 21/a"): the short symbol's
    # group (neither cctbx nor gemmi reads them). Screws written with their
    # subscript in brackets ("P 4(2)/n b c", "P2(1)/c"): the row's group.
    twofolds = ((1, 0, 0, 0, -1, 0, 0, 0, -1), (-1, 0, 0, 0, 1, 0, 0, 0, -1), (-1, 0, 0, 0, -1, 0, 0, 0, 1))
    for i, number, hm, hall, note in rows:
        ref = sgtbx.space_group(hall)
        label = "row %d" % i
        base, colon, suffix = hm.partition(":")
        if 47 <= number <= 74:
            axes = []
            for k in range(3):
                pure = any(tuple(op.r().num()) == twofolds[k] and Fraction(op.t().num()[k], op.t().den()) % 1 == 0
                           for op in ref.all_ops())
                axes.append("2" if pure else "21")
            planes = base.split()[1:]
            full = base.split()[0] + " " + " ".join(a + "/" + p.lower() for a, p in zip(axes, planes))
            for text in (full, full.replace(" ", "")):
                want(text + (" :" + suffix if colon else ""), ref, label + " full symbol")
        if re.search(r"\b[2-6][1-5]\b", base):
            bracketed = re.sub(r"\b([2-6])([1-5])\b", r"\1(\2)", hm)
            want(bracketed, ref, label + " subscript in brackets")
            want(bracketed.replace(" ", ""), ref, label + " subscript in brackets, compact")
    for number in range(1, 231):
        info = sgtbx.space_group_info(number)
        full = info.type().lookup_symbol()
        want(full.replace(" ", ""), info.group(), "number %d, cctbx's symbol compactly" % number)
        sg = gemmi.find_spacegroup_by_number(number)
        # gemmi's own "H3" for the hexagonal axes of R groups is its extended
        # symbol there ("R3:H").
        short = sg.short_name() if not sg.short_name().startswith("H") else sg.xhm().replace(" ", "")
        # gemmi writes screw axes with an underscore ("P6_3/mmc") where it
        # would be ambiguous; cctbx reads the same text.
        for text in {short, short.replace("_", "")}:
            if "_" in text or text == short:
                want(text, sgtbx.space_group_info(text.replace("_", "")).group(),
                     "number %d, gemmi's short symbol" % number)
    same_groups(requests, meta)
    if len(meta) < 1500:
        problem("only %d symbols tried" % len(meta))


E_GROUPS = (39, 41, 64, 67, 68)


def e_symbols(hm):
    """The symbols of a table symbol of an e-glide group with one of its glide
    letters written e: spaced, compact, lower case, and with the setting
    suffix written in the ways files write it."""
    base, _, suffix = hm.partition(":")
    fields = base.split()
    out = set()
    for k in range(1, len(fields)):
        if fields[k][-1] not in "ABC":
            continue
        e = fields[:k] + [fields[k][:-1] + "E"] + fields[k + 1:]
        spaced = " ".join(e)
        for text in (spaced, spaced.replace(" ", ""), spaced.lower(), spaced.replace(" ", "").lower()):
            out.add(text + (":" + suffix if suffix else ""))
            if suffix:
                out.add(text + " :" + suffix)
    return out


def run_eglide(rows):
    requests, meta = [], []
    for i, number, hm, hall, note in rows:
        if number not in E_GROUPS:
            continue
        for text in sorted(e_symbols(hm)):
            try:
                ref = sgtbx.space_group_info(text).group()
            except RuntimeError:
                continue  # no symbol of cctbx: an e that is no double glide there
            requests.append("build|-|%s|" % text)
            meta.append(("row %d %r" % (i, text), ref))
    same_groups(requests, meta)
    # Every setting of the five groups has its e symbol (six settings each,
    # two origins of the last), in four spellings at least.
    settings = {label.split()[1] for label, _ in meta}
    print("%d e symbols of %d settings" % (len(meta), len(settings)))
    if len(settings) < 36:
        problem("only %d settings had an e symbol that cctbx reads" % len(settings))


def row_full_symbols(i, number, hm, group, by_hm):
    """The full symbols of a row that differ from its short symbol, with the
    row's setting suffix: orthorhombic groups of class mmm (a 2 where the
    group has a pure twofold rotation along the axis, 21 where it has screws
    only), the centrosymmetric tetragonal, trigonal, hexagonal and cubic
    groups (full_symbols). A row with a suffix takes the full symbol of the
    row without it (origin and axes do not change the symbol); monoclinic
    rows are their own full symbols already, the short ones beside them."""
    base, colon, suffix = hm.partition(":")
    if colon and base in by_hm:
        group = sgtbx.space_group(by_hm[base])
    if not group.is_centric() or number < 16:
        return []
    fields = base.split()
    if number <= 74:
        twofolds = ((1, 0, 0, 0, -1, 0, 0, 0, -1), (-1, 0, 0, 0, 1, 0, 0, 0, -1), (-1, 0, 0, 0, -1, 0, 0, 0, 1))
        axes = []
        for k in range(3):
            pure = any(tuple(op.r().num()) == twofolds[k] and Fraction(op.t().num()[k], op.t().den()) % 1 == 0
                       for op in group.all_ops())
            axes.append("2" if pure else "21")
        out = [fields[0] + " " + " ".join(a + "/" + p.lower() for a, p in zip(axes, fields[1:]))]
    else:
        system = "tetragonal" if number <= 142 else "hexagonal" if number <= 194 else "cubic"
        out = [" ".join(f[:1] + f[1:].lower() if "/" in f else f for f in symbol.split())
               for symbol in full_symbols(fields, group, system)]
        if not out:
            problem("row %d %r: no full symbol derived" % (i, hm))
    return [f + (" :" + suffix if colon else "") for f in out]


def other_axes(full, number, group):
    """The full symbol with one written axis replaced by another of its order
    ("P 4/m 21/m 2/m" for "P 4/m 2/m 2/m"), each with whether the group has
    such an axis along that direction (cctbx's operators, every lattice shift:
    screws); rows on rhombohedral axes are left out."""
    base, colon, suffix = full.partition(":")
    if suffix.strip() == "R":
        return []
    fields = base.split()
    system = ("orthorhombic" if number <= 74 else "tetragonal" if number <= 142 else
              "hexagonal" if number <= 194 else "cubic")
    out = []
    for f in range(1, len(fields)):
        axis, slash, plane = fields[f].partition("/")
        if not slash or (f == 1 and system in ("tetragonal", "hexagonal")):
            continue  # the principal axis keeps its place in the short symbol
        if system == "orthorhombic":
            rtext, direction = ORTHO_TWOFOLD[f]
        elif system == "cubic" and f == 1 and axis[0] == "4":
            rtext, direction = FOURFOLD_A, (1, 0, 0)
        else:
            rtext, direction = TWOFOLD[(system, f)]
        order = int(axis[0])
        have = screws(group, rtext, order, direction)
        for other in ([str(order)] + [str(order) + str(k) for k in range(1, order)]):
            if other == axis:
                continue
            text = " ".join(fields[:f] + [other + "/" + plane] + fields[f + 1:]) + (colon + suffix if colon else "")
            screw = Fraction(int(other[1:]) if len(other) > 1 else 0, order)
            out.append((text, screw in have))
    return out


def bracketed(symbol):
    """The screws of a symbol with their subscripts in brackets ("P 4(2)/m")."""
    return re.sub(r"(?<![0-9])([2-6])([1-5])(?![0-9])", r"\1(\2)", symbol)


def run_forms(rows):
    by_hm = {hm: hall for i, number, hm, hall, note in rows}
    first = {}
    for i, number, hm, hall, note in rows:
        first.setdefault(number, (i, hall))
    requests, meta = [], []

    def want(form, request, label, ref, number):
        requests.append(request)
        meta.append((form, label, ref, number))

    settings = set()
    for i, number, hm, hall, note in rows:
        ref = sgtbx.space_group(hall)
        settings.add(frozenset(cell_set(ref)))
        want("short", "build|-|%s|" % hm, "row %d %r" % (i, hm), ref, number)
        for full in row_full_symbols(i, number, hm, ref, by_hm):
            compact = full.replace(" ", "")
            want("full", "build|-|%s|" % full, "row %d full %r" % (i, full), ref, number)
            want("full compact", "build|-|%s|" % compact, "row %d full %r" % (i, compact), ref, number)
            for text, holds in other_axes(full, number, ref):
                if holds:
                    want("other axes", "build|-|%s|" % text, "row %d full %r" % (i, text), ref, number)
                else:
                    want("other axes", "build|-|%s|" % text, "row %d full %r (no such axis)" % (i, text), None,
                         number)
            if bracketed(full) != full:
                for text in (bracketed(full), bracketed(compact)):
                    want("bracketed", "build|-|%s|" % text, "row %d full %r" % (i, text), ref, number)
        if bracketed(hm) != hm:
            for text in (bracketed(hm), bracketed(hm.replace(" ", ""))):
                want("bracketed", "build|-|%s|" % text, "row %d %r" % (i, text), ref, number)
        if cell_set(ref) != {key_of(sgtbx.rt_mx(op.triplet())) for op in gemmi.symops_from_hall(hall)}:
            problem("row %d: gemmi and cctbx read the Hall symbol %r differently" % (i, hall))
        want("hall", "build|HAL|%s|" % hall, "row %d Hall %r" % (i, hall), ref, number)
    # The symbol cctbx writes for each setting of its list ("B b m b",
    # "C c c a :1", "R -3 m :H"), a short symbol as a file holds it.
    for sym in sgtbx.space_group_symbol_iterator():
        text = sym.universal_hermann_mauguin()
        want("cctbx", "build|-|%s|" % text, "cctbx's %r" % text, sgtbx.space_group(sym.hall()), sym.number())
    for number in range(1, 231):
        i = {13: 111, 15: 139}.get(number, first[number][0])
        want("number", "build|-|%d|" % number, "number %d" % number, sgtbx.space_group(rows[i - 1][3]), number)
    # A message of several lines is one answer.
    answers = []
    for line in ask(requests):
        if answers and not line.startswith(("ok|", "err|")):
            answers[-1] += " " + line
        else:
            answers.append(line)
    if len(answers) != len(requests):
        sys.exit("%d answers to %d requests" % (len(answers), len(requests)))
    counts = {}
    for (form, label, ref, number), line in zip(meta, answers):
        c = counts.setdefault(form, [0, 0, 0, 0])
        c[0] += 1
        d, err = parse_build(line)
        if ref is None:  # a symbol that writes an axis its group does not have
            c[2 if d is None else 1] += 1
            if d is not None:
                problem("%s: accepted" % label)
            continue
        if d is None:
            c[2] += 1
            problem("%s: refused: %s" % (label, err))
            continue
        if our_set(d["ops"], label) != cell_set(ref):
            c[1] += 1
            problem("%s: another group than cctbx's %s (%d operators, cctbx %d)" %
                    (label, ref.type().hall_symbol(), d["mult"], ref.order_z()))
        if d["number"] == 0:
            c[3] += 1
            problem("%s: number 0" % label)
        elif d["number"] != number:
            c[1] += 1
            problem("%s: number %d, expected %d" % (label, d["number"], number))
    listed = [frozenset(cell_set(sgtbx.space_group(s.hall()))) for s in sgtbx.space_group_symbol_iterator()]
    held = sum(1 for s in listed if s in settings)
    print("%d settings in %d rows; %d of the %d settings of cctbx's list" % (len(settings), len(rows), held, len(listed)))
    for form in ("short", "cctbx", "full", "full compact", "bracketed", "hall", "number", "other axes"):
        tried, wrong, refused, zero = counts.get(form, [0, 0, 0, 0])
        print("%-12s %4d tried, %d wrong, %d refused, %d number 0" % (form, tried, wrong, refused, zero))
    # Of the full symbols with another axis written, those naming an axis
    # that the group lacks are refused (counted above as refused, rightly);
    # the others build the group.
    if held != 530 or len(listed) != 530:
        problem("the table holds %d of the %d settings of cctbx" % (held, len(listed)))
    if counts.get("full", [0])[0] < 200:
        problem("only %d full symbols tried" % counts.get("full", [0])[0])


def no_group_texts(rows):
    """Texts of the shape of a symbol that no row names: the reported ones,
    and every plain table symbol with a field too many, its fields
    repeated, replaced by 1, or a threefold axis put second; those read as
    Hermann-Mauguin symbols."""
    texts = ["P 1 1 1", "P 1 1", "P 1 1 1 1", "C 1 1 1 1", "P 3 1 1 1", "P 4/n 4/n 4/n", "P 6/m -3 2/m",
             "P 4/m m m m", "P -1 1 1", "P 1 -1 1", "P 1 1 -1", "P 2/m 2/m", "P 4/m 4/m 4/m", "I 1 1 1"]
    for i, number, hm, hall, note in rows:
        if ":" in hm:
            continue
        f = hm.split()
        letter, fields = f[0], f[1:]
        texts.append(" ".join([letter] + fields + ["1"]))
        texts.append(" ".join([letter] + fields + [fields[-1]]))
        texts.append(" ".join([letter] + ["1"] * max(len(fields), 2)))
        texts.append(" ".join([letter] + [fields[0]] * 3))
        if len(fields) == 3:
            texts.append(" ".join([letter, fields[0], fields[0], fields[2]]))
            texts.append(" ".join([letter, fields[0], fields[1], fields[0]]))
        if len(fields) >= 1 and fields[0] not in ("1", "-1"):
            texts.append(" ".join([letter, fields[0], "-3"] + fields[2:]))
    # A text without a plane or a field 1 ("P 4 4 4") is read as a Hall
    # symbol, not by the Hermann-Mauguin rules.
    def hermann_mauguin(t):
        return "/" in t or "1" in t.split()[1:]

    seen, out = set(), []
    for t in texts:
        if hermann_mauguin(t) and t.upper() not in seen:
            seen.add(t.upper())
            out.append(t)
    return out


def run_nogroup(rows):
    table = {hm.upper() for i, number, hm, hall, note in rows}
    # The full symbols of the rows (which cctbx does not read as symbols):
    # their group, or None for those naming an axis the group lacks.
    by_hm = {hm: hall for i, number, hm, hall, note in rows}
    full = {}
    for i, number, hm, hall, note in rows:
        ref = sgtbx.space_group(hall)
        for f in row_full_symbols(i, number, hm, ref, by_hm):
            full[f.upper()] = ref
            for text, holds in other_axes(f, number, ref):
                full.setdefault(text.upper(), ref if holds else None)
    texts = [t for t in no_group_texts(rows) if t.upper() not in table] + ["P 1"]
    answers = ask(["build|-|%s|" % t for t in texts])
    refused_both = read_both = refused_ours = 0
    for text, line in zip(texts, answers):
        d, err = parse_build(line)
        ref = cctbx_group(text)
        if ref is None:
            ref = full.get(text.upper())
        if ref is None:
            # A symbol with some axes written before its planes
            # ("P 4/m -3 m"), an R symbol ending in 1 ("R 3 2 1"): the group
            # of the short symbol, where cctbx reads that.
            f = text.split()
            cubic = len(f) >= 3 and f[2] in ("3", "-3")

            def plane_of(k, x):
                axis = x.split("/")[0]
                twofold = axis in ("2", "21") or (cubic and k == 1 and axis in ("4", "41", "42", "43"))
                return x.split("/")[-1] if "/" in x and twofold and k > 0 else x
            short = [plane_of(k, x) for k, x in enumerate(f)]
            if f[0] == "R" and len(f) == 4 and f[3] == "1":
                short = short[:3]
            if short != f:
                ref = cctbx_group(" ".join(short))
        if ref is None:
            if d is not None:
                problem("%r: cctbx refuses it, ours builds %d operators (number %d): %s" %
                        (text, d["mult"], d["number"], ";".join(d["ops"][:6])))
            else:
                refused_both += 1
            continue
        if d is None:
            refused_ours += 1
            if text == "P 1":
                problem("P 1 refused: %s" % err)
            continue
        read_both += 1
        if our_set(d["ops"], text) != cell_set(ref):
            problem("%r: another group than cctbx's %s" % (text, ref.type().hall_symbol()))
        if text == "P 1" and (d["number"] != 1 or d["mult"] != 1):
            problem("P 1 read as number %d of %d operators" % (d["number"], d["mult"]))
    print("%d texts: %d refused by both, %d read by both as one group, %d read by cctbx only" %
          (len(texts), refused_both, read_both, refused_ours))
    if refused_both < 800:
        problem("only %d texts of no group were tried" % refused_both)


def mixed_forms(rows):
    """Texts of the short and full symbols of the reference setting of every
    group (the first row of its number without a setting suffix) with one
    field changed (field_variants) or two fields exchanged: axes and glides
    out of place."""
    by_hm = {hm: hall for i, number, hm, hall, note in rows}
    seen_numbers, bases = set(), []
    for i, number, hm, hall, note in rows:
        if ":" in hm or number in seen_numbers:
            continue
        seen_numbers.add(number)
        short = " ".join(w if k == 0 else w.lower() for k, w in enumerate(hm.split()))
        bases.append(short)
        bases.extend(row_full_symbols(i, number, hm, sgtbx.space_group(hall), by_hm))
    texts, seen = [], set()
    for base in bases:
        for text in variants(base):
            if text.upper() not in seen:
                seen.add(text.upper())
                texts.append(text)
    return texts



def run_mixed(rows):
    # The texts found building a group that lacks one of their elements: each
    # refused, its message naming the text.
    reported = ["P 21/b m m", "P 2/m m a", "P 21/m c m", "P 21 21/n n", "I 41/a d m", "C 4/m c m", "P 42/n d m",
                "C 41/a c d", "C 43/a m m", "R 3 2/m :R", "R 3 2/m", "P 4 3 2/m"]
    for text, line in zip(reported, ask(["build|-|%s|" % t for t in reported])):
        d, err = parse_build(line)
        if d is not None:
            problem("%r: builds %d operators (number %d)" % (text, d["mult"], d["number"]))
        elif text not in err:
            problem("%r: refused without naming it: %s" % (text, err))
    texts = mixed_forms(rows)
    hall_only = []
    answers = ask(["build|-|%s|" % t for t in texts])
    counts = {}
    for text, line in zip(texts, answers):
        d, err = parse_build(line)
        hall_read = d is not None and d["hall"].strip().upper() == text.upper() and \
            d["setting"] == "Generated from Hall symbol"
        kind, wrong = judge(text, None if d is None else d["ops"], d is not None and d["hm"].endswith(":R"), hall_read)
        counts[kind] = counts.get(kind, 0) + 1
        if kind == "hall only":
            hall_only.append(text)
        if wrong:
            problem("%r: %s" % (text, wrong))
    # The fields written compactly after the lattice letter and a blank
    # ("R 32", "P 4mm", "P 6322"), as cctbx reads them: never a Hall symbol
    # of a smaller group.
    seen_numbers, compact = set(), ["R 32", "R 3m", "R -3m", "R -3c", "P 4mm", "P 4322", "P 622", "P 6322"]
    for i, number, hm, hall, note in rows:
        if ":" not in hm and number not in seen_numbers and len(hm.split()) > 2:
            seen_numbers.add(number)
            compact.append(hm.split()[0] + " " + "".join(hm.split()[1:]).lower())
    for text, line in zip(compact, ask(["build|-|%s|" % t for t in compact])):
        d, err = parse_build(line)
        ref = None
        for t in (text.replace(" ", "") + ":2", text.replace(" ", "")):
            ref = ref or cctbx_group(t)
        if ref is None:
            problem("%r: cctbx does not read %r" % (text, text.replace(" ", "")))
        elif d is None:
            problem("%r: refused: %s" % (text, err))
        elif our_set(d["ops"], text) != cell_set(ref) or d["number"] != ref.type().number():
            problem("%r: %d operators, number %d; cctbx %s" % (text, d["mult"], d["number"], ref.type().hall_symbol()))
    print("%d texts written compactly after the lattice letter" % len(compact))
    print("%d texts: %d refused, %d built as cctbx reads them, %d built holding every element they write, %d read "
          "as Hall symbols as cctbx reads them, %d as Hall symbols cctbx does not take" %
          (len(texts), counts.get("refused", 0), counts.get("cctbx", 0), counts.get("elements", 0),
           counts.get("hall", 0), counts.get("hall only", 0)))
    if hall_only:
        print("read as Hall symbols that cctbx refuses: %s" % ", ".join(hall_only))
    if len(texts) < 3000:
        problem("only %d texts tried" % len(texts))


rows = table_rows()
{"nogroup": run_nogroup, "keys": run_keys, "itc": run_itc, "hms": run_hms, "closure": run_closure, "names": run_names, "wyckoff": run_wyckoff,
 "eglide": run_eglide, "forms": run_forms, "mixed": run_mixed}[MODE](rows)
if problems:
    print("%d problems" % len(problems))
    for p in problems[:int(__import__("os").environ.get("NPROB", "20"))]:
        print(" ", p)
    sys.exit(1)
print("ok")
