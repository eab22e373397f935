#!/usr/bin/env python3
"""Writes library/molecules/molecular_crystals_messages.inc.

The messages of the twelve coordinate converters and of the atom-list
conversion come from the module's description (the Markdown given with --doc):
every quoted text "Error in <From>_to_<To>: ..." in a table row, and the
cell message of the atom-list conversion. Each message gets a name made of the
converter and its role (kind, none, step1, step2, ...). Two no-atom messages
are given only by their beginning; they are completed with "No atoms are
defined", as the other converters word it. Every converter must end with its
kind and no-atom messages, and the count of messages is checked.

    python3 tools/gen_molecule_conversion_messages.py --doc DESCRIPTION.md \
        --out library/molecules/molecular_crystals_messages.inc
"""
import argparse
import re
import sys

CONVERTERS = ["cartesian_to_fractional", "fractional_to_cartesian", "cartesian_to_zmatrix",
              "zmatrix_to_cartesian", "cartesian_to_spherical", "spherical_to_cartesian",
              "spherical_to_fractional", "fractional_to_spherical", "fractional_to_zmatrix",
              "spherical_to_zmatrix", "zmatrix_to_fractional", "zmatrix_to_spherical"]

# Roles of the texts that are not one of the four common kinds.
SPECIAL = {
    "the input molecule haven't crystal information": "no_crystal",
    "You need at least three atoms": "few_atoms",
    "the connectivity is wrong": "connectivity",
    "the connectivity is wrong for atom: ": "atom_connectivity",
    "First atom not at the origin => a cell has to be provided": "origin",
}
CELL_MESSAGE = "You need the Cell_Type on this routine"
EXPECTED = 39  # 37 given whole, 2 completed


def fail(msg):
    sys.exit("gen_molecule_conversion_messages: " + msg)


def role(rest):
    if rest in SPECIAL:
        return SPECIAL[rest]
    if rest.startswith("the input molecule is not"):
        return "kind"
    if rest in ("No atoms are defined", "Not atoms are defined", "No atoms are defined on molecule variable",
                "No atoms found"):
        return "none"
    if rest == "Intermediate procedure fail (I)!":
        return "step1"
    if rest == "Intermediate procedure fail (II)!":
        return "step2"
    fail("no role for the message text: " + rest)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--doc", required=True)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    text = open(a.doc, encoding="utf-8").read()
    found = {}
    for line in text.split("\n"):
        if not line.startswith("|"):
            continue
        for m in re.finditer(r'"(Error in ([A-Za-z]+_to_[A-Za-z]+): ([^"]*))"', line):
            whole, name, rest = m.group(1), m.group(2), m.group(3)
            key = name.lower()
            if key not in CONVERTERS:
                continue
            if rest == "":
                rest = "No atoms are defined"  # given only by its beginning
                whole = whole + rest
            k = key + "_" + role(rest)
            if k in found and found[k] != whole:
                fail("two texts for " + k)
            found[k] = whole
    if CELL_MESSAGE not in text:
        fail("the cell message of the atom-list conversion is missing")
    for c in CONVERTERS:
        for r in ("kind", "none"):
            if c + "_" + r not in found:
                fail("missing " + c + "_" + r)
    if len(found) != EXPECTED:
        fail("%d messages, expected %d" % (len(found), EXPECTED))
    out = ["// Written by tools/gen_molecule_conversion_messages.py; do not edit. Rerun and diff to check.",
           "// Messages of the coordinate converters and of the atom-list conversion.",
           "namespace molecular_crystals_messages {"]
    for c in CONVERTERS:
        for k in sorted(x for x in found if x.startswith(c + "_") and x[len(c) + 1:] in
                        ("kind", "none", "step1", "step2") + tuple(SPECIAL.values())):
            out.append('inline constexpr std::string_view %s = "%s";' % (k, found[k]))
    out.append('inline constexpr std::string_view molec_to_atomlist_cell = "%s";' % CELL_MESSAGE)
    out.append("inline constexpr int message_count = %d;" % (len(found) + 1))
    out.append("}  // namespace molecular_crystals_messages")
    open(a.out, "w", encoding="utf-8").write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
