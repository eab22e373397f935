#!/usr/bin/env python3
"""Writes the tables of Pendrask's shell from the program's description:
resources/pendrask/pendrask_shell.kres (menu 30001, tool bar 30102, the main
dialog 181 and the About box 102) and editor/pendrask_shell_tables.inc (the
menu commands greyed while no job is loaded, the output-file scan table).

    python3 tools/gen_pendrask_shell.py DESCRIPTION.md resources/pendrask/pendrask_shell.kres \
        editor/pendrask_shell_tables.inc

Rerun and diff to check; the counts of every table are checked here.
"""
import re
import sys

doc = open(sys.argv[1], encoding="utf-8").read().split("\n")
quoted = re.compile(r'"([^"]*)"')


def section(title):
    start = next(i for i, l in enumerate(doc) if l.startswith("# Part ") and title in l)
    end = next(i for i in range(start + 1, len(doc)) if doc[i].startswith("# Part "))
    return doc[start:end]


shell = section("Start-up, main window and message loop")
runs = section("Running the refinement program, editors and viewers")


def table_after(lines, marker):
    start = next(i for i, l in enumerate(lines) if marker in l)
    rows = []
    for line in lines[start + 1:]:
        if line.startswith("|"):
            rows.append([c.strip() for c in line.strip()[1:-1].split("|")])
        elif rows:
            break
    return [r for r in rows[2:]]  # header and rule dropped


def kres(s):
    return '"' + s.replace('"', '""') + '"'


# ---- the main dialog 181 ----
dlg = table_after(shell, "Main dialog 181")
if len(dlg) != 10:
    sys.exit("dialog 181: expected 10 controls, found %d" % len(dlg))
buttons = []  # (id, caption, text id, text)
for ctl, kind, text, use in dlg:
    if kind.startswith("push button"):
        m = re.match(r'beside text (\d+) (".*")$', use)
        buttons.append((int(ctl), quoted.findall(text)[0], int(m.group(1)), m.group(2)[1:-1]))
if [b[1] for b in buttons] != ["General", "Patterns", "Phases", "Refinement", "Constraints", "Box/Restraints", "Output"]:
    sys.exit("dialog 181: the seven buttons are not in their order")

# ---- menu 30001 ----
rows = table_after(shell, "Menu 30001 and the command dispatch")
if len(rows) != 37:
    sys.exit("menu 30001: expected 37 rows, found %d" % len(rows))
popups = []      # [label, id, hint, [items]]
job_ids = []     # commands greyed while no job is loaded
bar_items = []   # items of the menu bar itself
current = None
sub = None
for menu, item, ident, hint, action in rows:
    hint = quoted.findall(hint)
    hint = hint[0] if hint else ""
    if menu.startswith('"'):
        label = quoted.findall(menu)[0]
        m = re.search(r"popup (\d+), hint \"([^\"]*)\"", menu)
        if m:
            current = [label, int(m.group(1)), m.group(2), []]
            popups.append(current)
            sub = None
            if "(job" in menu:
                job_ids.append(int(m.group(1)))
        else:  # "E&xit" (an item of the menu bar itself)
            bar_items.append((int(ident), label, hint))
            continue
    if not item:
        continue
    m = re.match(r'popup "([^"]*)" \((\d+), hint "([^"]*)"\)(:| with item)? ?"([^"]*)"', item)
    if m:
        sub = [m.group(1), int(m.group(2)), m.group(3), []]
        current[3].append(("popup", sub))
        target = sub
        label = m.group(5)
    else:
        label = quoted.findall(item)[0]
        target = sub if sub is not None and sub[0] == "Conversions" and "PCR" in label else current
        if target is current:
            sub = None
    target[3].append(("item", (int(ident), label, hint)))
    if "(job" in item:
        job_ids.append(int(ident))
if len(popups) != 5 or len(bar_items) != 1:
    sys.exit("menu 30001: expected five popups and one item of the bar")

# Separators: "in "&File" after "&Close", after ... ; in ..."
sep_line = next(l for l in shell if l.startswith("Separators stand in"))
separators = {}
for part in sep_line[len("Separators stand "):].rstrip(".").split("; "):
    names = quoted.findall(part)
    separators[names[0]] = names[1:]
if sum(len(v) for v in separators.values()) != 7:
    sys.exit("menu 30001: expected seven separators")


def write_items(out, items, after, indent):
    for kind, it in items:
        if kind == "popup":
            label, pid, phint, children = it
            out.append("%spopup %s id=%d hint=%s" % (indent, kres(label), pid, kres(phint)))
            write_items(out, children, [], indent + "  ")
            out.append(indent + "end")
            name = label
        else:
            ident, label, hint = it
            out.append("%sitem %d %s%s" % (indent, ident, kres(label), (" hint=" + kres(hint)) if hint else ""))
            name = label
        if name in after:
            out.append(indent + "separator")


# ---- tool bar 30102 ----
tb = table_after(shell, "Tool bar 30102")
tools = []
for order, ident, tip in tb:
    if not order:
        tools.append(None)
    else:
        tools.append((int(order), int(ident), quoted.findall(tip)[0]))
if len([t for t in tools if t]) != 17 or tools.count(None) != 5:
    sys.exit("tool bar 30102: expected 17 buttons and 5 separators")

# ---- status bar widths ----
sb = next(l for l in shell if l.startswith("Status bar: five parts"))
widths = [int(w) for w in re.findall(r"\d+", sb.split("widths are")[1])]
if len(widths) != 5:
    sys.exit("status bar: expected five widths")

# ---- About box 102 ----
about = next(l for l in shell if l.startswith("About box: dialog 102"))

# ---- output-file scan ----
scan_rows = table_after(runs, "Output-file scan table")
scan = {}
for a, b, c, d in scan_rows:
    scan[a] = int(b)
    scan[c] = int(d)
order_line = next(l for l in runs if l.startswith("The scan checks them in the order"))
order = [w.strip() for w in order_line.split("order")[1].rstrip(".").split(",")]
if len(scan) != 16 or sorted(order) != sorted(scan):
    sys.exit("scan: expected 16 extensions")

# ---- the resource file ----
out = ["# Pendrask's shell: the main menu, the tool bar, the main dialog and the About",
       "# box. Written by tools/gen_pendrask_shell.py; do not edit. Rerun and diff to check.",
       "", "menu 30001"]
for label, pid, phint, items in popups:
    out.append("  popup %s id=%d hint=%s" % (kres(label), pid, kres(phint)))
    write_items(out, items, separators.get(label, []), "    ")
    out.append("  end")
for ident, label, hint in bar_items:
    out.append("  item %d %s hint=%s" % (ident, kres(label), kres(hint)))
out.append("end")
out.append("")
out.append("toolbar 30102 size=24 strip=30102")
for t in tools:
    if t is None:
        out.append("  separator")
    else:
        out.append("  button %d image=%d tip=%s" % (t[1], t[0] - 1, kres(t[2])))
out.append("end")
out.append('bitmap 30102 "pendrask_toolbar.png"')
out.append("")
out.append("dialog 181 \"\" size=640x300")
out.append("  picture 1287 bitmap=1287")
out.append('  group 1015 "Information"')
for ident, caption, tid, text in buttons:
    out.append("  row")
    out.append("    button %d %s%s" % (ident, kres(caption), " default" if ident == 1002 else ""))
    out.append("    label %d %s" % (tid, kres(text)))
    out.append("  end")
out.append("  endgroup")
out.append('  label 1389 ""')
out.append("end")
out.append('bitmap 1287 "pendrask_main.png"')
out.append("")
caption = quoted.findall(about)
# caption "About...", text 1351 "Version", 1312 "MMAA", group "Authors", "OK"
out.append("dialog 102 %s" % kres(caption[0]))
out.append("  picture 1001 bitmap=1289")
out.append("  label 1351 %s" % kres(caption[1]))
out.append("  label 1312 %s" % kres(caption[2]))
out.append("  group 1002 %s" % kres(caption[3]))
out.append('    label 1003 "The Talvanor suite\'s control-file editor"')
out.append('    label 1004 "for the refinement program Quorvel:"')
out.append('    label 1005 "it reads, edits and writes .pcr files"')
out.append('    label 1006 "and starts the refinement and its tools."')
out.append("  endgroup")
out.append("  button 1 %s default" % kres(caption[4]))
out.append("end")
out.append('bitmap 1289 "pendrask_about.png"')
out.append("")
open(sys.argv[2], "w").write("\n".join(out) + "\n")

inc = ["// Written by tools/gen_pendrask_shell.py; do not edit. Rerun and diff to check.",
       "// The commands greyed while no job is loaded (the \"&Editor\" popup among them).",
       "inline constexpr std::array<int, %d> job_commands = {%s};" % (len(job_ids), ", ".join(map(str, job_ids))),
       "// The status-bar widths in 1/10000 of the window's width.",
       "inline constexpr std::array<int, 5> status_widths = {%s};" % ", ".join(map(str, widths)),
       "// The output-file scan: extension and \"&Editor\" item, in the order of the scan.",
       "struct scan_entry {", "  std::string_view ext;", "  int item;", "};",
       "inline constexpr std::array<scan_entry, 16> scan_table = {{"]
inc += ['    {"%s", %d},' % (e, scan[e]) for e in order]
inc.append("}};")
open(sys.argv[3], "w").write("\n".join(inc) + "\n")
