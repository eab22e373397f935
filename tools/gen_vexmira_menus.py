#!/usr/bin/env python3
"""Writes plotter_classic/shell/menu_tables.inc: the older plotter's menu bar
(eleven menus, their submenus and the items built from the settings' lists),
its two tool bars and the status-bar layouts, as tables of records.

    python3 tools/gen_vexmira_menus.py DESCRIPTION.md plotter_classic [--check]

DESCRIPTION.md is the plotter shell's description, whose menu, tool-bar and
status tables are read as they stand; the counts are checked here and again by
the tests.
"""
import pathlib
import re
import sys

args = [a for a in sys.argv[1:] if not a.startswith("--")]
check = "--check" in sys.argv
text = pathlib.Path(args[0]).read_text(encoding="utf-8")
out = pathlib.Path(args[1]) / "shell" / "menu_tables.inc"


def part(title):
    """The section whose heading's title begins with title (one only)."""
    found = [m for m in re.finditer(r"^# Part [^:\n]*: (.*)$", text, re.M) if m.group(1).startswith(title)]
    if len(found) != 1:
        sys.exit("%d sections titled %r" % (len(found), title))
    i = found[0].start()
    j = text.find("\n# Part ", i + 5)
    return text[i:j if j > 0 else len(text)]


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def q(s):
    """A C++ string literal of a quoted text of the tables."""
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def unquote(s):
    m = re.fullmatch(r'"([^"]*)"', s)
    return m.group(1) if m else None


# ---- menus ----
menus = []       # (title, help)
items = []       # dict rows
sec = part("Menu bar")
menu = 0
for line in sec.split("\n"):
    m = re.match(r'Menu (\d+): "([^"]*)", help text "([^"]*)"\.', line)
    if m:
        menu = int(m.group(1))
        assert menu == len(menus) + 1
        menus.append((m.group(2), m.group(3)))
        continue
    if not line.startswith("| ") or line.startswith("| Pos") or line.startswith("|---") or menu == 0:
        continue
    pos, label, cmd, state, help_ = cells(line)
    row = dict(menu=menu, pos=pos, label="", cmd=0, state=0, help="", kind="item", list="", first=0, count=0)
    if label == "separator":
        row.update(kind="separator", state=2048)
    else:
        m = re.fullmatch(r"(\d+(?:\.\d+)*) to (\d+(?:\.\d+)*)", pos)
        if m:
            # "the trimmed text of entry k of `user_progr_name`, k = 1 to 12"
            lm = re.search(r"entry k of `(\w+)`, k = 1 to (\d+)", label)
            cm = re.match(r"(\d+) \+ k", cmd)
            hm = re.fullmatch(r'(?:"([^"]*)" followed by )?the trimmed text of entry k of `(\w+)`', help_)
            assert lm and cm and hm, line
            row.update(kind="list", pos=m.group(1), list=lm.group(1), count=int(lm.group(2)),
                       first=int(cm.group(1)) + 1, help=hm.group(1) or "", help_list=hm.group(2))
        else:
            row["label"] = unquote(label)
            if cmd == "submenu":
                row["kind"] = "submenu"
            else:
                row["cmd"] = int(cmd)
            if state.startswith("greyed"):
                row["state"] = 1
            elif state.startswith("checked when `help_files_on`"):
                row["kind"] = "help_switch"
            hm = re.fullmatch(r'"([^"]*)" followed by the trimmed `(\w+)` and "([^"]*)"', help_)
            if hm:
                row["kind"] = "quorvel_item"
                row["help"] = hm.group(1) + "\\x01" + hm.group(3)
            else:
                row["help"] = unquote(help_)
            assert row["label"] is not None and row["help"] is not None, line
    items.append(row)

assert len(menus) == 11, len(menus)
n_sep = sum(1 for r in items if r["kind"] == "separator")
n_list = sum(r["count"] for r in items if r["kind"] == "list")
n_rows = len(items)
n_records = n_rows - sum(1 for r in items if r["kind"] == "list") + n_list
assert n_sep == 29, n_sep

# ---- tool bars ----
def toolbar(title):
    rows = []
    s = sec_tb.split(title)[1]
    for line in s.split("\n")[1:]:
        if line.startswith("| Pos") or line.startswith("|---"):
            continue
        if not line.startswith("| "):
            if rows:
                break
            continue
        pos, pic, cmd, state, tip = cells(line)
        r = dict(pos=int(pos), bitmap="", standard=0, cmd=0, separator=0, hidden=0, tip="")
        if pic == "separator":
            r["separator"] = 1
        else:
            m = re.match(r"standard picture (\d+)", pic)
            if m:
                r["standard"] = int(m.group(1))
            else:
                r["bitmap"] = pic.strip("`")
            r["cmd"] = int(cmd)
            r["hidden"] = 1 if state == "hidden" else 0
            t = unquote(tip)
            if t is None:
                tm = re.fullmatch(r'"([^"]*)" followed by the trimmed `(\w+)`(?: and "([^"]*)")?', tip)
                assert tm, line
                t = tm.group(1) + "\\x01" + (tm.group(3) or "")
            r["tip"] = t
        assert r["pos"] == len(rows) + 1, line
        rows.append(r)
    return rows


sec_tb = part("Tool bars")
powder = toolbar("Powder tool bar (`powder_tools`), in order.")
single = toolbar("Single-crystal tool bar (`single_crystal_tools`), in order;")
assert len(powder) == 48 and len(single) == 19, (len(powder), len(single))
bitmaps = re.search(r"without regard to case: (.*?) \((\d+) bitmaps\)", sec_tb)
bitmap_names = re.findall(r"`(\w+)`", bitmaps.group(1))
assert len(bitmap_names) == int(bitmaps.group(2)) == 34
used = {r["bitmap"] for r in powder + single if r["bitmap"]}
assert used <= set(bitmap_names), used - set(bitmap_names)

# ---- status layouts ----
status = []
layout = ""
for line in part("Status bar, start screen, clearing and quitting").split("\n"):
    if not line.startswith("| ") or line.startswith("| Layout") or line.startswith("|---"):
        continue
    c = cells(line)
    if len(c) != 5 or not c[1].isdigit():
        continue
    if c[0]:
        layout = c[0].split(" (")[0]
    t = c[4]
    status.append(dict(layout=layout, field=int(c[1]), kind=int(c[2]), width=c[3],
                       text="\\x02" if t == "none" else (" " if t == "one blank" else unquote(t))))
assert len(status) == 12, len(status)


def cstr(s):
    s = s.replace("\\x01", "\x01").replace("\\x02", "\x02")
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"').replace("\x01", '\\x01""').replace("\x02", '\\x02""') + '"'


kinds = {"item": "mi::item", "separator": "mi::separator", "submenu": "mi::submenu", "list": "mi::list",
         "help_switch": "mi::help_switch", "quorvel_item": "mi::quorvel_item"}
lines = ["// Written by tools/gen_vexmira_menus.py; do not edit. Rerun and diff to check.",
         "// The menu bar, the two tool bars and the status-bar layouts of the main window.",
         "// In texts, \\x01 stands where a setting's text is put in and \\x02 for \"no text\".", "",
         "inline constexpr menu_title menu_titles[] = {"]
for i, (t, h) in enumerate(menus, 1):
    lines.append(f"    {{{cstr(t)}, {cstr(h)}}},  // {i}")
lines += ["};", f"static_assert(std::size(menu_titles) == 11);", "",
          "inline constexpr menu_row menu_rows[] = {"]
for r in items:
    lines.append(f"    {{{r['menu']}, \"{r['pos']}\", {kinds[r['kind']]}, {cstr(r['label'])}, {r['cmd']}, {r['state']}, "
                 f"{cstr(r['help'])}, \"{r['list']}\", \"{r.get('help_list', '')}\", {r['first']}, {r['count']}}},")
lines += ["};",
          f"static_assert(std::size(menu_rows) == {n_rows}, \"menu table: {n_rows} rows\");",
          f"inline constexpr int menu_record_count = {n_records};   // list rows counted by their items",
          f"inline constexpr int menu_separator_count = {n_sep};", ""]
for name, rows in (("powder_rows", powder), ("single_crystal_rows", single)):
    lines.append(f"inline constexpr tool_row {name}[] = {{")
    for r in rows:
        lines.append(f"    {{\"{r['bitmap']}\", {r['standard']}, {r['cmd']}, {r['separator']}, {r['hidden']}, {cstr(r['tip'])}}},"
                     f"  // {r['pos']}")
    lines += ["};", f"static_assert(std::size({name}) == {len(rows)});", ""]
lines.append("inline constexpr const char* bitmap_names[] = {")
for i, b in enumerate(bitmap_names, 1):
    lines.append(f"    \"{b}\",  // {i}")
lines += ["};", "static_assert(std::size(bitmap_names) == 34);", "",
          "inline constexpr status_row status_rows[] = {"]
for r in status:
    lines.append(f"    {{\"{r['layout']}\", {r['field']}, {r['kind']}, {r['width']}, {cstr(r['text'])}}},")
lines += ["};", "static_assert(std::size(status_rows) == 12);", ""]
content = "\n".join(lines)
old = out.read_text() if out.exists() else None
if check:
    sys.exit(0 if old == content else f"not up to date: {out}")
out.write_text(content)
print(f"menus 11, rows {n_rows}, records {n_records}, separators {n_sep}; tool bars {len(powder)}, {len(single)}; "
      f"bitmaps {len(bitmap_names)}; status rows {len(status)}")
