#!/usr/bin/env python3
"""Checks the background-file fixtures of pendrask_background_test.cpp (the
`bgr_fixtures[]` table: name, file text, the points read, n) against a numpy
parse of each file: lines cut to 150 characters, blank lines and lines
starting with "!" skipped, a line of exactly 2 numbers a point without a code
word, of exactly 3 a point with one, any other line skipped; n negated when a
code word came.

    python3 oracle_bgr_files.py editor/tests/pendrask_background_test.cpp
"""
import ast
import re
import sys

import numpy as np  # a missing oracle fails

text = open(sys.argv[1], encoding="utf-8").read()
body = text[text.index("const bgr_fixture bgr_fixtures[] = {"):]
body = body[:body.index("\n};")]
entries = re.findall(r'\{"(\w+)",\s*((?:"(?:[^"\\]|\\.)*"\s*)+),\s*\{(.*?)\},\s*(-?\d+)\}', body, re.S)
if len(entries) != 4:
    sys.exit("oracle_bgr_files: %d fixtures found, 4 expected" % len(entries))
num = re.compile(r"-?[0-9]+(?:\.[0-9]*)?(?:[eE]-?[0-9]+)?")
bad = 0
for name, literal, points_text, n in entries:
    file_text = "".join(ast.literal_eval(s) for s in re.findall(r'"(?:[^"\\]|\\.)*"', literal))
    table = [[float(v) for v in num.findall(p)] for p in re.findall(r"\{([^{}]*)\}", points_text)]
    table = [p if len(p) == 3 else p + [0.0] for p in table]
    got, coded = [], False
    for line in file_text.splitlines():
        line = line[:150].strip()
        if not line or line.startswith("!"):
            continue
        try:
            v = np.array(line.split(), dtype=np.float32)
        except ValueError:
            continue
        if v.size == 2:
            got.append([float(v[0]), float(v[1]), 0.0])
        elif v.size == 3:
            got.append([float(x) for x in v])
            coded = True
    want_n = -len(got) if coded else len(got)
    same = len(got) == len(table) and all(np.allclose(a, b, rtol=1e-6) for a, b in zip(got, table))
    if not same or want_n != int(n):
        bad += 1
        print("%s: table %s n %s, numpy %s n %d" % (name, table, n, got, want_n))
print("%d background files checked against numpy, %d differ" % (len(entries), bad))
sys.exit(1 if bad else 0)
