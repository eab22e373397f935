"""The 36 rotation texts of the restraints' operator menus against spglib:
operators 1 to 24 are the proper rotations of -P 4 2 3 (group 221), 25 to 36
those of -P 6 2 (group 191), each set exactly spglib's; and they stand in the
order the International Tables list them, which is built here from the
generators the Tables use (221: 1, 2z, 2y, 2x, then times the threefold axis
along [111] and its square, then all twelve times the twofold axis along
[110]; 191: the powers of the threefold axis, times 2z, then all six times
the twofold axis along [110]).

    python3 oracle_operator_table.py editor/pendrask_restraints_tables.inc
"""
import re
import sys

import numpy as np
import spglib


def matrix(text):
    rows = []
    for part in text.strip()[1:-1].split(","):
        row = [0, 0, 0]
        for sign, axis in re.findall(r"([+-]?)\s*([xyz])", part.replace(" ", "")):
            row["xyz".index(axis)] += -1 if sign == "-" else 1
        rows.append(row)
    return np.array(rows, dtype=int)


inc = open(sys.argv[1], encoding="utf-8").read()
block = inc[inc.index("operator_texts"):inc.index("operator_menu")]
texts = re.findall(r'"([^"]*)"', block)
if len(texts) != 36:
    sys.exit("expected 36 operator texts, found %d" % len(texts))


def proper(group):
    hall = next(h for h in range(1, 531) if spglib.get_spacegroup_type(h)["number"] == group)
    rots = spglib.get_symmetry_from_database(hall)["rotations"]
    return [r for r in rots if round(np.linalg.det(r)) == 1]


def key(m):
    return tuple(np.asarray(m, dtype=int).ravel())


got = [matrix(t) for t in texts]
for first, group, n in ((0, 221, 24), (24, 191, 12)):
    want = {key(r) for r in proper(group)}
    have = [key(m) for m in got[first:first + n]]
    if len(want) != n or set(have) != want or len(set(have)) != n:
        sys.exit("operators %d to %d are not the proper rotations of group %d" % (first + 1, first + n, group))

I = np.eye(3, dtype=int)
two_z, two_y, two_x = np.diag([-1, -1, 1]), np.diag([-1, 1, -1]), np.diag([1, -1, -1])
three_111 = matrix("( z, x, y)")
two_110 = matrix("( y, x,-z)")
cubic = [I, two_z, two_y, two_x]
cubic = cubic + [three_111 @ m for m in cubic] + [three_111 @ three_111 @ m for m in cubic]
cubic = cubic + [two_110 @ m for m in cubic]
three_z = matrix("(-y, x-y, z)")
hexagonal = [I, three_z, three_z @ three_z]
hexagonal = hexagonal + [two_z @ m for m in hexagonal]
hexagonal = hexagonal + [two_110 @ m for m in hexagonal]
order = cubic + hexagonal
bad = [(n + 1, t) for n, (t, w) in enumerate(zip(texts, order)) if not np.array_equal(matrix(t), w)]
if bad:
    sys.exit("operators out of the Tables' order: %s" % bad)
print("36 operators: spglib's proper rotations of 221 and 191, in the Tables' order")
