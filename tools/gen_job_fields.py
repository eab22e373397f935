#!/usr/bin/env python3
"""Writes editor/tests/job_fields.inc: one visit_fields overload per record of
the job model (job/quorvel_params.h), naming every data member, so that the
editor's tests can compare two jobs field by field (the work arrays excepted).

    python3 tools/gen_job_fields.py job/quorvel_params.h editor/tests/job_fields.inc

Rerun after a change of the job records and diff to check: a record or a member
the file does not name is a member the comparison does not see.
"""
import re
import sys

src = open(sys.argv[1], encoding="utf-8").read()
src = re.sub(r"//[^\n]*", "", src)
# Records whose members are listed, in the order they are declared.
wanted = ["scattering_set", "excluded_region", "pcr_pattern", "pcr_phase_pattern", "distance_constraint",
          "angle_constraint", "moment_constraint", "phase_operator", "phase_matrix", "pcr_phase", "pcr_atom",
          "sash_record", "density_record", "magnetic_domain_set", "linear_restraint", "job_dimensions", "pcr_job"]
# Members left out: the work arrays (sized at run time, scratch of the refinement).
skip = {("pcr_job", "w"), ("pcr_job", "hkl_sp")}


def split_top(s, sep=","):
    """Splits at sep outside <> () {} brackets."""
    out, depth, cur = [], 0, ""
    for ch in s:
        if ch in "<({":
            depth += 1
        elif ch in ">)}":
            depth -= 1
        if ch == sep and depth == 0:
            out.append(cur)
            cur = ""
        else:
            cur += ch
    out.append(cur)
    return out


records = {}
for m in re.finditer(r"\bstruct (\w+) \{", src):
    name = m.group(1)
    if name not in wanted:
        continue
    i = m.end()
    depth = 1
    j = i
    while depth:
        if src[j] == "{":
            depth += 1
        elif src[j] == "}":
            depth -= 1
        j += 1
    body = src[i:j - 1]
    # Drop member functions (their bodies) before splitting into statements.
    body = re.sub(r"[\w:&<>, ]+\([^;{]*\)\s*(const)?\s*\{[^}]*\}", "", body)
    members = []
    for stmt in split_top(body, ";"):
        stmt = " ".join(stmt.split())
        if not stmt or "(" in stmt.split("=")[0] and "operator" in stmt:
            continue
        # type then declarators: find where the type ends (last token before the first name)
        mt = re.match(r"^((?:const )?[\w:]+(?:<.*>)?)\s+(.*)$", stmt)
        if not mt:
            continue
        for decl in split_top(mt.group(2)):
            decl = decl.strip()
            nm = re.match(r"^(\w+)", decl)
            if nm and (name, nm.group(1)) not in skip:
                members.append(nm.group(1))
    records[name] = members

missing = [w for w in wanted if w not in records or not records[w]]
if missing:
    sys.exit("records not found: " + ", ".join(missing))

out = ["// Written by tools/gen_job_fields.py from job/quorvel_params.h; do not edit.",
       "// Rerun and diff to check. The counts of members: " +
       ", ".join("%s %d" % (w, len(records[w])) for w in wanted) + ".", ""]
for w in wanted:
    out.append("template <class V>")
    out.append("void visit_fields(V& v, const %s& a, const %s& b) {" % (w, w))
    for m in records[w]:
        out.append('  v("%s", a.%s, b.%s);' % (m, m, m))
    out.append("}")
    out.append("")
open(sys.argv[2], "w").write("\n".join(out))
