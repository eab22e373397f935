#!/usr/bin/env python3
"""Writes library/chemistry/scattering_chemical_tables_data.cpp.

The row keys and their order come from the module's description (the Markdown
given with --doc); the values come from the tab-separated tables of published
data (--data). Every row printed in the description must equal the data row of
the same key; every table must have its fixed row count. A key with no data
row is written with zeros (and reported), never with made-up values.

    python3 tools/gen_chemical_tables.py --doc DESCRIPTION.md --data DATA_DIR \
        --out library/chemistry/scattering_chemical_tables_data.cpp
"""
import argparse
import csv
import re
import sys

COUNTS = {"chem": 108, "xray": 214, "anom": 98, "j0": 116, "j2": 95, "j4": 95, "j6": 38}


def fail(msg):
    sys.exit("gen_chemical_tables: " + msg)


def key_list(doc, lead, start=None):
    """The comma-separated key list that follows `lead` in the description."""
    i = doc.find(lead, start or 0)
    if i < 0:
        fail("key list not found after: " + lead)
    line = doc[i + len(lead):].split("\n", 1)[0]
    line = re.sub(r"\s*\(a one-letter key.*$", "", line).strip()
    if line.endswith("."):
        line = line[:-1]
    return [k.strip() for k in line.split(",")]


def next_line(doc, lead):
    i = doc.find(lead)
    if i < 0:
        fail("not found: " + lead)
    rest = doc[i + len(lead):].lstrip("\n")
    return rest.split("\n", 1)[0].strip().rstrip(".")


def md_table_after(doc, lead):
    """Rows (lists of cells) of the first Markdown table after `lead`."""
    i = doc.find(lead)
    if i < 0:
        fail("table not found after: " + lead)
    rows = []
    started = False
    for line in doc[i:].split("\n")[1:]:
        if line.startswith("|"):
            started = True
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if set("".join(cells)) <= set("-: "):
                continue
            rows.append(cells)
        elif started:
            break
    return rows[1:]  # without the header


def read_tsv(path):
    with open(path, newline="", encoding="utf-8") as f:
        r = csv.reader(f, delimiter="\t")
        header = next(r)
        return header, [dict(zip(header, row)) for row in r]


def nums(text):
    return [float(x) for x in text.split(",")]


def fnum(s):
    s = s.replace("−", "-").strip('"')
    return float(s) if s not in ("", "blank") else 0.0


def same(a, b):
    return abs(a - b) <= 1e-9 * max(1.0, abs(a), abs(b))


def cstr(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def creal(x):
    if x == 0:
        return "0.0f"
    r = repr(float(x))
    if "e" not in r and "." not in r:
        r += ".0"
    return r + "f"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--doc", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    doc = open(a.doc, encoding="utf-8").read()
    missing = []

    # ---- element table
    chem_keys = key_list(doc, "Keys of the 108 rows, in row order: ")
    _, chem_rows = read_tsv(a.data + "/chem_info.tsv")
    chem = {r["symbol"]: r for r in chem_rows}
    printed = md_table_after(doc, "Telling rows, all fields")
    for cells in printed:
        row, sym = int(cells[0]), cells[1].strip('"').strip()
        d = chem.get(sym) or fail("printed element row %s has no data row" % sym)
        if chem_keys[row - 1] != sym:
            fail("printed row %d is %s, key list says %s" % (row, sym, chem_keys[row - 1]))
        name = "" if cells[2] == "blank" else cells[2].strip('"')
        if d["name"] != name or int(d["z"]) != int(cells[3]):
            fail("printed element row %s differs in name or z" % sym)
        vals = [fnum(c) for c in cells[4:8]] + [fnum(c) for c in cells[10:13]]
        dv = [float(d[k]) for k in ("atomic_weight", "covalent_radius", "vdw_radius", "atomic_volume",
                                    "fermi_length", "incoherent_cross_section", "absorption_cross_section")]
        ox = [int(x) for x in cells[8].replace("−", "-").split(",")]
        ir = [fnum(x) for x in cells[9].split(",")]
        if not all(same(x, y) for x, y in zip(vals, dv)) or ox != [int(x) for x in d["oxidation_states"].split(",")] \
                or not all(same(x, y) for x, y in zip(ir, nums(d["ionic_radii"]))):
            fail("printed element row %s differs from the data" % sym)
    # Mass numbers the description fixes for elements without stable isotopes.
    mass_rule = dict(re.findall(r"\b([A-Z][a-z]?) (\d{3})\b", doc[doc.find("for an element without stable isotopes"):][:400]))
    out_chem = []
    for n, k in enumerate(chem_keys, 1):
        d = chem.get(k)
        if d is None:
            sym = k[0] + k[1:].lower()
            weight = float(mass_rule.get(sym, 0))
            names = {"PU": "Plutonium"}
            missing.append("Chem_Info row %d (%s): no data; key, name, z and the mass number %g only" % (n, k, weight))
            out_chem.append((k, names.get(k, ""), n, weight, 0, 0, 0, [0] * 5, [0.0] * 5, 0, 0, 0))
            continue
        out_chem.append((k, d["name"], int(d["z"]), float(d["atomic_weight"]), float(d["covalent_radius"]),
                         float(d["vdw_radius"]), float(d["atomic_volume"]),
                         [int(x) for x in d["oxidation_states"].split(",")], nums(d["ionic_radii"]),
                         float(d["fermi_length"]), float(d["incoherent_cross_section"]),
                         float(d["absorption_cross_section"])))

    # ---- X-ray form factors
    xray_keys = [k.strip() for k in next_line(
        doc, "The keys, in row order (each blank-padded to four characters in `symbol`):").split(",")]
    _, xr = read_tsv(a.data + "/xray_form.tsv")
    xray = {r["symbol"]: r for r in xr}
    for cells in md_table_after(doc, "Telling rows, all values:\n\n| row | key | z | a1"):
        row, k = int(cells[0]), cells[1]
        d = xray[k]
        if xray_keys[row - 1] != k or int(d["z"]) != int(cells[2]):
            fail("printed X-ray row %s differs" % k)
        v = [fnum(c) for c in cells[3:12]]
        dv = nums(d["a"]) + nums(d["b"]) + [float(d["c"])]
        if not all(same(x, y) for x, y in zip(v, dv)):
            fail("printed X-ray row %s differs from the data" % k)
    out_xray = []
    for k in xray_keys:
        d = xray.get(k) or fail("X-ray row %s has no data" % k)
        out_xray.append((k, int(d["z"]), nums(d["a"]), nums(d["b"]), float(d["c"])))

    # ---- anomalous scattering
    anom_keys = [k.strip() for k in next_line(doc, "The keys, in row order (each blank-padded to two characters in `symbol`):").split(",")]
    _, ar = read_tsv(a.data + "/anomalous_scfac.tsv")
    anom = {r["symbol"]: r for r in ar}
    for cells in md_table_after(doc, "Telling rows, all values (Δf' then Δf''"):
        row, k = int(cells[0]), cells[1]
        d = anom[k]
        v = [fnum(c) for c in cells[2:12]]
        if anom_keys[row - 1] != k or not all(same(x, y) for x, y in zip(v, nums(d["fp"]) + nums(d["fpp"]))):
            fail("printed anomalous row %s differs from the data" % k)
    out_anom = []
    for n, k in enumerate(anom_keys, 1):
        d = anom.get(k)
        if d is None:
            missing.append("Anomalous_ScFac row %d (%s): no data; zeros" % (n, k))
            out_anom.append((k, [0.0] * 5, [0.0] * 5))
        else:
            out_anom.append((k, nums(d["fp"]), nums(d["fpp"])))

    # ---- magnetic form factors
    j2_keys = key_list(doc, "rare-earth ions in rows 58 to 78, actinide ions in rows 79 to 95): ")
    j6_keys = j2_keys[57:95]
    tail = key_list(doc, "rows 98 to 116 are ")
    j0_keys = ["M" + k for k in j2_keys] + ["MPR3", "MO1"] + tail
    mag = {}
    for name, fname in (("j0", "magnetic_form"), ("j2", "magnetic_j2"), ("j4", "magnetic_j4"), ("j6", "magnetic_j6")):
        _, rows = read_tsv(a.data + "/" + fname + ".tsv")
        mag[name] = [(r["symbol"], nums(r["coefficients"])) for r in rows]
    for name, keys in (("j0", j0_keys), ("j2", j2_keys), ("j4", j2_keys), ("j6", j6_keys)):
        got = [k for k, _ in mag[name]]
        if got != keys:
            fail("magnetic table %s: data keys differ from the description's key list" % name)
    tables = {"`Magnetic_Form`": "j0", "`Magnetic_j2`": "j2", "`Magnetic_j4`": "j4", "`Magnetic_j6`": "j6"}
    for cells in md_table_after(doc, "| Table | Row | Key | A | a |"):
        t, row, k = tables[cells[0]], int(cells[1]), cells[2]
        kk, co = mag[t][row - 1]
        if kk != k or not all(same(fnum(x), y) for x, y in zip(cells[3:10], co)):
            fail("printed magnetic row %s %d differs from the data" % (t, row))
    for cells in md_table_after(doc, "Rows 96 to 116 of `Magnetic_Form`, in full:"):
        row, k = int(cells[0]), cells[1]
        kk, co = mag["j0"][row - 1]
        if kk != k or not all(same(fnum(x), y) for x, y in zip(cells[2:9], co)):
            fail("printed magnetic row j0 %d differs from the data" % row)

    counts = {"chem": len(out_chem), "xray": len(out_xray), "anom": len(out_anom),
              "j0": len(mag["j0"]), "j2": len(mag["j2"]), "j4": len(mag["j4"]), "j6": len(mag["j6"])}
    if counts != COUNTS:
        fail("row counts %s, expected %s" % (counts, COUNTS))

    o = []
    o.append("// Written by tools/gen_chemical_tables.py from the published tables; do not edit.")
    o.append("// Rerun the script and diff to check.")
    for m in missing:
        o.append("// Missing from the sources: " + m + ".")
    o.append('#include "chemistry/scattering_chemical_tables.h"\n')
    o.append("#include <iterator>\n")
    o.append("namespace chemistry_data {\n")
    o.append("// symbol, name, z, weight, covalent, vdW, volume, oxidation states, ionic radii, b, incoherent, absorption")
    o.append("const chem_info_row chem_info_rows[] = {")
    for n, r in enumerate(out_chem, 1):
        o.append("    {%s, %s, %d, %s, %s, %s, %s, {%s}, {%s}, %s, %s, %s},  // %d" % (
            cstr(r[0]), cstr(r[1]), r[2], creal(r[3]), creal(r[4]), creal(r[5]), creal(r[6]),
            ", ".join(str(x) for x in r[7]), ", ".join(creal(x) for x in r[8]),
            creal(r[9]), creal(r[10]), creal(r[11]), n))
    o.append("};")
    o.append("static_assert(std::size(chem_info_rows) == %d && %d == chem_info_rows_count, \"element table: %d rows\");\n" % ((COUNTS["chem"],) * 3))
    o.append("// symbol, z, a1..a4, b1..b4, c")
    o.append("const xray_form_row xray_form_rows[] = {")
    for n, r in enumerate(out_xray, 1):
        o.append("    {%s, %d, {%s}, {%s}, %s},  // %d" % (cstr(r[0]), r[1], ", ".join(creal(x) for x in r[2]),
                                                        ", ".join(creal(x) for x in r[3]), creal(r[4]), n))
    o.append("};")
    o.append("static_assert(std::size(xray_form_rows) == %d && %d == xray_form_rows_count, \"X-ray table: %d rows\");\n" % ((COUNTS["xray"],) * 3))
    o.append("// symbol, f' at Cr Fe Cu Mo Ag K-alpha, f'' at the same")
    o.append("const anomalous_scfac_row anomalous_scfac_rows[] = {")
    for n, r in enumerate(out_anom, 1):
        o.append("    {%s, {%s}, {%s}},  // %d" % (cstr(r[0]), ", ".join(creal(x) for x in r[1]),
                                                 ", ".join(creal(x) for x in r[2]), n))
    o.append("};")
    o.append("static_assert(std::size(anomalous_scfac_rows) == %d && %d == anomalous_scfac_rows_count, \"anomalous table: %d rows\");\n" % ((COUNTS["anom"],) * 3))
    for name, cname in (("j0", "magnetic_j0_rows"), ("j2", "magnetic_j2_rows"), ("j4", "magnetic_j4_rows"), ("j6", "magnetic_j6_rows")):
        o.append("// symbol, A a B b C c D")
        o.append("const magnetic_form_row %s[] = {" % cname)
        for n, (k, co) in enumerate(mag[name], 1):
            o.append("    {%s, {%s}},  // %d" % (cstr(k), ", ".join(creal(x) for x in co), n))
        o.append("};")
        o.append("static_assert(std::size(%s) == %d && %d == %s_count, \"magnetic table: %d rows\");\n" % (cname, COUNTS[name], COUNTS[name], cname, COUNTS[name]))
    o.append("}  // namespace chemistry_data")
    open(a.out, "w", encoding="utf-8").write("\n".join(o) + "\n")
    for m in missing:
        print("missing:", m)
    print("rows:", counts)


if __name__ == "__main__":
    main()
