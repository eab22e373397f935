#!/usr/bin/env python3
"""Writes the resource file of a front end from the tables of its description:
the menu with its help texts, the tool bar and its string table, and the
dialogs with their controls, labels, formats and list items.

    python3 tools/gen_front_end_resources.py irvantex DESCRIPTION.md resources/irvantex/irvantex.kres
    python3 tools/gen_front_end_resources.py sorvanex DESCRIPTION.md resources/sorvanex/sorvanex.kres
    python3 tools/gen_front_end_resources.py quorbar DESCRIPTION.md resources/quorbar/quorbar.kres
    python3 tools/gen_front_end_resources.py kelvarox DESCRIPTION.md resources/kelvarox/kelvarox.kres

What the tables leave to the program (the order of the controls on the dialog,
the ids of the labels the twin table names without one, the column titles of
the k-vector grid) is written here, and said so in the file's comments. The
counts of every table are checked; a description that does not match stops.
"""
import re
import sys

program, source, target = sys.argv[1], sys.argv[2], sys.argv[3]
lines = open(source, encoding="utf-8").read().split("\n")
quoted = re.compile(r'"((?:[^"\\]|\\.)*)"')


def part(title):
    """The lines of the one section whose heading's title begins with title."""
    found = [i for i, l in enumerate(lines) if l.startswith("# Part ") and l.split(": ", 1)[-1].startswith(title)]
    if len(found) != 1:
        sys.exit("%d sections titled %r" % (len(found), title))
    start = found[0]
    end = next(i for i in range(start + 1, len(lines)) if lines[i].startswith("# "))
    return lines[start:end]


def table_after(body, marker):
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
    return rows[1:]  # without the head


def unq(cell):
    m = quoted.search(cell)
    return m.group(1).replace('\\"', '"') if m else None


def kres(s):
    return '"' + s.replace('"', '""') + '"'


def check(what, got, want):
    if got != want:
        sys.exit("%s: expected %s, found %s" % (what, want, got))


out = []


def emit(s=""):
    out.append(s)


def irvantex():
    body = part("GUI front end of the representation analysis")
    menu = table_after(body, "Menu 30001:")
    check("menu rows", len(menu), 10)
    tb_line = next(l for l in body if l.startswith("Tool bar 30101"))
    strings = dict((int(n), t) for n, t in re.findall(r'(\d{5}) "([^"]*)"', tb_line.split("string table holds")[1]))
    check("string table", len(strings), 9)
    extra_help = re.search(r'Command 40012 has the help text "([^"]*)"', tb_line).group(1)
    groups = tb_line.split(":", 1)[1].split(". The string table")[0]
    toolbar = [[int(n) for n in re.findall(r"\d{5}", g)] for g in groups.split("|")]
    check("tool-bar buttons", sum(len(g) for g in toolbar), 9)
    dlg = table_after(body, "Dialog 101")
    check("dialog 101 rows", len(dlg), 14)
    title = re.search(r'The main window\'s title is "([^"]*)"', "\n".join(body)).group(1)

    emit("# Irvantex: written by tools/gen_front_end_resources.py from the tables of the")
    emit("# front end's description; do not edit. Rerun and diff to check.")
    emit("# The tool-bar button 40012 has the help text %s (no menu item carries it)." % kres(extra_help))
    emit("menu 30001")
    popup = None
    for m, item, cmd, hint in menu:
        hint = unq(hint)
        if m == "(bar)":
            if popup:
                emit("  end")
                popup = None
            emit("  item %s %s hint=%s" % (cmd, kres(item), kres(hint)))
            continue
        if m != popup:
            if popup:
                emit("  end")
            emit("  popup %s" % kres(m))
            popup = m
        emit("    item %s %s hint=%s" % (cmd, kres(item), kres(hint)))
    if popup:
        emit("  end")
    emit("end")
    emit()
    emit("toolbar 30101 size=16")
    for i, g in enumerate(toolbar):
        if i:
            emit("  separator")
        for n in g:
            emit("  button %d" % n)
    emit("end")
    emit()
    emit("strings")
    for n in sorted(strings):
        emit("  %d %s" % (n, kres(strings[n])))
    emit("end")
    emit()

    rows = {}
    for ctl, kind, text, _ in dlg:
        rows[ctl] = (kind, text)

    def pair(key):
        kind, text = rows[key]
        return [int(x) for x in key.split("/")], unq(text), kind

    def length(kind_text, default):
        m = re.search(r"at most (\d+) characters", kind_text)
        return int(m.group(1)) if m else default

    # Field lengths: the data model's text sizes.
    emit('dialog 101 %s' % kres(title))
    for key, size in (("1001 / 1002", 150), ("1021 / 1022", 150)):
        (lab, fld), text, _ = pair(key)
        if fld == 1022:  # the folder's field with its Browse... button on one line
            emit("  row")
            emit("    label %d %s" % (lab, kres(text)))
            emit('    edit %d "" length=%d' % (fld, size))
            emit("    button 1023 %s" % kres(unq(rows["1023"][1])))
            emit("  end")
            continue
        emit("  label %d %s" % (lab, kres(text)))
        emit('  edit %d "" length=%d' % (fld, size))
    for key in ("1003 / 1004", "1005 / 1006"):
        (lab, fld), text, _ = pair(key)
        emit("  label %d %s" % (lab, kres(text)))
        emit('  edit %d "" length=80' % fld)
    kgrid = rows["1007"][0]
    check("k grid", re.findall(r"controls (\d+), (\d+), (\d+)", kgrid), [("1008", "1009", "1010")])
    emit("  grid 1007 rows=1   # one row %s; column titles are the program's" % kres(unq(kgrid)))
    for c in ("kx", "ky", "kz"):
        emit('    column real "%s" format=(f9.5) width=10' % c)
    emit("  end")
    (lab, fld), text, kind = pair("1011 / 1012")
    emit("  label %d %s" % (lab, kres(text)))
    emit('  edit %d "" length=%d' % (fld, length(kind, 2)))
    emit('  group 1018 ""')
    radios = quoted.findall(rows["1015, 1016"][1])
    check("radio texts", len(radios), 2)
    emit("  radio 1015 %s group" % kres(radios[0]))
    emit("  radio 1016 %s" % kres(radios[1]))
    emit("  check 1017 %s" % kres(unq(rows["1017"][1])))
    emit("  check 1025 %s" % kres(unq(rows["1025"][1])))
    emit("  endgroup")
    (lab, fld), text, kind = pair("1019 / 1020")
    lo, hi = re.search(r"range (\d+) to (\d+)", kind).groups()
    emit("  label %d %s" % (lab, kres(text)))
    emit('  integer %d "0" range=%s..%s' % (fld, lo, hi))
    agrid = rows["1013"][0]
    cols = re.findall(r'(\d{4}) "([^"]*)"', agrid)
    check("atom grid columns", len(cols), 4)
    emit("  grid 1013 rows=3 disabled")
    emit('    column text %s length=4 width=6' % kres(cols[0][1]))
    for _, c in cols[1:]:
        emit('    column real %s format=(f9.5) width=10' % kres(c))
    emit("  end")
    emit("  picture 1024")
    emit("end")


def sorvanex():
    body = part("Windowed front end of the data reduction")
    text = "\n".join(body)
    menu = table_after(body, "Menu 30001:")
    check("menu rows", len(menu), 12)
    dlg = table_after(body, "Dialog 102 (")
    check("dialog 102 rows", len(dlg), 23)
    kinds_line = next(l for l in body if l.startswith("The nine items of list 1014"))
    kinds = quoted.findall(kinds_line.split("List 1030")[0])
    check("list 1014 items", len(kinds), 9)
    types = quoted.findall(kinds_line.split("List 1030")[1])
    check("list 1030 items", len(types), 3)
    groups = quoted.findall(re.search(r"Dialog 102 \(placed in the main window; groups ([^)]*)\)", text).group(1))
    check("dialog groups", len(groups), 5)
    title = re.search(r'Main window: title "([^"]*)"', text).group(1)
    about = re.search(r'Dialog 104 \("([^"]*)"\): an icon, the title "([^"]*)"', text).groups()
    lo, hi = re.search(r"spin range (\d+) to (\d+)", text).groups()
    grid_rows = re.search(r"a row-label column, (\d+) rows", text).group(1)
    grid_len = re.search(r'one text column titled "Matrix" of up to (\d+) characters', text).group(1)
    scale0 = re.search(r'scale field "([^"]*)"', text).group(1)

    emit("# Sorvanex: written by tools/gen_front_end_resources.py from the tables of the")
    emit("# front end's description; do not edit. Rerun and diff to check.")
    emit("menu 30001")
    popup = None
    for m, item, cmd, hint in menu:
        label, hint = unq(item), unq(hint)
        hint_part = " hint=%s" % kres(hint) if hint else ""
        if m in ("–", "-"):
            if popup:
                emit("  end")
                popup = None
            emit("  item %s %s%s" % (cmd, kres(label), hint_part))
            continue
        if unq(m) != popup:
            if popup:
                emit("  end")
            popup = unq(m)
            emit("  popup %s" % kres(popup))
        emit("    item %s %s%s" % (cmd, kres(label), hint_part))
        if label in ("Save", "Print", "Manual"):  # separators after these
            emit("    separator")
    if popup:
        emit("  end")
    emit("end")
    emit()
    emit("strings")
    for _, _, cmd, hint in menu:
        if unq(hint):
            emit("  %s %s" % (cmd, kres(unq(hint))))
    emit("end")
    emit()

    rows = {int(r[0]): r for r in dlg}
    # Field lengths: the state's text sizes (code 40, title 80, symbol 60, file
    # 256, twin name 80, diffractometer 20, domain group 40); number texts 150.
    text_lengths = {1004: 40, 1002: 80, 1008: 60, 1011: 256, 1027: 80, 1034: 20, 1032: 40}
    # Labels the table names without an id get free ids beside their fields.
    label_ids = {1002: 1001, 1006: 1005, 1008: 1007, 1016: 1015, 1011: 1010, 1014: 1013, 1019: 1018,
                 1045: 1044, 1021: 1020, 1027: 1026, 1034: 1033, 1030: 1029, 1032: 1031, 1037: 1036,
                 1042: 1041, 1043: 1046}
    layout = [(groups[0], [1004]),
              (groups[1], [1002, 1006, 1008, 1016]),
              (groups[2], [1011, 1012, 1014, 1019, 1017, 1045, 1024]),
              (groups[3], [1021, 1022]),
              (groups[4], [1025, 1027, 1034, 1030, 1032, 1037, 1038, 1042, 1043])]
    check("controls placed", sorted(c for _, cs in layout for c in cs), sorted(rows))
    emit("# Groups, the order of the controls and the ids of the labels are the program's.")
    emit("dialog 102 %s columns=2" % kres(title))
    gid = 1050
    for name, ctls in layout:
        emit("  group %d %s" % (gid, kres(name)))
        gid += 1
        for c in ctls:
            _, kind, label, _value, into, _out = rows[c]
            label = unq(label)
            if c == 1011:  # the reflection file's field with its Browse... button on one line
                emit("    row")
                emit("      label %d %s" % (label_ids[c], kres(label)))
                emit('      edit %d "" length=%d' % (c, text_lengths.get(c, 150)))
            elif kind == "text":
                if c in label_ids:
                    emit("    label %d %s" % (label_ids[c], kres(label)))
                emit('    edit %d "" length=%d' % (c, text_lengths.get(c, 150)))
            elif kind == "real field":
                fmt = re.search(r"([FG]\d+\.\d+)", into).group(1)
                emit("    label %d %s" % (label_ids[c], kres(label)))
                init = scale0 if c == 1045 else ""
                emit('    real %d %s format=(%s)' % (c, kres(init), fmt.lower()))
            elif kind == "push button":
                emit("      button %d %s" % (c, kres(label)))
                emit("    end")
            elif kind == "list":
                items = kinds if c == 1014 else types
                emit("    label %d %s" % (label_ids[c], kres(label)))
                emit("    combo %d items=%s" % (c, kres("|".join(items))))
            elif kind == "check box":
                emit("    check %d %s" % (c, kres(label)))
            elif kind == "integer spin":
                emit("    label %d %s" % (label_ids[c], kres(label)))
                emit('    integer %d "0" range=%s..%s' % (c, lo, hi))
            elif kind == "grid":
                emit("    grid %d rows=%s" % (c, grid_rows))
                emit('      column text "Matrix" length=%s width=90' % grid_len)
                emit("    end")
            else:
                sys.exit("unknown control kind " + kind)
        emit("  endgroup")
    emit("end")
    emit()
    emit("dialog 104 %s" % kres(about[0]))
    emit("  picture 1001")
    emit("  label 1002 %s" % kres(about[1]))
    emit('  label 1047 ""')
    emit('  button 1 "OK" default')
    emit("end")

def quorbar():
    files = part("Working file")
    kinds = table_after(files, "File kinds of the File menu")
    check("file kinds", len(kinds), 33)
    main = part("Main window")
    text = "\n".join(main)
    docs = {int(r[0]): unq(r[1]) for r in table_after(main, "Help documents.")}
    check("help documents", len(docs), 18)
    order_line = next(l for l in main if l.startswith("The menu lists them in the order"))
    order = []
    for item in order_line.split("the order", 1)[1].split(".")[0].split(","):
        item = item.strip()
        if item == "separator":
            order.append(0)
        elif " to " in item:
            a, b = map(int, item.split(" to "))
            order += list(range(a, b + 1))
        else:
            order.append(int(item))
    check("documents listed", sorted(i for i in order if i), sorted(docs))
    progs = next(l for l in main if l.startswith('- "Programs":'))
    tools_line = next(l for l in main if l.startswith('40005 "Search Input Files"'))
    not_defined = re.search(r'each first reading "([^"]*)"', progs).group(1)
    user_ids = re.search(r"with four items ([\d, ]+),", progs).group(1).replace(" ", "").split(",")
    check("user programs", len(user_ids), 4)
    title = re.search(r'titled "([^"]*)"', text).group(1)

    emit("# Quorbar: written by tools/gen_front_end_resources.py from the tables of the")
    emit("# tool bar's description; do not edit. Rerun and diff to check.")
    emit("menu 30001")
    emit('  popup "&File"')
    emit('    item 40043 "Select Working Directory..."')
    emit('    item 40055 "Remove current selected file from TB"')
    emit("    separator")
    for ident, label, _ext, _descr, _det in kinds:
        emit("    item %s %s" % (ident, kres(unq(label))))
    emit("    separator")
    emit('    item 40009 "&Exit"')
    emit("  end")
    emit('  popup "Programs"')
    body = progs.split(":", 1)[1]
    n_items = 0
    for item in re.split(r"[;,]", body.split("sub-menu")[0]):
        item = item.strip()
        if item == "separator":
            emit("    separator")
        elif item:
            m = re.match(r'"([^"]*)" (\d+)', item)
            emit("    item %s %s" % (m.group(2), kres(m.group(1))))
            n_items += 1
    check("programs menu items", n_items, 15)
    sub = re.search(r'sub-menu "([^"]*)" \((\d+)\)', progs)
    emit("    popup %s id=%s" % (kres(sub.group(1)), sub.group(2)))
    for u in user_ids:
        emit("      item %s %s" % (u, kres(not_defined)))
    emit("    end")
    emit("  end")
    emit('  item 40010 "Settings"')
    emit('  item 40070 "Run a Script"')
    emit('  popup "&Help"')
    emit('    popup "Manuals" id=40012')
    for i in order:
        emit("      separator" if i == 0 else "      item %d %s" % (i, kres(docs[i])))
    emit("    end")
    emit("    separator")
    emit('    item 40016 "Quorvel News (Web)"')
    emit('    item 40013 "Check for Updates"')
    emit("    separator")
    emit('    item 40014 "About"')
    emit("  end")
    emit("end")
    emit()
    buttons = 0
    emit("# Buttons of 32 x 32 from one strip (tools/make_quorbar_toolbar.py), in this order.")
    emit("toolbar 30101 size=32 strip=2001")
    groups = tools_line.rstrip(".").split(" | ")
    for g, group in enumerate(groups):
        if g:
            emit("  separator")
        for m in re.finditer(r'(\d{5})(?: "([^"]*)")?', group):
            tip = ' tip=%s' % kres(m.group(2)) if m.group(2) else ""
            emit("  button %s image=%d%s" % (m.group(1), buttons, tip))
            buttons += 1
    check("tool bar buttons", buttons, 23)
    emit("end")
    emit()
    emit('bitmap 2001 "toolbar.png"')
    emit()

    dialogs = part("Settings dialog and script dialog")
    dtext = "\n".join(dialogs)
    rows = table_after(dialogs, "Settings dialog, resource 108")
    check("settings dialog rows", len(rows), 12)
    caption = re.search(r'Settings dialog, resource 108, caption "([^"]*)"', dtext).group(1)
    emit("# The ids of the labels beside the fields are the program's (1101 on).")
    emit("dialog 108 %s columns=1" % kres(caption))
    label_id = 1101
    open_group = None
    for ctl, label, field, browse, _title in rows:
        gm = re.search(r'\(group (\d+) "([^"]*)"\)', label)
        if ctl.startswith("1032"):
            if open_group:
                emit("  endgroup")
                open_group = None
            emit("  check 1032 %s" % kres(re.search(r'check box "([^"]*)"', ctl).group(1)))
            continue
        if gm:
            if open_group:
                emit("  endgroup")
            emit("  group %s %s" % (gm.group(1), kres(gm.group(2))))
            open_group = gm.group(1)
        if ctl == "1045":
            if open_group:
                emit("  endgroup")
                open_group = None
        ids = ctl.split(" / ")
        labels = quoted.findall(label.split("(group")[0])
        for k, (cid, lab) in enumerate(zip(ids, labels)):
            emit("    row")
            emit("      label %d %s" % (label_id, kres(lab)))
            label_id += 1
            length = 20 if k == 1 else 250  # whole commands, not cut to the old 80
            emit('      edit %s "" length=%d%s' % (cid, length, " disabled" if False else ""))
            if k == 0 and browse.strip() not in ("—", "-"):
                emit('      button %s "..."' % browse)
            emit("    end")
    buttons = re.search(r'Buttons: 1 "([^"]*)", 2 "([^"]*)", 1033 "([^"]*)"', dtext).groups()
    emit('  button 1 %s default' % kres(buttons[0]))
    emit('  button 2 %s' % kres(buttons[1]))
    emit('  button 1033 %s' % kres(buttons[2]))
    emit("end")
    emit()
    sc = re.search(r'Script dialog, resource 103, caption "([^"]*)": text 1007 "([^"]*)"', dtext).groups()
    emit("dialog 103 %s" % kres(sc[0]))
    emit("  label 1007 %s" % kres(sc[1]))
    emit("  row")
    emit('    edit 1046 "" length=512')
    emit('    button 1047 "Browse"')
    emit("  end")
    emit('  button 1 "OK" default')
    emit('  button 2 "Cancel"')
    emit("end")
    emit()
    about = re.search(r'About \(40014\): load dialog 102 \(caption "([^"]*)"', text).group(1)
    version = re.search(r'static texts 1013 "([^"]*)"', text).group(1)
    emit("dialog 102 %s" % kres(about))
    emit("  label 1013 %s" % kres(version))
    emit('  label 1021 ""')
    emit('  label 1022 ""')
    emit('  label 1023 ""')
    emit('  button 1 "OK" default')
    emit("end")

def kelvarox():
    job = part("Bond-valence job, its dialog and its keyword file")
    shell = part("Bond-valence front end: window, commands, run and result views")
    jtext, stext = "\n".join(job), "\n".join(shell)
    dlg = table_after(job, "Dialog 101")
    check("dialog 101 rows", len(dlg), 13)
    hints_101 = re.findall(r'dialog (\d{3}) \(field (\d{4}), "((?:[^"]|"(?!, up))*)", up to (\d+) characters\)', jtext)
    check("hint dialogs", len(hints_101), 2)
    bar = re.search(r"Menu bar \(menu 30001\): (.*)", stext).group(1)
    groups = bar.rstrip(".").split("; ")
    hint_line = re.search(r"Menu hint texts of the kit's menu-string resource 30001: (.*)", stext).group(1)
    hints = dict((int(n), t) for n, t in re.findall(r'(\d{5}) "([^"]*)"', hint_line))
    check("menu hints", len(hints), 11)
    tb_line = re.search(r"Tool bar \(resource 30101, buttons of (\d+)×\d+ pixels\).*tip texts: (.*)", stext)
    tb_size = tb_line.group(1)
    toolbar = [re.findall(r'(\d{5}) "([^"]*)"', g) for g in tb_line.group(2).split(" | ")]
    check("tool-bar buttons", sum(len(g) for g in toolbar), 10)
    title = re.search(r'titled "([^"]*)"', stext).group(1)
    running = re.search(r'Dialog 105 \("([^"]*)"\): one text (\d{4}), "([^"]*)"', stext).groups()

    emit("# Kelvarox: written by tools/gen_front_end_resources.py from the tables of the")
    emit("# front end's description; do not edit. Rerun and diff to check.")
    emit("menu 30001")
    items = 0
    for g in groups:
        if " with " in g:
            name = unq(g)
            emit("  popup %s" % kres(name))
            for m in re.finditer(r'"([^"]*)" (\d{5})|a separator', g.split(" with ", 1)[1]):
                if m.group(0) == "a separator":
                    emit("    separator")
                    continue
                cmd = int(m.group(2))
                hint = " hint=%s" % kres(hints[cmd]) if cmd in hints else ""
                emit("    item %d %s%s" % (cmd, kres(m.group(1)), hint))
                items += 1
            emit("  end")
        else:
            for label, cmd in re.findall(r'"([^"]*)" (\d{5})', g):
                cmd = int(cmd)
                hint = " hint=%s" % kres(hints[cmd]) if cmd in hints else ""
                emit("  item %d %s%s" % (cmd, kres(label), hint))
                items += 1
    check("menu items", items, 12)
    emit("end")
    emit()
    emit("# The hints of the commands no menu item carries (40012) stay in the string table.")
    emit("strings")
    for n in sorted(hints):
        emit("  %d %s" % (n, kres(hints[n])))
    emit("end")
    emit()
    emit("toolbar 30101 size=%s" % tb_size)
    for i, g in enumerate(toolbar):
        if i:
            emit("  separator")
        for n, tip in g:
            emit("  button %s tip=%s" % (n, kres(tip)))
    emit("end")
    emit()

    rows = {r[0]: r for r in dlg}
    # Field lengths: the job's text sizes.
    lengths = {"1002": 150, "1022": 150, "1004": 80, "1006": 80, "1012": 130, "1014": 130, "1016": 130}
    emit("# The order of the controls is the table's; the grid column titles and the")
    emit("# grids' rows before a job is shown (3 and 2, as a count of 0 leaves them) are the program's.")
    emit("dialog 101 %s" % kres(title))
    for ctl, kind, text, _ in dlg:
        label = unq(text)
        lab = re.search(r"\((\d{4})\)", text)
        if kind.startswith("edit, with button"):
            btn = re.search(r'button (\d{4}) "([^"]*)"', kind).groups()
            emit("  row")
            emit("    label %s %s" % (lab.group(1), kres(label)))
            emit('    edit %s "" length=%d' % (ctl, lengths[ctl]))
            emit("    button %s %s" % (btn[0], kres(btn[1])))
            emit("  end")
        elif kind == "edit":
            emit("  label %s %s" % (lab.group(1), kres(label)))
            emit('  edit %s "" length=%d' % (ctl, lengths[ctl]))
        elif kind == "check box":
            emit("  check %s %s" % (ctl, kres(label)))
        elif kind.startswith("integer spin"):
            lo, hi = re.search(r"(\d+) to (\d+)", kind).groups()
            emit("  label %s %s" % (lab.group(1), kres(label)))
            emit('  integer %s "0" range=%s..%s' % (ctl, lo, hi))
        elif kind.startswith("grid"):
            example = re.search(r'text (\d{4}) above it: "([^"]*)"', text)
            if example:
                emit("  label %s %s" % (example.group(1), kres(example.group(2))))
            atoms = ctl == "1013"
            size = re.search(r"`%s` \| `n_\w+` texts of (\d+)" % ("atom_lines" if atoms else "bvpar_lines"), jtext).group(1)
            emit("  grid %s rows=%d disabled" % (ctl, 3 if atoms else 2))
            emit('    column text "%s" length=%s width=%d' % ("Atom string" if atoms else "BVS parameters", size, 90 if atoms else 60))
            emit("  end")
        else:
            sys.exit("unknown control kind " + kind)
    emit("  picture 1024")
    emit('  group 1018 ""')
    emit("  endgroup")
    emit("end")
    emit()
    for d, field, text, size in hints_101:
        emit('dialog %s ""' % d)
        emit("  edit %s %s length=%s readonly" % (field, kres(text), size))
        emit("end")
        emit()
    emit("# The 18-point bold font is the back end's; the program makes the text red.")
    emit("dialog 105 %s" % kres(running[0]))
    emit("  label %s %s" % (running[1], kres(running[2])))
    emit("end")


{"irvantex": irvantex, "sorvanex": sorvanex, "quorbar": quorbar, "kelvarox": kelvarox}[program]()
with open(target, "w", encoding="utf-8") as f:
    f.write("\n".join(out) + "\n")
