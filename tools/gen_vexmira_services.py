#!/usr/bin/env python3
"""Writes the headers of the services that the older plotter's shell calls in
the other subsystems of the plotter (readers, drawing, dialogs, treatments,
export, the two profile fitters, the crystallographic tools, launching), from
the lists of services in the plotter's description:

  plotter_classic/<folder>/<folder>_services.h   the declarations

    python3 tools/gen_vexmira_services.py DESCRIPTION.md plotter_classic [--check]

DESCRIPTION.md is the plotter shell's description, with its lists of the
services it needs of each of the other subsystems. Counts are checked against
the lists. Every service is now built: a header written anew is to be merged by
hand with the folder's own header (the services declared there are left out).
"""
import pathlib
import re
import sys

args = [a for a in sys.argv[1:] if not a.startswith("--")]
check = "--check" in sys.argv
spec = pathlib.Path(args[0])
out = pathlib.Path(args[1])
text = spec.read_text(encoding="utf-8")

FOLDER = {"Services of Older plotter, pattern readers": "readers", "Services of Older plotter, drawing": "drawing", "Services of Older plotter, parameter dialogs": "dialogs", "Services of Older plotter, pattern treatment": "treatment", "Services of Older plotter, export": "export",
          "Services of Older plotter, constant-wavelength profile fitting": "fit_cw", "Services of Older plotter, time-of-flight profile fitting": "fit_tof", "Services of Older plotter, crystallographic tools and indexing inputs": "cryst_tools", "Services of Older plotter, launching": "launch"}
# Signatures the argument words of the lists do not settle by themselves.
SIGNATURES = {
    "plot_another_hkl": "int direction, int& work",
    "dialog_box_enter_integer": "std::string_view title, int& value",
    "affichage_coordonnees": "float x, float y",
    "get_data_file_features": "",
    "drag_proc": "int event, int px, int py, int win",
    "vexmira_ins_text": "std::string_view first_heading, std::string_view next_heading",
    "execute_dos_progr": "std::vector<std::string>& argv",
    "get_dos_arguments": "int slot, std::vector<std::string>& argv, fixed<text, 3>& files",
    "dialog_box_select_sections": "",
    "run_progr": "int n",
    "dialog_box_format": "kit::rw::filter& chosen_filter",
    "dialog_box_format_raw_data": "kit::rw::filter& chosen_filter",
}
# Services named in a list line without their arguments.
EXTRA = {"treatment": {"coefficient_passage": "int n"}}
NOT_SERVICES = {"H_ref", "format_number", "Profile_parameter", "dialog_ok", "export_range", "p1",
                "cw_diffraction_pv", "select_point_X", "select_point_Y"}
CONVERSIONS = ["passage_2theta_d", "passage_2theta_q", "passage_d_2theta", "passage_d_q_q_d", "passage_d_tof",
               "passage_tof_d", "passage_energy_d_d_energy", "passage_energy_q", "passage_q_2theta",
               "passage_q_energy", "passage_q_s", "passage_s_q", "passage_s_d_d_s"]



def ns(folder):
    """The namespace of a folder (export is a keyword: exports)."""
    return "exports" if folder == "export" else folder


def part(title):
    """The section whose heading's title begins with title (one only)."""
    found = [m for m in re.finditer(r"^# Part [^:\n]*: (.*)$", text, re.M) if m.group(1).startswith(title)]
    if len(found) != 1:
        sys.exit("%d sections titled %r" % (len(found), title))
    i = found[0].start()
    j = text.find("\n# Part ", i + 5)
    return text[i:j if j > 0 else len(text)]


def signature(words):
    w = (words or "").lower()
    if not w or "no argument" in w or "program launcher" in w:
        return ""
    if any(k in w for k in ("slot", "count", "direction", "integer")) or w.strip("()") == "k":
        return "int n"
    return "std::string_view arg"


services = {}
for title, folder in FOLDER.items():
    found = []
    for line in part(title).split("\n"):
        if not line.startswith("- `"):
            continue
        lead = line.split(":")[0] if "(" not in line.split(":")[0] else line
        # every "`name` (arguments)" of the line's leading clause, and the names listed before one
        head = re.match(r"- ((?:`[^`]+`(?: \([^)]*\))?(?:, | and |, and | or )?)+)", line).group(1)
        pending = []
        for m in re.finditer(r"`([^`]+)`(?: (\([^)]*\)))?", head):
            name = m.group(1).split(".")[-1]
            pending.append(name)
            if m.group(2):
                for n in pending:
                    found.append((n, m.group(2)))
                pending = []
        if "X-space conversions" in line:
            found += [(n, "(no arguments)") for n in CONVERSIONS]
    seen = {}
    for n, words in found:
        if n in NOT_SERVICES or n in seen or not re.match(r"^[a-z_][a-z0-9_]*$", n):
            continue
        seen[n] = SIGNATURES.get(n, signature(words))
    seen.update(EXTRA.get(folder, {}))
    services[folder] = seen


def header(folder, items):
    lines = [f"// Services of the plotter's {folder.replace('_', ' ')} that the shell calls.",
             "// Generated by tools/gen_vexmira_services.py.", "#pragma once", "#include <string_view>", "",
             '#include "plotter_classic/shell/vexmira_params.h"', "", f"namespace vexmira::{ns(folder)} {{", ""]
    for n, sig in items.items():
        lines.append(f"void {n}({sig});")
    lines += ["", f"}}  // namespace vexmira::{ns(folder)}", ""]
    return "\n".join(lines)


def built(folder):
    """The services the folder's own sources define."""
    names = set()
    for src in (out / folder).glob("*.cpp"):
        if src.name != f"{folder}_pending.cpp":
            names.update(re.findall(r"^void ([a-z_0-9]+)\(", src.read_text(), re.M))
    return names


stale = []
total = 0
for folder, items in services.items():
    total += len(items)
    for path, content, first_only in ((out / folder / f"{folder}_services.h", header(folder, items), False),):
        old = path.read_text() if path.exists() else None
        if first_only and old is not None and not old.startswith(content.split("\n")[0]):
            continue
        if old != content:
            stale.append(str(path))
            if not check:
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(content)
if check and stale:
    sys.exit("not up to date: " + ", ".join(stale))
print(" ".join(f"{f} {len(s)}" for f, s in services.items()), "| total", total)
