#!/usr/bin/env python3
"""Writes the generated share of the older plotter's global state:

  plotter_classic/shell/vexmira_fields.inc   fields that the state's own
      description does not hold but the descriptions of the readers, drawing,
      dialogs, treatments, export, fitters, tools and launchers list;
  plotter_classic/shell/vexmira_aliases.inc  for each module folder, the other
      spellings of a field as references to it;
  plotter_classic/tests/data/state_names.txt every name each folder's
      description lists, as "folder name" lines (the state test reads it).

    python3 tools/gen_vexmira_state.py SHELL.md READERS.md DIALOGS.md FITTERS.md LAUNCH.md plotter_classic

The five descriptions are those of the plotter's shell, of its readers and
drawing, of its dialogs, treatments and export, of its fitters and tools, and
of its launchers. The field lists are read from their state sections (and,
for the readers, from the table of the current pattern's copy in the pattern
store); tools/vexmira_state_groups.txt says
which spellings name one field. The name of a field is the spelling that most
descriptions use, then the one written most often, then the spelling of the
state's own description. With --check nothing is written: the exit status says
whether the files are up to date.
"""
import collections
import pathlib
import re
import sys

here = pathlib.Path(__file__).resolve().parent
args = [a for a in sys.argv[1:] if not a.startswith("--")]
check = "--check" in sys.argv
DESCRIPTIONS = ("shell", "readers", "dialogs", "fitters", "launch")
if len(args) != len(DESCRIPTIONS) + 1:
    sys.exit(__doc__)
texts = {p: pathlib.Path(a).read_text(encoding="utf-8") for p, a in zip(DESCRIPTIONS, args)}
out = pathlib.Path(args[len(DESCRIPTIONS)])

# The module folders each description's names serve.
FOLDERS = {"shell": ["shell", "settings"], "readers": ["readers", "drawing"],
           "dialogs": ["dialogs", "treatment", "export"], "fitters": ["fit_cw", "fit_tof", "cryst_tools"],
           "launch": ["launch"]}



def ns(folder):
    """The namespace of a folder (export is a keyword: exports)."""
    return "exports" if folder == "export" else folder


def part(p, title):
    """The section of description p whose heading's title begins with title
    ("" when it has none)."""
    t = texts[p]
    found = [m for m in re.finditer(r"^# Part [^:\n]*: (.*)$", t, re.M) if m.group(1).startswith(title)]
    if not found:
        return ""
    i = found[0].start()
    j = t.find("\n# Part ", i + 5)
    return t[i:j if j > 0 else len(t)]


IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
# Names of these lists that are procedures or the module itself, not fields.
NOT_FIELDS = {"vexmira_params", "rw_control", "init_param", "plot_features", "data_file_info"}


def is_procedure(kind):
    k = kind.strip().lstrip(":").strip().lower()
    return (k.startswith("no arguments") or k.startswith("takes") or k.startswith("(no arguments")
            or k.startswith("(second half") or k.startswith("(main menu") or k.startswith("the command dispatcher")
            or k.startswith("reads the settings") or k.startswith("runs a command") or k.startswith("writes the settings")
            or k.startswith("shows the point") or k.startswith("at exit") or k.startswith("when the user")
            or k.startswith("the command-line reader") or k.startswith("empties")
            or re.match(r"^\((?!(integer|real|text|array|list|eight|16 |100 |21 |15 |7 |6 |4 |xmin))", k) is not None
            or re.match(r"^[a-z_]+[,;)]", k) is not None and not k.startswith("integer"))


def later_lists(p):
    """(name, kind) of the fields listed in the state sections of description p."""
    found = []
    for title in ("Services of Older plotter, shell", "Services of Older plotter, settings and command files"):
        s = part(p, title)
        in_model = False
        for line in s.split("\n"):
            if line.startswith("**Data model**"):
                in_model = True
            elif line.startswith("**Interfaces**"):
                in_model = False
            if p == "launch" and in_model and line.startswith("- "):
                # "- Folders and paths: `a` char(256) (...); `b` int4 ..."
                for m in re.finditer(r"`([^`]+)`", line):
                    n = m.group(1)
                    after = re.search(r"char\(\d+\)|int4|real", line[m.end():])
                    kind = "int4" if after is None else after.group(0)
                    kind = "char" if kind.startswith("char") else kind
                    if IDENT.match(n) and n not in NOT_FIELDS:
                        found.append((n, kind))
                continue
            if not line.startswith("- `"):
                continue
            m = re.match(r"- ((?:`[^`]+`(?:, | and |, and )?)+)(.*)", line)
            if not m:
                continue
            names = re.findall(r"`([^`]+)`", m.group(1))
            kind = m.group(2)
            if m.group(2).startswith("(") and p != "readers":
                continue                       # "`name`(arguments)": a procedure
            if p == "readers" and not re.match(r"\s*\((integer|real|text of|array|list of|eight|16 |100 |21 |15 |7 |6 |4 )", kind):
                continue                       # "`name` (arguments)", "`name` : no arguments"
            if is_procedure(kind):
                continue
            # "`a`, `b`: first kind; second kind": one kind a name when the counts agree
            segs = re.split(r";\s", kind.lstrip(": "))
            for i, n in enumerate(names):
                if IDENT.match(n) and n not in NOT_FIELDS:
                    k = segs[i] if len(names) > 1 and len(segs) >= len(names) else kind
                    found.append((n, k))
    return found


def copy_table(p):
    """(name, kind) of the rows of the table of the current pattern's copy in
    the pattern store of the readers' description (fields that only this table
    names: the count, the kind flags, the legend and the file)."""
    if p != "readers":
        return []
    s = part(p, "Pattern store and file records")
    i = s.find("Copy of the current pattern")
    if i < 0:
        sys.exit("readers: no table of the copy of the current pattern")
    found = []
    for line in s[i:].split("\n")[2:]:
        if not line.startswith("|"):
            if found:
                break
            continue
        if line.startswith("|---") or line.startswith("| field"):
            continue
        cells = line.split("|")
        content = cells[2].strip()
        for n in re.findall(r"`([A-Za-z_][A-Za-z0-9_]*)`", cells[1]):
            if n.startswith("tmp_"):
                continue                       # the arrays of the temporary allocation
            if "number of points" in content:
                kind = "(integer): " + content
            elif "legend" in content or "path" in content:
                kind = "(text of 256 characters): " + content
            else:
                kind = "(integer flag): " + content
            found.append((n, kind))
    if len(found) != 7:
        sys.exit(f"readers: {len(found)} names in the copy of the current pattern, 7 expected")
    return found


def state_names_09():
    names = []
    for title in ("Start-up sequence, installation paths and array dimensions", "Global plot state",
                  "Defaults, plot attributes and re-initialisation"):
        s = part("shell", title)
        for line in s.split("\n"):
            if line.startswith("|") and not line.startswith("|---"):
                cells = line.split("|")
                for n in re.findall(r"`([A-Za-z_][A-Za-z0-9_]*)`", cells[1]):
                    names.append(n)
    s = part("shell", "Global plot state")
    names += re.findall(r"`([A-Za-z_][A-Za-z0-9_]*)`", s.split("**Interfaces**")[0])
    procs = {"allocate_arrays", "allocate_tmp_arrays", "deallocate_arrays", "write_err", "windows_or_dos_version",
             "read_dimensions", "get_dimensions_arrays", "init_param", "definition_couleurs", "reinitialisation",
             "coefficient_passage", "select_longueurdonde", "vexmira_params", "plot_features", "data_file_info"}
    seen = []
    for n in names:
        if n not in procs and n not in seen:
            seen.append(n)
    return seen


# --- groups of spellings ---
groups = []
owner = {}
forced = {}
for line in (here / "vexmira_state_groups.txt").read_text().split("\n"):
    line = line.split("#")[0].strip()
    if not line:
        continue
    g = line.split()
    if any(s.startswith("=") for s in g):
        forced[len(groups)] = next(s[1:] for s in g if s.startswith("="))
        g = [s.lstrip("=") for s in g]
    for s in g:
        if s in owner:
            sys.exit(f"groups: {s} in two groups")
        owner[s] = len(groups)
    groups.append(g)


def spelling(name, p):
    """The key of a name of description p in the groups ("readers:step" or "step")."""
    q = f"{p}:{name}"
    return q if q in owner else name


lists = {"shell": [(n, "") for n in state_names_09()]}
for p in ("readers", "dialogs", "fitters", "launch"):
    lists[p] = later_lists(p) + copy_table(p)

kinds = {}
for p in ("readers", "dialogs", "fitters", "launch"):
    for n, k in lists[p]:
        kinds.setdefault(spelling(n, p), k)

for p, items in lists.items():
    for n, _ in items:
        s = spelling(n, p)
        if s not in owner:
            owner[s] = len(groups)
            groups.append([s])


def bare(s):
    return s.split(":", 1)[1] if ":" in s else s


def uses(s):
    n = bare(s)
    tok = f"`{n}`"
    found = [p for p in texts if tok in texts[p]] if ":" not in s else [s.split(":")[0]]
    return len(found), sum(texts[p].count(tok) for p in found), (n in lists["shell"] or any(n == m for m, _ in lists["shell"]))


def canonical(i, g):
    if i in forced:
        return forced[i]
    return bare(max(g, key=lambda s: (uses(s)[0], uses(s)[1], uses(s)[2])))


field_of = {}
for i, g in enumerate(groups):
    c = canonical(i, g)
    for s in g:
        field_of[s] = c

# --- the fields declared by hand in the header ---
header = (out / "shell" / "vexmira_params.h").read_text()
core = header.split("// BEGIN FIELDS")[1].split("// END FIELDS")[0]
declared = set(re.findall(r"\b([A-Za-z_][A-Za-z0-9_]*)\s*(?:=[^;,]*)?[;,]", re.sub(r"//[^\n]*", "", core)))


def cpp_type(kind, name=""):
    if re.search(r"(_index|_count|_format|_number)$|^nb_", name) and "character(" not in kind:
        return "int"
    return kind_type(kind)


def kind_type(kind):
    k = kind.strip().lower()
    if k.startswith("("):
        k = k[1:k.find(")")] if ")" in k else k[1:]
    else:
        k = k.lstrip(":").strip()
        k = re.split(r"[;:]|\. ", k)[0]
    if "plot_features" in k:
        return "plot_features" if "record" in k and "records" not in k and "array" not in k else "array<plot_features>"
    if "data_file_info" in k or "file records" in k:
        return "array<data_file_info>"
    if "entries of 512" in k:
        return "array<file_kind>"
    for word, n in (("3 x real", 3), ("4 x real", 4), ("four reals", 4), ("three reals", 3), ("pair of reals", 2),
                    ("six reals", 6), ("two reals", 2)):
        if word in k:
            return f"fixed<float, {n}>"
    if "eight integers" in k:
        return "fixed<int, 8>"
    if "16 integer flags" in k:
        return "fixed<int, 16>"
    if "list of texts" in k:
        return "array<text>"
    if "set of integer flags" in k:
        return "array<int>"
    is_array = ("array" in k or "per slot" in k or "per-slot" in k or "per pattern" in k or "per-pattern" in k
                or "one per" in k or "point ×" in k or k.startswith("reals"))
    real = "real" in k and not k.startswith("integer")
    txt = ("character" in k or "text of" in k or "char" == k or "256 characters" in k or "full path" in k
           or k.startswith("text") or "(text)" in k)
    if is_array:
        return "array<float>" if real else ("array<text>" if txt else "array<int>")
    if txt and not k.startswith("integer"):
        return "text"
    if real:
        return "float"
    return "int"


def brief(kind):
    k = re.sub(r"\s+", " ", kind.strip().lstrip(":").strip())
    return (k[:96] + "...") if len(k) > 99 else k


fields_out = ["// Generated by tools/gen_vexmira_state.py from the descriptions of the",
              "// readers, drawing, dialogs, treatments, export, fitters, tools and",
              "// launchers: the fields of the state that its own description does not",
              "// hold. Included inside struct params; do not edit by hand.", ""]
emitted = set()
for p in ("readers", "dialogs", "fitters", "launch"):
    fields_out.append(f"// --- {', '.join(FOLDERS[p])}")
    for n, k in lists[p]:
        f = field_of[spelling(n, p)]
        if f in declared or f in emitted:
            continue
        emitted.add(f)
        fields_out.append(f"{cpp_type(kinds.get(spelling(f, p), k) or k, f):<24} {f}{{}};  // {brief(k)}")
fields_out.append("")

alias_out = ["// Generated by tools/gen_vexmira_state.py: the other spellings of the",
             "// state's fields, by module folder, as references to the fields. Do not",
             "// edit by hand.", ""]
names_out = []
problems = []
for p in DESCRIPTIONS:
    for folder in FOLDERS[p]:
        alias_out.append(f"namespace vexmira::{ns(folder)} {{")
        done = set()
        for n, _ in lists[p]:
            if n in done:
                continue
            done.add(n)
            names_out.append(f"{folder} {n}")
            f = field_of[spelling(n, p)]
            if f not in declared and f not in emitted:
                problems.append(f"{n}: field {f} not declared")
            if f != n:
                alias_out.append(f"inline auto& {n} = vexmira_params.{f};")
        alias_out.append(f"}}  // namespace vexmira::{ns(folder)}")
        alias_out.append("")

if problems:
    sys.exit("\n".join(problems))

files = {out / "shell" / "vexmira_fields.inc": "\n".join(fields_out),
         out / "shell" / "vexmira_aliases.inc": "\n".join(alias_out),
         out / "tests" / "data" / "state_names.txt": "\n".join(names_out) + "\n"}
stale = []
for path, content in files.items():
    old = path.read_text() if path.exists() else None
    if old != content:
        stale.append(str(path))
        if not check:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(content)
if check and stale:
    sys.exit("not up to date: " + ", ".join(stale))
counts = collections.Counter(l.split()[0] for l in names_out)
print(" ".join(f"{k} {v}" for k, v in counts.items()), f"| fields generated {len(emitted)}")
