#!/usr/bin/env python3
"""Writes Vistalon's resource file from the tables of its description: the menu
(items and popups), the two tool bars with their tips, the control panel and
the dialogs with their captions, labels and fields.

    python3 tools/gen_vistalon_resources.py DESCRIPTION.md resources/vistalon/vistalon.kres

The kinds of the fields (real edit, track bar) and their ranges are read from
each dialog's row, also for the dialogs the program shows without filling
them; the start-up picture is splash.png (tools/make_vistalon_splash.py), the
tool bars' pictures are drawn by tools/make_vistalon_toolbar.py beside it.
Counts are checked.
"""
import os
import re
import sys

source, target = sys.argv[1], sys.argv[2]
lines = open(source, encoding="utf-8").read().split("\n")


def part(title):
    found = [i for i, l in enumerate(lines) if l.startswith("# Part ") and l.split(": ", 1)[-1] == title]
    if len(found) != 1:
        sys.exit("%d sections titled %r" % (len(found), title))
    end = next(i for i in range(found[0] + 1, len(lines)) if lines[i].startswith("# "))
    return lines[found[0]:end]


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
    return rows[1:]


def q(s):
    return '"' + s.replace('"', '""') + '"'


shell = part("Viewer shell")
dialogs = part("Viewer dialogs")
menu_rows = table_after(shell, "Menu 30001.")
if len(menu_rows) != 22:
    sys.exit("menu: %d rows" % len(menu_rows))
menu_text = {int(r[0]): re.match(r'"(.*)"', r[1]).group(1) for r in menu_rows}
greyed = {int(r[0]) for r in menu_rows if r[2].startswith("greyed")}
tool_rows = table_after(shell, "Tool-bar commands")
if len(tool_rows) != 21:
    sys.exit("tool bar: %d rows" % len(tool_rows))
tips = {int(r[0]): re.match(r'"(.*)"', r[1]).group(1) for r in tool_rows}

body = "\n".join(shell)
popups = re.search(r"The popups are (.*?)\.\n", body).group(1)
out = ["# Vistalon: written by tools/gen_vistalon_resources.py from the viewer's description.", "", "menu 30001"]


def items(text, indent):
    res = []
    for tok in [t.strip() for t in text.split(",")]:
        if tok == "separator":
            res.append(indent + "separator")
            continue
        m = re.match(r'popup "(.*)" with (\d+) and (\d+)', tok)
        if m:
            res.append(indent + "popup " + q(m.group(1)))
            for n in (m.group(2), m.group(3)):
                res.append(indent + "  item %s %s" % (n, q(menu_text[int(n)])))
            res.append(indent + "end")
            continue
        n = int(tok)
        res.append(indent + "item %d %s%s" % (n, q(menu_text[n]), " disabled" if n in greyed else ""))
    return res


count = 0
for m in re.finditer(r'"([^"]+)" \(([^()]*(?:\([^()]*\))?[^()]*)\)', popups):
    out.append("  popup " + q(m.group(1)))
    out += items(m.group(2), "    ")
    out.append("  end")
    count += 1
if count != 5:
    sys.exit("popups: %d" % count)
out.append("end")
used = {int(x) for x in re.findall(r"item (\d+)", "\n".join(out))}
if used != set(menu_text):
    sys.exit("menu items not placed: %s" % sorted(set(menu_text) - used))

# Each tool bar's pictures, one strip a bar, in the bar's order.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_vistalon_toolbar  # noqa: E402

strips = {"30102": (2001, "toolbar_file.png"), "30101": (2002, "toolbar_view.png")}
placed = set()
for bar in ("30102", "30101"):
    holds = re.search(r"Tool bar %s holds(?:, in this order)?: (.*?)\." % bar, body).group(1)
    out += ["", "toolbar %s size=16 strip=%d" % (bar, strips[bar][0])]
    shown = []
    for tok in [t.strip() for t in holds.split(",")]:
        if tok in ("gap", "a gap"):
            out.append("  separator")
        else:
            out.append("  button %s image=%d tip=%s" % (tok, len(shown), q(tips[int(tok)])))
            shown.append(int(tok))
    make_vistalon_toolbar.write_strip(os.path.join(os.path.dirname(target), strips[bar][1]), shown)
    placed |= set(shown)
    out.append("end")
if placed != set(tips):
    sys.exit("tool-bar commands not placed: %s" % sorted(set(tips) - placed))

drows = table_after(dialogs, "The dialogs, with their controls")
if len(drows) != 21:
    sys.exit("dialogs: %d rows" % len(drows))
caption = {int(r[0]): (re.match(r'"(.*)"', r[1]).group(1) if r[1].startswith('"') else "") for r in drows}
controls = {int(r[0]): r[2] for r in drows}
pair = re.compile(r'(\d{4}) "([^"]*)" (\d{4})(?: \(([-\d.]+)\))?')


def pairs(d):
    return pair.findall(controls[d])


def dialog(d, title, body_lines, size="260x200"):
    out.extend(["", "dialog %d %s size=%s" % (d, q(title), size)] + ["  " + l for l in body_lines] + ["end"])


# The control panel: the drawing field, the three modes, the reset, the status line, continuous read.
c101 = controls[101]
for n in ("1001", "1002", "1003", "1004", "1005", "1006", "1208"):
    if n not in c101:
        sys.exit("panel 101 lacks " + n)
dialog(101, "", ['gl 1001', 'row', '  radio 1002 "Rotate" group', '  radio 1003 "Zoom"', '  radio 1004 "Pan"',
                 '  button 1005 "Reset"', '  check 1208 "Continuous read"', 'end', 'label 1006 ""'], "640x480")
# Box limits: real spin fields, -50 to 50, 2 decimals in 7 characters.
p = pairs(103)
if len(p) != 6:
    sys.exit("103: %d pairs" % len(p))
dialog(103, caption[103], sum([["label %s %s" % (l, q(t)), "real %s %s range=-50..50 format=(f7.2)" % (f, q(v))]
                               for l, t, f, v in p], []) + ['button 1 "OK" default', 'button 2 "Close"'])
# Cell: real edits.
p = pairs(105)
greek = {"1034": "alpha :", "1036": "beta :", "1038": "gamma :"}
cells = [(l, t, f) for l, t, f, _ in p] + [(g, greek[g], str(int(g) + 1)) for g in ("1034", "1036", "1038")]
dialog(105, caption[105], sum([["label %s %s" % (l, q(t)), 'real %s "0.0000" format=(f10.4)' % f]
                               for l, t, f in cells], []) + ['button 1 "OK" default', 'button 2 "Close"'])
# Moment arrow: track bars 0 to 100.
p = pairs(120)
if len(p) != 3:
    sys.exit("120: %d pairs" % len(p))
dialog(120, caption[120], sum([["label %s %s" % (l, q(t)), "trackbar %s range=0..100 step=1,10" % f]
                               for l, t, f, _ in p], []) + ['button 2 "Close"'])
# The texts of a dialog's row by control number ("1101 "Show atom"" and the like).
def texts(d):
    return {int(n): t for n, t in re.findall(r'(\d{4})(?: group)? "([^"]*)"', controls[d])}


def lab(d, l, f, kind, extra=""):
    t = texts(d)
    # The text stands on the label, or (track bars with their labels listed
    # apart) on the field.
    return ["label %d %s" % (l, q(t[l] if l in t else t[f])), ("%s %d %s" % (kind, f, extra)).rstrip()]


def bar(d, l, f, hi):
    return lab(d, l, f, "trackbar", "range=0..%d step=1,10" % hi)


t = texts(102)
dialog(102, caption[102], ["label 1007 %s" % q(t[1007]), "edit 1008 %s length=80" % q("P 1"),
                           'radio 1009 "Symbol" group', 'radio 1010 "Generators"',
                           "group 1011 %s" % q(t[1011]), "  grid 1012 rows=0", '    column text "Operator" width=40', "  end",
                           "endgroup", "group 1055 %s" % q(t[1055])]
       + ["  " + x for x in lab(102, 1060, 1061, "edit", '"" readonly') + lab(102, 1056, 1057, "edit", '"" readonly')
          + lab(102, 1058, 1059, "edit", '"" readonly')] + ["endgroup", 'button 1 "OK" default', 'button 2 "Close"'])
t = texts(107)
dialog(107, caption[107], ["list 1069", "row", "  button 1071 %s" % q(t[1071]), "  button 1070 %s" % q(t[1070]), "end",
                           "tabs 1072 pages=109,114,113", 'button 1 "OK" default', 'button 2 "Close"'], "300x320")
t = texts(109)
dialog(109, "General", lab(109, 1073, 1080, "edit", '"" length=10') + lab(109, 1074, 1081, "edit", '"" length=2')
       + ["group 1075 %s" % q(t[1075])]
       + ["  " + x for x in lab(109, 1077, 1082, "real", '"0.0000" format=(f10.4)')
          + lab(109, 1078, 1083, "real", '"0.0000" format=(f10.4)') + lab(109, 1079, 1084, "real", '"0.0000" format=(f10.4)')]
       + ["endgroup"] + lab(109, 1076, 1085, "integer", '"0" readonly'))
t = texts(114)
dialog(114, "Display", ["check 1101 %s" % q(t[1101])] + lab(114, 1102, 1103, "real", '"1.0000" range=0..1000 format=(f8.4)')
       + ["group 1106 %s" % q(t[1106]), "  radio 1107 %s group" % q(t[1107]), "  radio 1108 %s" % q(t[1108])]
       + ["  " + x for x in bar(114, 1121, 1124, 100) + bar(114, 1122, 1125, 100) + bar(114, 1123, 1126, 100)
          + bar(114, 1104, 1105, 100)] + ["endgroup", "button 1112 %s" % q(t[1112])])
t = texts(113)
dialog(113, "Thermal par.", ["radio 1086 %s group disabled" % q(t[1086]), "radio 1087 %s disabled" % q(t[1087]),
                             "group 1088 %s" % q(t[1088]), "endgroup"])
t = texts(112)
dialog(112, caption[112], ["list 1139", "row", "  button 1140 %s" % q(t[1140]), "  button 1142 %s" % q(t[1142]), "end",
                           "tabs 1141 pages=115,116", 'button 2 "Close"'], "300x320")
t = texts(115)
dialog(115, "General", ["label 1143 %s" % q(t[1143]), "radio 1144 %s group" % q(t[1144]), "radio 1145 %s" % q(t[1145])]
       + lab(115, 1146, 1168, "edit", '"" length=10') + lab(115, 1147, 1169, "edit", '"" length=10')
       + ["label 1148 %s" % q(t[1148])]
       + lab(115, 1152, 1149, "real", '"0.0000" range=0..20 format=(f8.4)')
       + lab(115, 1153, 1150, "real", '"2.0000" range=0..20 format=(f8.4)'))
t = texts(116)
dialog(116, "Display", ["check 1154 %s" % q(t[1154])] + lab(116, 1155, 1156, "real", '"1.0000" range=0..1000 format=(f8.4)')
       + ["group 1167 %s" % q(t[1167]), "  radio 1157 %s group" % q(t[1157]), "  radio 1158 %s" % q(t[1158])]
       + ["  " + x for x in bar(116, 1159, 1163, 100) + bar(116, 1160, 1164, 100) + bar(116, 1161, 1165, 100)
          + bar(116, 1162, 1166, 100)] + ["endgroup"])
t = texts(110)
letters = re.search(r"drop-down list ([A-Z, ]+)\)", controls[110]).group(1).replace(" ", "").replace(",", "|")
dialog(110, caption[110], lab(110, 1109, 1110, "combo", "items=" + q(letters))
       + ["group 1111 %s" % q(t[1111]), "  list 1113", "  button 1112 %s" % q(t[1112]), "endgroup"]
       + lab(110, 1114, 1117, "real", '"0.0000" format=(f8.4)') + lab(110, 1115, 1118, "real", '"0.0000" format=(f8.4)')
       + lab(110, 1116, 1119, "real", '"0.0000" format=(f8.4)') + ["button 1120 %s" % q(t[1120]), 'button 2 "Close"'])
t = texts(117)
dialog(117, caption[117], bar(117, 1170, 1171, 60) + bar(117, 1174, 1175, 128) + ["group 1184 %s" % q(t[1184])]
       + ["  " + x for x in bar(117, 1178, 1181, 100) + bar(117, 1179, 1182, 100) + bar(117, 1180, 1183, 100)]
       + ["endgroup", 'button 2 "Close"'])
t = texts(118)
dialog(118, caption[118], ["group 1185 %s" % q(t[1185])]
       + ["  " + x for x in lab(118, 1186, 1189, "real", '"0.00" format=(f8.2)') + lab(118, 1187, 1190, "real", '"0.00" format=(f8.2)')
          + lab(118, 1188, 1191, "real", '"0.00" format=(f8.2)')]
       + ["endgroup", "group 1192 %s" % q(t[1192])]
       + ["  " + x for x in bar(118, 1193, 1196, 100) + bar(118, 1194, 1197, 100) + bar(118, 1195, 1198, 100)]
       + ["endgroup", 'button 1 "OK" default', 'button 2 "Close"'])
dialog(108, caption[108], ['label 1046 "Vistalon Ver-1.0"', 'label 1047 "The structure viewer of the suite."',
                           'button 1 "OK" default'])
# The dialogs the program shows or keeps without filling or reading them.
m = re.match(r'(\d{4}) edit "([^"]*)" \((\d+) characters\)', controls[104])
dialog(104, caption[104], ["edit %s %s length=%s" % (m.group(1), q(m.group(2)), m.group(3)), 'button 2 "Close"'])
t = texts(106)
p = pairs(106)
m = re.search(r"real spin fields, ([-\d.]+), (\d+) decimals in (\d+) characters", controls[106])
if len(p) != 3 or not m:
    sys.exit("106: %d pairs" % len(p))
dialog(106, caption[106], ["group 1063 %s" % q(t[1063])]
       + ["  " + x for l, lt, f, _ in p for x in ("label %s %s" % (l, q(lt)),
                                                   "real %s %s format=(f%s.%s)" % (f, q(m.group(1)), m.group(3), m.group(2)))]
       + ["endgroup", "check 1064 %s" % q(t[1064]), "group 1065 %s" % q(t[1065]),
          "  radio 1066 %s group" % q(t[1066]), "  radio 1067 %s" % q(t[1067]), "  button 1068 %s" % q(t[1068]),
          "endgroup", 'button 2 "Close"'])
t = texts(111)
ops = []
for grp, lst, lab_, fld, ins, dele in ((1128, 1127, 1129, 1130, 1131, 1132), (1133, 1134, 1135, 1136, 1137, 1138)):
    ops += ["group %d %s" % (grp, q(t[grp])), "  list %d" % lst]
    ops += ["  " + x for x in lab(111, lab_, fld, "edit", '"" length=80')]
    ops += ["  row", "    button %d %s" % (ins, q(t[ins])), "    button %d %s" % (dele, q(t[dele])), "  end", "endgroup"]
dialog(111, caption[111], ops + ['button 2 "Close"'], "300x320")
if not re.fullmatch(r"picture 1199", controls[119]):
    sys.exit("119: " + controls[119])
dialog(119, caption[119], ["picture 1199 bitmap=1199"], "200x130")
if not re.fullmatch(r"tree view 1204, tab control 1205", controls[121]):
    sys.exit("121: " + controls[121])
dialog(121, caption[121], ["tree 1204", "tabs 1205", 'button 2 "Close"'], "300x320")
done = {int(l.split()[1]) for l in out if l.startswith("dialog ")}
if done != set(caption):
    sys.exit("dialogs not written: %s" % sorted(set(caption) - done))
out += ["", 'bitmap 1199 "splash.png"'] + ['bitmap %d "%s"' % strips[b] for b in ("30102", "30101")]
open(target, "w").write("\n".join(out) + "\n")
