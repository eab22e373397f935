#!/usr/bin/env python3
"""Writes irreps/irvanta_basis_tables.h: the 36 coefficient symbols of the
basis vectors and the 50 names of the real constants, from the program's
description (the `coef_letter` and `const_name` items of the projection step).

    python3 tools/gen_irvanta_basis_tables.py DESCRIPTION.md irreps/irvanta_basis_tables.h
"""
import re
import sys

doc = open(sys.argv[1], encoding="utf-8").read()
m = re.search(r'- `coef_letter`: the 36 characters "([^"]+)"', doc)
if not m:
    sys.exit("coef_letter: item not found")
letters = m.group(1)
if len(letters) != 36 or len(set(letters)) != 36 or "i" in letters:
    sys.exit("coef_letter: expected 36 distinct characters without i, got %r" % letters)
m = re.search(r"- `const_name`: 50 two-character names in this order: (r0 to r9), then ([^;.]+)[;.]", doc)
if not m:
    sys.exit("const_name: item not found")
ranges = [m.group(1)] + [s.strip() for s in m.group(2).split(",")]
names = []
for r in ranges:
    a, b = [x.strip() for x in r.split(" to ")]
    if a[0] != b[0] or not (a[1:].isdigit() and b[1:].isdigit()):
        sys.exit("const_name: bad range %r" % r)
    names += ["%s%d" % (a[0], i) for i in range(int(a[1:]), int(b[1:]) + 1)]
if len(names) != 50 or len(set(names)) != 50:
    sys.exit("const_name: expected 50 distinct names, got %d" % len(names))
out = ["// Written by tools/gen_irvanta_basis_tables.py; do not edit. Rerun and diff to check.",
       "// Symbols of the coefficients of the basis vectors (no i: the imaginary unit)",
       "// and names of the real constants of the basis functions.",
       "#pragma once", "#include <array>", "#include <string_view>", "",
       "namespace mod_irvanta {", "",
       'inline constexpr std::string_view coef_letter = "%s";' % letters,
       'static_assert(coef_letter.size() == 36, "coef_letter: 36 symbols");', "",
       "inline constexpr std::array<std::string_view, 50> const_name = {"]
for i in range(0, 50, 10):
    out.append("    " + " ".join('"%s",' % n for n in names[i:i + 10]))
out += ["};", "", "}  // namespace mod_irvanta", ""]
open(sys.argv[2], "w").write("\n".join(out))
