#!/usr/bin/env python3
"""Checks the table of the Symmetry dialog's generated mode (the rows of
`generated[]` in pendrask_symmetry_test.cpp: symbol, reduced operators,
centring code, general multiplicity, Laue class) against cctbx.

    python3 oracle_symmetry_table.py editor/tests/pendrask_symmetry_test.cpp

The suite's symbol of a group with two origin choices is origin choice 2 when
it carries no suffix (":1" marks origin choice 1), where cctbx's is origin
choice 1: such a symbol is looked up in cctbx with ":2".
"""
import re
import sys

from cctbx import sgtbx  # a missing oracle fails

LAUE = ["-1", "2/m", "mmm", "4/m", "4/mmm", "-3 R", "-3m R", "-3", "-3m1", "-31m", "6/m", "6/mmm", "m3", "m3m"]

text = open(sys.argv[1], encoding="utf-8").read()
body = text[text.index("const generated_case generated[] = {"):]
body = body[:body.index("};")]
rows = re.findall(r'\{"([^"]+)", (\d+), (\d+), (\d+), (\d+)\}', body)
if len(rows) < 10:
    sys.exit("oracle_symmetry_table: expected at least 10 rows, found %d" % len(rows))


def laue_name(group, rhombohedral_axes):
    sym = group.build_derived_laue_group().type().lookup_symbol().split(":")[0].split()[1:]
    if len(sym) == 3 and sym[0] == "1" and sym[2] == "1":  # monoclinic: 1 2/m 1
        sym = [sym[1]]
    name = "".join(sym)
    if name in ("-1", "2/m", "mmm", "4/m", "4/mmm", "6/m", "6/mmm"):
        return name
    if name in ("m-3", "m-3m"):
        return {"m-3": "m3", "m-3m": "m3m"}[name]
    if name == "-3":
        return "-3 R" if rhombohedral_axes else "-3"
    if name in ("-3m1", "-3m"):
        return "-3m R" if rhombohedral_axes else "-3m1"
    if name == "-31m":
        return "-31m"
    raise SystemExit("oracle_symmetry_table: no Laue name for " + name)


bad = 0
def cctbx_info(symbol):
    if ":" not in symbol:
        try:
            return sgtbx.space_group_info(symbol + ":2")
        except RuntimeError:
            pass
    return sgtbx.space_group_info(symbol)


for symbol, reduced, cen, mult, laue in rows:
    info = cctbx_info(symbol)
    g = info.group()
    want_cen = 1 if not g.is_centric() else (2 if g.is_origin_centric() else 0)
    want_reduced = g.order_p() // (2 if g.is_centric() else 1)
    rhomb = info.type().lookup_symbol().endswith(":R")
    want = (want_reduced, want_cen, g.order_z(), LAUE.index(laue_name(g, rhomb)) + 1)
    got = (int(reduced), int(cen), int(mult), int(laue))
    if want != got:
        bad += 1
        print("%-12s table %s, cctbx %s" % (symbol, got, want))
print("%d rows checked against cctbx, %d differ" % (len(rows), bad))
sys.exit(1 if bad else 0)
