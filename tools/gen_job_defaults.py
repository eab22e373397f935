#!/usr/bin/env python3
"""Writes job/quorvel_init_defaults.inc: the values of a new refinement job.

The default columns of the job's description (the Markdown given with --doc,
the records of a pattern, of a phase, the job-level values and the atoms) are
read table by table. Each table is found by the text that leads it, each row
by its first cell; the rows of every table are counted and every row must have
its place in the job below (and every place its row), so a row added to or
lost from a table stops the generator. A default cell reads as:
  "not touched ..."                    the value is kept as it is
  "blank", "blank, count 0"            texts blank, the numbers given for the rest
  "pattern 1: A and B; patterns 2..7: C" pattern 1 and the other patterns
  "N for phase 1 in pattern 1, else M"  phase 1 in pattern 1 and the others
  "`X` N, the others M"                 X and the rest of the row
  "N each", "N", "N, M, K"              one value for all, or one per field
The value block of a phase in a pattern ("0 everywhere, except phase 1 in
pattern 1: `Scale` 0.001, ...") is read from its sentence, each word placed by
the table of slot numbers above it. A few values that the description gives in
sentences rather than tables are taken from those sentences, each checked to
be there.

Each line of the output is one entry
    JOB_DEFAULT(scope, kind, expression, first, rest)
scope: job, pattern, phase, phase_pattern, atom (p, n and a index pattern,
phase and atom in the expression); kind: value, array (every element), text,
text_array, keep; first: the value of pattern 1 (phase 1, phase 1 in pattern
1), rest: of every other slot. The file is included by the job constructor and
by its tests, each defining JOB_DEFAULT for itself.

    python3 tools/gen_job_defaults.py --doc DESCRIPTION.md [--doc MORE.md] \
        --out job/quorvel_init_defaults.inc
"""
import argparse
import re
import sys


def fail(msg):
    sys.exit("gen_job_defaults: " + msg)


def table_after(doc, lead, header):
    """Rows (cells split) of the first table after `lead` whose header row starts `header`."""
    i = doc.find(lead)
    if i < 0:
        fail("text not found: " + lead)
    lines = doc[i:].split("\n")
    for j, line in enumerate(lines):
        if line.startswith("| " + header):
            rows = []
            for row in lines[j + 2:]:
                if not row.startswith("|"):
                    break
                rows.append([c.strip() for c in row.strip().strip("|").split("|")])
            return rows
    fail("table not found after: " + lead)


def numbers(cell):
    cell = cell.replace("\u2212", "-")
    return [float(x) for x in re.findall(r"-?\d+(?:\.\d+)?", cell)]


def ctext(v):
    """A C++ literal of v (float)."""
    if float(v).is_integer():
        return "%d" % int(v)
    return repr(float(v)) + "f"


# Where each row lives. A field is "expression" with its kind after a colon:
# v (value, the default), a (every element of an array), t (text), ta (every
# text of an array). p, n, a index pattern, phase and atom.
P = "job.pattern(p)."
N = "job.phase(n)."
NP = "job.phase(n).pat(p)."
J = "job."
A = "job.atom(a)."

TABLES = [
    # (lead text, header, {row key: [fields]}); the default is the last column
    ("Flags of the job line (control-file header", "Field | Type | Meaning | Default", {
        "`Job`": [P + "Job"], "`Npr`": [P + "Npr"], "`Nba`": [P + "Nba"], "`Nex`": [P + "Nex"],
        "`Nsc`": [P + "Nsc"], "`Nor`": [P + "Nor"], "`Iwg`": [P + "Iwg"], "`Ilo`": [P + "Ilo"],
        "`Res`": [P + "Res"], "`Ste`": [P + "Ste"], "`Uni`": [P + "Uni"], "`Cor`": [P + "Cor"],
        "`Anm`": [P + "Anm"], "`Int`": ["Int(p)"], "`MORE`": [P + "MORE"], "`Iabscor`": [P + "Iabscor"],
        "Nba sign flag": [P + "Nba_sign"], "Ratio sign flag": [P + "Ratio_sign"]}),
    ("Output flags of the pattern", "Field | Meaning (", {
        "`Ipr`": [P + "Ipr"], "`Ppl`": [P + "Ppl"], "`Ioc`": [P + "Ioc"],
        "`Ls1`, `Ls2`, `Ls3`": [P + "Ls1", P + "Ls2", P + "Ls3"], "`Prf`": [P + "Prf"], "`Ins`": [P + "Ins"],
        "`Hkl`, `Fou`": [P + "Hkl", P + "Fou"], "`Ana`": [P + "Ana"]}),
    ("Weight and refinement flag", "Field | Type | Meaning | Default", {
        "pattern refinement flag": [P + "refine_flag"], "`W_PAT`": [P + "W_PAT"]}),
    ("Instrument line, 2θ data", "Field | Meaning | Default", {
        "`lambda1`, `Lambda2`": [P + "lambda1", P + "Lambda2"],
        "wavelength weights": [P + "lambda_weight", P + "Ratio"],
        "`Bkpos`": [P + "Bkpos"], "`Wdt`": [P + "Wdt"], "`Cthm`": [P + "Cthm"], "`muR`": [P + "muR"],
        "`AsyLim`": [P + "AsyLim"], "`Rpolarz`": [P + "Rpolarz"]}),
    ("Range line (header", "Field | Meaning | Default", {
        "`Thmin`, `Step`, `Thmax`": [P + "Thmin", P + "Step", P + "Thmax"], "`PSD`": [P + "PSD"],
        "`Sent0`": [P + "Sent0"]}),
    ("Further pattern values:", "Field | Type | Meaning | Default", {
        "`2ThetaBank`": [P + "TwoThetaBank"], "Fourier-filter window": [P + "fourier_window"],
        "number of background profiles": [P + "n_bkg_profiles"],
        "`2Th1/TOF1`, `2Th2/TOF2`": [P + "TwoTh1", P + "TwoTh2"],
        "resolution-file values": [P + "Zero_i", P + "Dtt1_i", P + "Dtt2_i", P + "Dtt1t_i", P + "Dtt2t_i",
                                   P + "xcross_i", P + "wcross_i", P + "bank_i", P + "irf_profile:a"],
        "further work values": [P + "work_int:a", P + "work_real:a", J + "work_table_25:a", J + "work_table_150:a",
                                J + "work_table_3750a:a", J + "work_table_3750b:a", P + "work_factor"]}),
    ("Identity and free text:", "Field | Type | Meaning | Default", {
        "name": [N + "name:t"], "command lines": [N + "commands:ta", N + "n_commands"],
        "cell comment": [N + "cell_info:t"], "opposite-vector flag": [N + "Nvk_sign:t"]}),
    ("First phase line (single-pattern layout", "Field | Meaning | Default", {
        "`Nat`": [N + "Nat"], "`Dis`": [N + "Dis"], "`Ang`": [N + "Ang"], "`Mom` (first line)": [N + "Mom"],
        "`Jbt`": [N + "Jbt"], "`Isy`": [N + "Isy"], "`Str`": [N + "Str"], "`Furth`": [N + "Furth"],
        "`ATZ` (real)": [N + "ATZ"], "`Nvk`": [N + "Nvk"], "`More`": [N + "More"]}),
    ("Second phase line (single-pattern layout", "Field | Meaning | Default", {
        "`Jvi`, `Jdi`": [N + "Jvi", N + "Jdi"], "`Hel`": [N + "Hel"], "`Sol`": [N + "Sol"],
        "`Mom` (second line)": [N + "Mom2"], "`Ter`": [N + "Ter"], "`N_Domains`": [N + "N_Domains"]}),
    ("Distances and bond valence (header", "Field | Type | Default", {
        "`Max_dst(dist)`, `(angles)` (maximum distance for distances and for angles)":
            [N + "Max_dst_dist", N + "Max_dst_ang"],
        "bond-valence marker (\"BVS\" when bond-valence sums are asked for)": [N + "bvs_word:t"],
        "`N_cations`, `N_anions`": [N + "N_cations", N + "N_anions"], "`Tolerance(%)`": [N + "Tolerance"],
        "cation names, anion names": [N + "cations:ta", N + "anions:ta"]}),
    ("Per pattern (one set for each of the 7 patterns", "Field | Type | Meaning | Default", {
        "contribution flag": [NP + "contrib"], "`Irf`": [NP + "Irf"], "`Npr`": [NP + "Npr"],
        "`Jtyp`": [NP + "Jtyp"], "`Nsp_Ref`": [NP + "Nsp_Ref"], "`Ph_Shift`": [NP + "Ph_Shift"],
        "`Pr1`, `Pr2`, `Pr3`": [NP + "pref_axes:a"], "`Brind`": [NP + "Brind"],
        "`RMua`, `RMub`, `RMuc`": [NP + "RMua", NP + "RMub", NP + "RMuc"],
        "cell `a` `b` `c` `alpha` `beta` `gamma`": [NP + "pattern_cell:a"],
        "value block": []}),
    ("Job-level values (scalars of `pcr_job`", "Field | Meaning | After `init_val`", {
        "`Nph`": [J + "Nph"], "`NPATT`": [J + "NPATT"], "title": [J + "title:t"],
        "`Mat`, `Pcr`, `NLI`, `Rpa`, `Sym`, `Sho`": [J + "Mat", J + "Pcr", J + "NLI", J + "Rpa", J + "Sym", J + "Sho"],
        "`Dum`, `Ias`, `Nre`, `Cry`": [J + "Dum", J + "Ias", J + "Nre", J + "Cry"],
        "`Opt`, `Aut` flags": [J + "Opt", J + "Aut"], "single-pattern layout flag": [J + "single_pattern_form"],
        "`NCY`": [J + "NCY"], "`Eps`": [J + "Eps"],
        "`R_at`, `R_an`, `R_pr`, `R_gl`": [J + "R_at", J + "R_an", J + "R_pr", J + "R_gl"],
        "number of refined parameters": [J + "n_refined"], "pattern number of the output range": [J + "range_pattern"],
        "`NCyclM`, `Nsolu`, `Num_Ref`, `Nscalef`": [J + "NCyclM", J + "Nsolu", J + "Num_Ref", J + "Nscalef"],
        "`ISwap`, `Var-Real/Imag`": [J + "ISwap", J + "Var_Real_Imag"], "switch flags": [J + "switch_flags:a"],
        "`T_ini`, `Anneal`, `Accept`, `NumTemps`, `NumThCyc`, `InitConf`, `NAlgor`, `Seed_Random`":
            [J + "T_ini", J + "Anneal", J + "Accept", J + "NumTemps", J + "NumThCyc", J + "InitConf", J + "NAlgor",
             J + "Seed_Random"],
        "`Polarp`, `Polarm`, `itypd`, UB matrix": [J + "Polarp", J + "Polarm", J + "itypd", J + "UB:a",
                                                   J + "ub_given"],
        "linear restraints": [J + "restraints:keep", J + "NLI:skip"], "further job integers": [J + "further_int:a"]}),
    ("up to 830 atoms through all phases). After `init_val`", "Field | Meaning | After `init_val`", {
        "`Atom` label, `Typ`": [A + "Atom:t", A + "Typ:t"],
        "value slots 1..64": [A + "value:a", A + "code:a", A + "param:a"],
        "`In`, `Fin`": [A + "In", A + "Fin"], "`N_t`": [A + "N_t"], "`Spc`": [A + "Spc"],
        "`Mag`, `Vek`": [A + "Mag(1)", A + "Vek(1)"], "two tables of 48 integers per atom": [A + "Mag:a", A + "Vek:a"],
        "trailing text": [A + "comment:t"], "`Nki`": [A + "Nki"]}),
]

ROW_COUNTS = [18, 8, 2, 8, 3, 6, 4, 11, 6, 5, 11, 19, 9]

# Values given in sentences: (quoted sentence, scope, kind, fields, first, rest).
SENTENCES = [
    ("222 values numbered k = 1..222, each a real with a code word and a parameter number", "array",
     [P + "value", P + "code", P + "param"], 0, 0, "All 0 in a new job."),
    ("up to 201 point positions (reals, in the scattering variable)", "array", [P + "bkg_pos"], 0, 0,
     "Default all 0."),
    ("The extinction model (`Ext-Model`", "keep", [N + "Ext_Model"], 0, 0, "is not touched by `init_val`"),
    ("The integer conditions of selective size broadening and of the shift model", "keep",
     [N + "size_conditions", N + "shift_conditions"], 0, 0, "are not touched by `init_val`"),
    ("Magnetic domains: the domain block of", "keep", [J + "domain_sets", N + "domain_set"], 0, 0,
     "`init_val` does not touch it"),
    ("Propagation vectors (header \"! Propagation vectors: \")", "array",
     [N + "kvec", N + "kvec_code", N + "kvec_param"], 0, 0, "All 0."),
    ("Form-factor table (the job's multipole form-factor species", "value", [J + "n_density"], 0, 0,
     "After `init_val`: count 0, names blank, every number 0."),
    ("R_Bragg of every phase and pattern becomes 0.0", "value", [NP + "R_Bragg"], 0, 0, "0.0"),
    ("It does not change `NPATT`, the pattern refine flags, `W_PAT`, the single-pattern-form flag, `Opt`, `Aut`, "
     "the title or the global Chi2", "keep", [J + "Chi2"], 0, 0, "global Chi2"),
    ("sets to 0 the counters of `sash_record`s and `density_record`s in use", "value", [J + "n_sash"], 0, 0,
     "gives the 50 `sash_record`s a blank type, count 0"),
]

BLOCK_LEAD = "Phase-pattern value block: 350 values"
BLOCK_ROWS = 19
BLOCK_SENTENCE = "Defaults of the value block:"


def scope_of(expr):
    """The index space of an expression by the indices it uses."""
    if "(a)" in expr:
        return "atom"
    if "(n)" in expr and "(p)" in expr:
        return "phase_pattern"
    if "(n)" in expr:
        return "phase"
    if "(p)" in expr:
        return "pattern"
    return "job"


def split_field(f):
    if ":" in f:
        expr, kind = f.rsplit(":", 1)
    else:
        expr, kind = f, "v"
    return expr, kind


def parse_default(cell, fields):
    """[(expr, kind, first, rest)] for the fields of one row."""
    out = []
    if cell.startswith("not touched"):
        for f in fields:
            expr, kind = split_field(f)
            if kind != "skip":
                out.append((expr, "keep", 0, 0))
        extra = re.search(r"\((.*)reset to 0\)", cell)
        if extra:
            for name in re.findall(r"`(\w+)`", extra.group(1)):
                out.append((NP + name, "value", 0, 0))
        return out
    m = re.match(r"pattern 1: (.*); patterns 2\.\.7: (.*)$", cell)
    if m:
        first = numbers(m.group(1))
        rest = numbers(m.group(2))
        if len(rest) == 1:
            rest = rest * len(first)
        if len(first) != len(fields) or len(rest) != len(fields):
            fail("values do not match the fields: " + cell)
        return [(f, "value", a, b) for f, a, b in zip(fields, first, rest)]
    m = re.match(r"(\S+) for phase 1 in pattern 1, else (\S+)$", cell)
    if m:
        return [(fields[0], "value", numbers(m.group(1))[0], numbers(m.group(2))[0])]
    m = re.match(r"`(\w+)` (\S+), the others (\S+)$", cell)
    if m:
        for f in fields:
            expr, _ = split_field(f)
            v = numbers(m.group(2))[0] if expr.endswith("." + m.group(1)) else numbers(m.group(3))[0]
            out.append((expr, "value", v, v))
        return out
    m = re.match(r"(\S+), except one per-pattern real that is (\S+)$", cell)
    if m:
        for f in fields[:-1]:
            expr, kind = split_field(f)
            out.append((expr, "array" if kind == "a" else "value", numbers(m.group(1))[0],
                        numbers(m.group(1))[0]))
        v = numbers(m.group(2))[0]
        out.append((fields[-1], "value", v, v))
        return out
    vals = numbers(cell)
    texts = [f for f in fields if split_field(f)[1] in ("t", "ta")]
    if cell.startswith("blank") and not texts:
        fail("a blank default for fields without a text: " + cell)
    nums = [f for f in fields if split_field(f)[1] not in ("t", "ta")]
    if nums and not vals:
        fail("no value for " + ", ".join(nums) + ": " + cell)
    if vals and len(vals) != 1 and len(vals) != len(nums):
        fail("values do not match the fields: " + cell)
    i = 0
    for f in fields:
        expr, kind = split_field(f)
        if kind == "t":
            out.append((expr, "text", 0, 0))
        elif kind == "ta":
            out.append((expr, "text_array", 0, 0))
        else:
            v = vals[0] if len(vals) == 1 else vals[i]
            i += 1
            out.append((expr, "array" if kind == "a" else "value", v, v))
    return out


def value_block(doc):
    i = doc.find(BLOCK_LEAD)
    if i < 0:
        fail("text not found: " + BLOCK_LEAD)
    rows = table_after(doc[i:], BLOCK_LEAD, "k | Words in the control file")
    if len(rows) != BLOCK_ROWS:
        fail("value-block table has %d rows, expected %d" % (len(rows), BLOCK_ROWS))
    slot = {}
    for k_cell, words in rows:
        ks = []
        for part in k_cell.split(","):
            part = part.strip()
            if ".." in part:
                a, b = part.split("..")
                ks.extend(range(int(a), int(b) + 1))
            else:
                ks.append(int(part))
        names = re.findall(r"`([^`]+)`", words)
        for k, name in zip(ks, names):
            slot.setdefault(name, k)
    j = doc.find(BLOCK_SENTENCE, i)
    if j < 0:
        fail("text not found: " + BLOCK_SENTENCE)
    sentence = doc[j:doc.find("\n", j)]
    m = re.search(r"0 everywhere, except phase 1 in pattern 1: (.*)\.$", sentence)
    if not m:
        fail("value-block defaults not understood: " + sentence)
    out = [(NP + "profile_value", "array", 0, 0), (NP + "profile_code", "array", 0, 0),
           (NP + "profile_param", "array", 0, 0)]
    pairs = re.findall(r"`(\w+)` ([\u2212-]?[\d.]+)", m.group(1))
    if len(pairs) != 5:
        fail("expected five values of phase 1 in pattern 1, found %d" % len(pairs))
    for name, v in pairs:
        if name not in slot:
            fail("no slot for " + name)
        out.append((NP + "profile_value(%d)" % slot[name], "value", numbers(v)[0], 0))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--doc", action="append", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    doc = "\n".join(open(d, encoding="utf-8").read() for d in args.doc)

    entries = []  # (scope, expr, kind, first, rest, source)
    if len(TABLES) != len(ROW_COUNTS):
        fail("one row count per table")
    for (lead, header, fields), count in zip(TABLES, ROW_COUNTS):
        rows = table_after(doc, lead, header)
        if len(rows) != count:
            fail("table after '%s' has %d rows, expected %d" % (lead, len(rows), count))
        keys = [r[0] for r in rows]
        for k in keys:
            if k not in fields:
                fail("row without a place in the job: %s (table after '%s')" % (k, lead))
        for k in fields:
            if k not in keys:
                fail("place without a row: %s (table after '%s')" % (k, lead))
        for r in rows:
            if not fields[r[0]]:
                continue
            for expr, kind, first, rest in parse_default(r[-1], fields[r[0]]):
                entries.append((scope_of(expr), expr, kind, first, rest, r[0]))
    for quote, kind, fields, first, rest, check in SENTENCES:
        i = doc.find(quote)
        if i < 0:
            fail("sentence not found: " + quote)
        para = doc[i:doc.find("\n", i)]
        if check not in para:
            fail("'%s' not said after: %s" % (check, quote))
        for f in fields:
            entries.append((scope_of(f), f, kind, first, rest, quote[:40]))
    for expr, kind, first, rest in value_block(doc):
        entries.append(("phase_pattern", expr, kind, first, rest, "value block"))

    lines = [
        "// Generated by tools/gen_job_defaults.py from the default columns of the",
        "// job's records; do not edit. JOB_DEFAULT(scope, kind, expression, first, rest):",
        "// first is the value of pattern 1, phase 1, phase 1 in pattern 1; rest of the others.",
        "// p, n and a index pattern, phase and atom.",
    ]
    for sc, expr, kind, first, rest, src in entries:
        lines.append("JOB_DEFAULT(%s, %s, %s, %s, %s)  // %s" % (sc, kind, expr, ctext(first), ctext(rest),
                                                               src.replace("`", "")))
    lines.append("#undef JOB_DEFAULT")
    lines.append("// %d entries" % len(entries))
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
