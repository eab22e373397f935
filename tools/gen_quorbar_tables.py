#!/usr/bin/env python3
"""Writes toolbar/quorbar_tables.cpp: the tables of the tool bar's description
that the code works from: the 33 file kinds of the File menu (command, menu
text, extension, chooser description, detected or not), the 18 help documents
(command, menu text, how they are opened, file) and the program commands of
the Programs menu and the tool bar (command, program word, the endings looked
for after the code, prefix and detection).

    python3 tools/gen_quorbar_tables.py DESCRIPTION.md toolbar/quorbar_tables.cpp

The counts of every table are checked; a description that does not match stops.
"""
import re
import sys

lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
quoted = re.compile(r'"([^"]*)"')


def part(title):
    """The lines of the one section whose heading's title begins with title."""
    found = [i for i, l in enumerate(lines) if l.startswith("# Part ") and l.split(": ", 1)[-1].startswith(title)]
    if len(found) != 1:
        sys.exit("%d sections titled %r" % (len(found), title))
    start = found[0]
    end = next(i for i in range(start + 1, len(lines)) if lines[i].startswith("# "))
    return lines[start:end]


def table_after(body, marker, head=True):
    start = next(i for i, l in enumerate(body) if l.startswith(marker))
    rows = []
    for l in body[start + 1:]:
        if l.startswith("|"):
            cells = [c.strip() for c in l.strip().strip("|").split("|")]
            if set("".join(cells)) <= set("-: "):
                continue
            rows.append(cells)
        elif rows:
            break
    return rows[1:] if head else rows


def check(what, got, want):
    if got != want:
        sys.exit("%s: expected %s, found %s" % (what, want, got))


def c(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


files = part("Working file")
kinds = table_after(files, "File kinds of the File menu")
check("file kinds", len(kinds), 33)
main = part("Main window")
docs = table_after(main, "Help documents.")
check("help documents", len(docs), 18)
order_line = next(l for l in main if l.startswith("The menu lists them in the order"))
launch = part("Launch rule")
progs = table_after(launch, "| Id | Menu item | Program word", head=False)
check("program command rows", len(progs), 18)

out = ["// Written by tools/gen_quorbar_tables.py; do not edit. Rerun and diff to check.",
       '#include "toolbar/quorbar_parameters.h"', "", "namespace quorbar_parameters {", ""]
out.append("const std::array<file_kind, 33> file_kinds = {{")
for ident, text, ext, descr, detected in kinds:
    out.append("    {%s, %s, %s, %s, %s}," % (ident, c(quoted.search(text).group(1)), c(ext),
                                              c(quoted.search(descr).group(1)),
                                              "true" if detected.startswith("yes") else "false"))
out.append("}};")
out.append("")
# Menu order of the documents: the identifiers as listed, "separator" between groups.
order = []
for item in order_line.split("the order", 1)[1].split(".")[0].split(","):
    item = item.strip()
    if item == "separator":
        order.append(0)
    elif " to " in item:
        a, b = map(int, item.split(" to "))
        order += [i for i in range(a, b + 1)]
    else:
        order.append(int(item))
check("documents in the menu order", sorted(i for i in order if i), sorted(int(d[0]) for d in docs))
by_id = {int(d[0]): d for d in docs}
out.append("// In the order of the Manuals menu (a separator between the groups).")
out.append("const std::array<help_document, 18> help_documents = {{")
group = 0
for i in order:
    if i == 0:
        group += 1
        continue
    ident, text, opener, name = by_id[i]
    file = quoted.search(name)
    out.append("    {%d, %s, %s, %s, %d}," % (i, c(quoted.search(text).group(1)),
                                             "true" if opener.startswith("editor") else "false",
                                             c(file.group(1) if file else ""), group))
out.append("}};")
out.append("")
out.append("const std::vector<program_command> program_commands = {")
for ident, item, word, arg, prefix, detect in progs:
    ids = [int(x) for x in re.findall(r"\d{5}", ident)]
    w = quoted.search(word)
    endings = [e for e in re.findall(r'code \+ "([^"]*)"', arg)]
    if "code alone" in arg:
        kind = "argument::code_alone"
    elif not endings:
        kind = "argument::none"
    else:
        kind = "argument::first_found"
    if ident == "40003":
        kind = "argument::working_file"
    if "full name is passed" in arg:
        kind = "argument::full_path"
        endings = [e for e in re.findall(r'code \+ "([^"]*)"', next(p[3] for p in progs if p[0] == "40108"))]
    pre = {"no": "prefix::no", "yes": "prefix::yes", "Unix only": "prefix::unix_only"}.get(prefix, "prefix::no")
    det = "true" if detect.startswith("yes") else "false"
    menu = quoted.search(item)
    for k in ids:
        ends = "{" + ", ".join(c(e) for e in endings) + "}"
        out.append("    {%d, %s, %s, %s, %s, %s, %s}," % (k, c(menu.group(1) if menu else ""),
                                                      c(w.group(1) if w else ""), kind, ends, pre, det))
out.append("};")
out.append("")
out.append("}  // namespace quorbar_parameters")
open(sys.argv[2], "w", encoding="utf-8").write("\n".join(out) + "\n")
