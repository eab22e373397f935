#!/usr/bin/env python3
"""Writes the tables of Vexmira-2006's frame from the description of its
frame and its default preferences:

  plotter/orbst_tables.inc                the command rows (number, menu, text,
      tip), the menu states of the plot modes, the tool bars' buttons, the
      program names by operating system, the navigation buttons, the default
      preferences and the section titles of the settings file;
  resources/vexmira-2006/vexmira-2006.kres  the main menu 30001 built from the
      command rows, the tool bars 30101 to 30104 and the string table of tips.

    python3 tools/gen_vexmira2006_tables.py FRAME.md plotter resources/vexmira-2006

The counts of every table are checked; a description that does not match
stops. With --check nothing is written: the exit status says whether the
files are up to date.
"""
import pathlib
import re
import sys

args = [a for a in sys.argv[1:] if not a.startswith("--")]
check_only = "--check" in sys.argv
if len(args) != 3:
    sys.exit(__doc__)
lines = pathlib.Path(args[0]).read_text(encoding="utf-8").split("\n")
code_dir, res_dir = pathlib.Path(args[1]), pathlib.Path(args[2])
quoted = re.compile(r'"((?:[^"\\]|\\.)*)"')


def part(title):
    found = [i for i, l in enumerate(lines) if l.startswith("# Part ") and l.split(": ", 1)[-1].startswith(title)]
    if len(found) != 1:
        sys.exit("%d sections titled %r" % (len(found), title))
    start = found[0]
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("# ")), len(lines))
    return lines[start:end]


def table_after(body, marker, skip_head=True):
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
    return rows[1:] if skip_head else rows


def check(what, got, want):
    if got != want:
        sys.exit("%s: expected %s, found %s" % (what, want, got))


def cq(s):
    """A C++ string literal."""
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def kq(s):
    return '"' + s.replace('"', '""') + '"'


def numbers(cell):
    return [int(n) for n in re.findall(r"\b(40\d{3})\b", cell)]


# ---- the command rows of the dispatch ----
dispatch = part("Main-window command dispatch")
MENUS = [("File menu:", "&File", 0), ("Plot menu:", "&Plot", 0), ("Profiles menu:", "P&rofiles", 0),
         ("Options menu:", "&Options", 0), ("X space menu", "&X space", 40006), ("Calculations menu", "&Calculations", 0),
         ("Ext. Applications menu", "&Ext. Applications", 0), ("Help menu:", "&Help", 0)]
SUBMENU_IDS = {"Smoothing": 40035, "Profile fitting": 40024, "Peak detection": 40091, "Save peaks": 40008,
               "Background": 40120}
commands = []   # (number, menu index, submenu, text, tip, greyed)
for mi, (marker, _, _) in enumerate(MENUS):
    rows = table_after(dispatch, marker)
    for cells in rows:
        nums = numbers(cells[0])
        text_cell = cells[1]
        greyed = "(greyed)" in text_cell
        if " to " in text_cell and "<Empty>" in text_cell:      # the five recent files
            check("recent rows", len(nums), 5)
            for k, n in enumerate(nums):
                commands.append((n, mi, "", "%d. <Empty>" % (k + 1), "", False))
            continue
        if "tips" in text_cell:                                   # tool-bar buttons without an action
            tips = quoted.findall(text_cell)
            check("tips of the idle buttons", (len(nums), len(tips)), (4, 3))
            for k, n in enumerate(nums):
                commands.append((n, mi, "", "", tips[min(k, len(tips) - 1)], False))
            continue
        menu_part, _, tip_part = text_cell.partition(";")
        sub = ""
        m = re.match(r'^(\w[\w ]*), "', menu_part)                # Smoothing, "Fourier filtering"
        texts = quoted.findall(menu_part)
        if m:
            sub = m.group(1)
        elif len(texts) == 2 and len(nums) == 1:                  # "Quorvel Manual", "PDF file"
            sub, texts = texts[0], texts[1:]
        if menu_part.strip().startswith("—"):
            texts = []
        tip = (quoted.findall(tip_part) or [""])[0]
        if len(nums) == len(texts) and len(nums) > 1:             # "Download ...", "Download ..."
            for n, t in zip(nums, texts):
                commands.append((n, mi, sub, t, "", greyed))
            continue
        check("numbers of row %r" % cells[0], len(nums), 1)
        commands.append((nums[0], mi, sub, texts[0] if texts else "", tip, greyed))
tools_line = next(l for l in dispatch if l.startswith("Tools menu:"))
commands.append((40154, len(MENUS), "", quoted.findall(tools_line)[0], "", False))
check("command rows", len(commands), 102)
check("distinct commands", len(set(c[0] for c in commands)), 102)

nav = table_after(dispatch, "Navigation tool bar")
check("navigation buttons", len(nav), 10)
navigation = []
for cells in nav:
    n = int(cells[0])
    tip = (quoted.findall(cells[1]) or [""])[0]
    navigation.append((n, tip))

# ---- plot modes: menu states and tool bars ----
state = part("Program state and plot modes")
modes = table_after(state, "Menu states set by the mode operations", skip_head=False)
head = modes[0]
check("mode columns", head[1:], ["none", "single", "multi", "graph2dcontour", "graph3d", "graph3dsurf", "calculation"])
menu_states = []
for cells in modes[1:]:
    flags = "".join({"E": "E", "D": "D", "": "-"}[c] for c in cells[1:])
    for n in numbers(cells[0]):
        menu_states.append((n, flags, cells[0]))
check("menu-state rows", len(modes) - 1, 24)
check("menu-state commands", len(menu_states), 51)

tb_rows = table_after(state, "| tool bar | buttons |", skip_head=False)
toolbars = {}
pending = []
for cells in tb_rows:
    tb = int(cells[0])
    words = cells[1].split()
    buttons = []
    i = 0
    while i < len(words):
        w = words[i]
        if w == "then":             # "then the buttons of 30101 from 40104 on"
            src, frm = int(words[i + 4]), int(words[i + 6])
            pending.append((tb, buttons, src, frm))
            break
        buttons.append(int(w))
        i += 1
    toolbars[tb] = buttons
for tb, buttons, src, frm in pending:
    buttons += toolbars[src][toolbars[src].index(frm):]
check("tool bars", sorted(toolbars), [30101, 30102, 30103, 30104])
check("tool-bar 30101 buttons", len(toolbars[30101]), 29)
check("tool-bar 30102 buttons", len(toolbars[30102]), 16 + 24)
check("tool-bar 30103 buttons", len(toolbars[30103]), 37)
check("tool-bar 30104 buttons", len(toolbars[30104]), 15)

# ---- programs by operating system ----
startup = part("Start-up, configuration and main loop")
prog_rows = table_after(startup, "| setting | Unix | Windows |", skip_head=False)
programs = []
for cells in prog_rows:
    name = cells[0].strip("`")
    unix = (re.findall(r'"([^"]*)"', cells[1]) or [""])[0]   # "\\" is a backslash here, not an escape
    win = (re.findall(r'"([^"]*)"', cells[2]) or [""])[0]
    programs.append((name, unix, win))
check("program settings", len(programs), 17)

# ---- default preferences ----
prefs = part("Default preferences")
COLOUR = re.compile(r"\((\d+), (\d+), (\d+)\)")


def rgb(t):
    r, g, b = (int(v) for v in COLOUR.fullmatch(t.strip()).groups())
    return r + 256 * g + 65536 * b


defaults = []   # (name, kind, values)
for marker, count in (("| setting | default |", None),):
    pass
pref_tables = [i for i, l in enumerate(prefs) if l.startswith("| setting | default |")]
check("default tables", len(pref_tables), 6)
for i in pref_tables:
    for l in prefs[i + 2:]:
        if not l.startswith("|"):
            break
        name, value = [c.strip() for c in l.strip().strip("|").split("|")]
        name = name.strip("`")
        if value.startswith('"'):
            defaults.append((name, "text", [quoted.findall(value)[0]]))
        elif value.startswith("blank"):
            defaults.append((name, "text", [""]))
        elif COLOUR.fullmatch(value):
            defaults.append((name, "colour", [rgb(value)]))
        elif re.fullmatch(r"-?\d+", value):
            defaults.append((name, "int", [int(value)]))
        elif name == "contour_palette":
            cols = COLOUR.findall(value)
            check("palette colours", len(cols), 20)
            defaults.append((name, "ints", [int(r) + 256 * int(g) + 65536 * int(b) for r, g, b in cols]))
        else:
            # "colour (128, 0, 64), position 3, font 1, ..." or "background (...), foreground (...)"
            vals = []
            for item in re.split(r",\s*(?=[a-z])", value):
                item = item.strip()
                m = COLOUR.search(item)
                if m:
                    vals.append(rgb(m.group(0)))
                else:
                    vals.append(int(item.split()[-1]))
            defaults.append((name, "ints", vals))

check("default preferences", len(defaults), 2 + 12 + 8 + 6 + 5 + 4)
style_line = next(l for l in prefs if l.startswith("`profile_styles`"))
style_colours = [rgb(c) for c in re.findall(r"\(\d+, \d+, \d+\)", style_line)]
check("profile style colours", len(style_colours), 6)
style_numbers = dict((k, int(v)) for v, k in re.findall(r"line style (\d+) \((solid)\)", style_line))
m = re.search(r"line style (\d+) \(solid\), line width (\d+), marker colour C\(k\), marker type (\d+) \(circle\), "
              r"marker size (\d+), match flag (\d+)", style_line)
profile_style_row = [int(v) for v in m.groups()]

# ---- settings-file section titles ----
settings = part("Settings file")
layout = table_after(settings, "| line | content | format |", skip_head=False)
titles = {}
for cells in layout:
    t = quoted.findall(cells[1])
    if re.fullmatch(r"\d+", cells[0]) and len(t) == 1 and cells[2] == "A" and (t[0].startswith("<")):
        titles[int(cells[0])] = t[0]
check("section titles", sorted(titles), [1, 3, 13, 26, 36, 41, 46, 49, 53])
check("layout rows", len(layout), 41)

# ---- writing ----
out = ["// Written by tools/gen_vexmira2006_tables.py; do not edit. Rerun and diff to check.",
       "// The frame's tables: commands, menu states of the plot modes, tool bars,",
       "// program names, navigation buttons, default preferences, settings titles.", ""]
out.append("inline constexpr command_row command_rows[] = {")
for k, (n, mi, sub, t, tip, grey) in enumerate(commands):
    out.append("    {%d, %d, %s, %s, %s, %s},  // %d" % (n, mi + 1, cq(sub), cq(t), cq(tip), "true" if grey else "false", k + 1))
out.append("};")
out.append("static_assert(std::size(command_rows) == %d);" % len(commands))
out.append("")
out.append("// Modes: none, single, multi, graph2dcontour, graph3d, graph3dsurf, calculation;")
out.append("// E enabled, D disabled, - unchanged.")
out.append("inline constexpr menu_state_row menu_state_rows[] = {")
for k, (n, flags, what) in enumerate(menu_states):
    out.append("    {%d, %s},  // %d %s" % (n, cq(flags), k + 1, what.split(" ", 1)[-1] if not what[:5].isdigit() else ""))
out.append("};")
out.append("static_assert(std::size(menu_state_rows) == %d);" % len(menu_states))
out.append("")
for tb in sorted(toolbars):
    out.append("inline constexpr int toolbar_%d_buttons[] = {%s};" % (tb, ", ".join(str(b) for b in toolbars[tb])))
    out.append("static_assert(std::size(toolbar_%d_buttons) == %d);" % (tb, len(toolbars[tb])))
out.append("")
out.append("inline constexpr program_row program_rows[] = {")
for k, (name, u, w) in enumerate(programs):
    out.append("    {%s, %s, %s},  // %d" % (cq(name), cq(u), cq(w), k + 1))
out.append("};")
out.append("static_assert(std::size(program_rows) == %d);" % len(programs))
out.append("")
out.append("inline constexpr navigation_row navigation_rows[] = {")
for k, (n, tip) in enumerate(navigation):
    out.append("    {%d, %s},  // %d" % (n, cq(tip), k + 1))
out.append("};")
out.append("static_assert(std::size(navigation_rows) == %d);" % len(navigation))
out.append("")
out.append("inline constexpr default_row default_rows[] = {")
for k, (name, kind, vals) in enumerate(defaults):
    if kind == "text":
        out.append("    {%s, %s, {}, 0},  // %d" % (cq(name), cq(vals[0]), k + 1))
    else:
        out.append("    {%s, nullptr, {%s}, %d},  // %d" % (cq(name), ", ".join(str(v) for v in vals), len(vals), k + 1))
out.append("};")
out.append("static_assert(std::size(default_rows) == %d);" % len(defaults))
out.append("inline constexpr int profile_style_colours[] = {%s};" % ", ".join(str(c) for c in style_colours))
out.append("// line style, line width, marker type, marker size, match flag")
out.append("inline constexpr int profile_style_row[] = {%s};" % ", ".join(str(v) for v in profile_style_row))
out.append("")
out.append("inline constexpr settings_title settings_titles[] = {")
for line_no in sorted(titles):
    out.append("    {%d, %s}," % (line_no, cq(titles[line_no])))
out.append("};")
out.append("static_assert(std::size(settings_titles) == %d);" % len(titles))
inc = "\n".join(out) + "\n"

# The resource file: the menu from the command rows, in their order.
res = ["# Written by tools/gen_vexmira2006_tables.py; do not edit. Rerun and diff to check.",
       "# Vexmira-2006's main menu, its four tool bars and the tips of their buttons.",
       "# The pictures are tools/make_vexmira2006_toolbar.py's, one strip in the order",
       "# of the image numbers.", "", "menu 30001"]
tools_title = "&Tools"
for mi in range(len(MENUS) + 1):
    title, pid = (MENUS[mi][1], MENUS[mi][2]) if mi < len(MENUS) else (tools_title, 0)
    res.append("  popup %s%s" % (kq(title), " id=%d" % pid if pid else ""))
    open_sub = None
    for (n, m, sub, t, tip, grey) in commands:
        if m != mi or not t:
            continue
        if sub != open_sub:
            if open_sub:
                res.append("    end")
            if sub:
                sid = SUBMENU_IDS.get(sub)
                res.append("    popup %s%s" % (kq(sub), " id=%d" % sid if sid else ""))
            open_sub = sub
        ind = "      " if sub else "    "
        if n == 40005:
            res.append(ind + "separator")
        res.append(ind + "item %d %s%s" % (n, kq(t), " disabled" if grey else ""))
    if open_sub:
        res.append("    end")
    res.append("  end")
res.append("end")
res.append("")
images = []
for tb in sorted(toolbars):
    for b in toolbars[tb]:
        if b and b not in images:
            images.append(b)
for tb in sorted(toolbars):
    res.append("toolbar %d size=16 strip=2001" % tb)
    for b in toolbars[tb]:
        res.append("  separator" if b == 0 else "  button %d image=%d" % (b, images.index(b)))
    res.append("end")
    res.append("")
res.append('bitmap 2001 "toolbar.png"')
res.append("")
res.append("strings")
tips = {}
for (n, m, sub, t, tip, grey) in commands:
    if tip:
        tips[n] = tip
for n, tip in navigation:
    if tip:
        tips[n] = tip
for n in sorted(tips):
    res.append("  %d %s" % (n, kq(tips[n])))
res.append("end")
kres = "\n".join(res) + "\n"
order = "\n".join(str(b) for b in images) + "\n"

targets = {code_dir / "orbst_tables.inc": inc, res_dir / "vexmira-2006.kres": kres,
           res_dir / "toolbar_order.txt": order}
stale = [p for p, t in targets.items() if not p.exists() or p.read_text() != t]
if check_only:
    for p in stale:
        print("out of date:", p)
    sys.exit(1 if stale else 0)
for p, t in targets.items():
    p.parent.mkdir(parents=True, exist_ok=True)
    p.write_text(t)
print("commands %d, menu states %d, tool-bar pictures %d, defaults %d" % (len(commands), len(menu_states),
                                                                          len(images), len(defaults)))
