"""Powder CIF profiles and the reflection positions list against gemmi,
PyCifRW, xylib and cctbx.

    cif_profiles_oracle_check.py <vexmira_profile_dump> <vexmira_pdcif_xylib> <shared/data> <work folder>

Files read: small powder CIFs written here (one 2theta diffractogram with
standard uncertainties and "." rows, three diffractograms walked with the
next-pattern command, a time-of-flight one with d-spacings, non-integer
indices), a file made from the measured realfiles/1517474.cif (read in place)
with its 2theta column written out and the reflections of its cell added by
cctbx, and 1517474.cif itself.

- gemmi.cif and PyCifRW give the same texts for every item and loop value read.
- What the plotter stores equals gemmi's values in single precision: title,
  wavelength (four slots), X kind, the points (rows with a "." left out, the
  observed uncertainty dropped), the d-spacings of a time-of-flight file and
  its switch, the reflections (labels I4 or F7.2, phases, F2 and phase), the
  counts; bragg.hkl repeats the reflections' values.
- xylib's pdcif reader gives the same X, observed and calculated columns.
- Reflection 2theta equals cctbx's d* -> 2theta within 1e-4 deg (d = 0: the
  reflection before).
- 1517474.cif, whose profile loop has no X column (gemmi), is refused.
- The positions list of a .prf: d, Q, sin(theta)/lambda and 1/d equal cctbx's
  (uctbx) and numpy's of each 2theta and wavelength to the printed digits.
"""
import math
import os
import random
import subprocess
import sys

import CifFile
import gemmi
import numpy
from cctbx import crystal, miller, uctbx, xray
from cctbx.array_family import flex

dump, xylib_dump, shared, work = sys.argv[1:5]
os.makedirs(work, exist_ok=True)
failed = []


def fail(msg):
    failed.append(msg)
    print("FAIL:", msg)


def f32(v):
    """A value (number or printed text) in single precision."""
    return float(numpy.float32(v))


def write(name, text):
    path = os.path.join(work, name)
    with open(path, "w") as f:
        f.write(text)
    return path


# ---------------------------------------------------------------- fixtures
rng = random.Random(80)


def profile(x_items, xs, dot_rows=()):
    """A profile loop: X items and values, observed with uncertainty, calc."""
    tags = list(x_items) + ["_pd_proc_intensity_total", "_pd_proc_ls_weight", "_pd_calc_intensity_total"]
    s = "loop_\n" + "".join(t + "\n" for t in tags) + "\n# points\n"
    for i, x in enumerate(xs):
        yo = rng.randint(50, 20000)
        su = max(1, int(math.sqrt(yo)))
        yc = "." if i in dot_rows else "%.3f" % (yo + rng.uniform(-3 * su, 3 * su))
        row = list(x) + ["%d(%d)" % (yo, su), "%.4f" % (1.0 / yo), yc]
        s += " ".join(row) + "\n"
    return s + "\n"


def reflections(rows, with_phase=True):
    tags = ["_refln_index_h", "_refln_index_k", "_refln_index_l"]
    if with_phase:
        tags.append("_pd_refln_phase_id")
    tags += ["_refln_d_spacing", "_refln_F_squared_meas", "_refln_F_squared_calc", "_refln_phase_calc"]
    s = "loop_\n" + "".join(t + "\n" for t in tags)
    for r in rows:
        s += " ".join(r) + "\n"
    return s + "\n"


def single():
    xs = [("%.3f" % (20 + 0.02 * i),) for i in range(80)]
    refl = []
    for j, (h, k, l) in enumerate([(1, 1, 1), (2, 0, 0), (2, 2, 0), (3, 1, 1), (-1, 2, 12), (4, 0, 0), (3, 3, 1)]):
        d = 5.6402 / math.sqrt(h * h + k * k + l * l)
        refl.append([str(h), str(k), str(l), str(1 + j % 3), "%.5f" % d, "%.2f(%d)" % (rng.uniform(1, 900), j + 1),
                     "%.2f" % rng.uniform(1, 900), "%.1f" % rng.choice([0, 180, 35.5])])
    refl.append(["5", "1", "1", "2", "0", "1.0", "2.0", "0"])  # d = 0: the reflection before
    return ("data_nacl\n_pd_block_id 'NaCl at 300 K|Cu'\n_diffrn_radiation_wavelength 1.54056(2)\n" +
            profile(["_pd_proc_2theta_corrected"], xs, dot_rows=(0, 7, 79)) + reflections(refl))


def multi():
    s = "data_overall\n_pd_block_id overall\nloop_\n_pd_block_diffractogram_id\nscan_a\nscan_b\nscan_c\n\n"
    for n, (name, lam, start, count) in enumerate([("scan_a", 1.5406, 10, 30), ("scan_b", 0.7093, 5, 45),
                                                    ("scan_c", 2.0785, 30, 25)]):
        xs = [("%.4f" % (start + 0.05 * i),) for i in range(count)]
        refl = [[str(h), "0", "0", "%.5f" % (4.2 / h), "%.1f" % (10 * h), "%.1f" % (11 * h), "0"] for h in range(1, 4 + n)]
        s += ("data_%s\n_pd_block_id %s\n_diffrn_radiation_wavelength %.4f\n" % (name, name, lam) +
              profile(["_pd_proc_2theta_corrected"], xs, dot_rows=(n,)) + reflections(refl, with_phase=False))
    return s


def tof():
    rows = []
    for i in range(40):
        t = 2000.0 + 150.0 * i
        rows.append("%.2f %.6f %d %d\n" % (t, t / 5000.0 + 1e-7 * t * t / 5000.0, 100 + 7 * i, 101 + 5 * i))
    refl = [[str(h), str(k), str(l), str(p), "%.5f" % d, "%.2f" % rng.uniform(1, 99), "%.2f" % rng.uniform(1, 99), "0"]
            for (h, k, l, p, d) in [(1, 1, 1, 1, 2.1), (2, 0, 0, 2, 1.8), (2, 2, 0, 1, 1.3), (3, 1, 1, 2, 1.1)]]
    return ("data_tof\n_pd_block_id tof_bank_1\nloop_\n_pd_meas_time_of_flight\n_pd_proc_d_spacing\n"
            "_pd_meas_intensity_total\n_pd_calc_intensity_total\n" + "".join(rows) + "\n" + reflections(refl))


def real_indices():
    refl = [["0.50", "1", "-2", "2", "3.1", "4(1)", "5", "90"], ["1.00", "1", "1", "1", "2.9", "6", "7", "0"],
            ["-0.333", "2.5", "0", "3", "2.5", "8", "9", "-45.5"]]
    xs = [("%.2f" % (10 + i),) for i in range(12)]
    return ("data_mod\n_pd_block_id modulated\n_diffrn_radiation_wavelength 1.0\n" +
            profile(["_pd_proc_2theta_corrected"], xs) + reflections(refl))


def from_measured(real):
    """1517474.cif with its 2theta column written out (the range of its
    processed points) and the reflections of its cell by cctbx."""
    lines = open(real).read().split("\n")
    block = gemmi.cif.read(real).sole_block()
    start, inc = (gemmi.cif.as_number(block.find_value(t)) for t in ("_pd_proc_2theta_range_min", "_pd_proc_2theta_range_inc"))
    at = lines.index("_pd_meas_intensity_total")
    assert lines[at - 1] == "loop_"
    lines.insert(at, "_pd_proc_2theta_corrected")
    i = at + 5
    n = 0
    while i < len(lines) and lines[i] and not lines[i].startswith(("#", "loop_", "_")):
        lines[i] = "%.3f %s" % (start + inc * n, lines[i])
        i += 1
        n += 1
    assert n == int(block.find_value("_pd_proc_number_of_points")), n
    cell = [gemmi.cif.as_number(block.find_value("_cell_" + t))
            for t in ("length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma")]
    sym = crystal.symmetry(unit_cell=cell, space_group_symbol=gemmi.cif.as_string(block.find_value("_symmetry_space_group_name_H-M")))
    sites = block.find("_atom_site_", ["label", "type_symbol", "fract_x", "fract_y", "fract_z", "U_iso_or_equiv"])
    xs = xray.structure(crystal_symmetry=sym, scatterers=flex.xray_scatterer(
        [xray.scatterer(label=r[0], scattering_type=r[1], site=tuple(gemmi.cif.as_number(r[k]) for k in (2, 3, 4)),
                        u=gemmi.cif.as_number(r[5])) for r in sites]))
    xs.switch_to_neutron_scattering_dictionary()
    d_min = gemmi.cif.as_number(block.find_value("_reflns_d_resolution_high"))
    ms = miller.build_set(sym, anomalous_flag=False, d_min=d_min)
    fc = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    ds = ms.d_spacings().data()
    order = sorted(range(ms.size()), key=lambda k: -ds[k])
    rows = []
    for k in order:
        h = ms.indices()[k]
        f = fc.data()[k]
        f2 = abs(f) ** 2
        rows.append([str(h[0]), str(h[1]), str(h[2]), "1", "%.5f" % ds[k], "%.2f(%d)" % (f2 * rng.uniform(0.9, 1.1), 1 + int(f2 ** 0.5)),
                     "%.2f" % f2, "%.1f" % math.degrees(math.atan2(f.imag, f.real))])
    return "\n".join(lines) + "\n" + reflections(rows)


# The profile made from a measured CIF needs shared/data beside the project;
# without it the other cases run and the test ends skipped (failed when
# SUITE_REQUIRE_SHARED_DATA=1), naming the folder.
real = os.path.join(shared, "realfiles", "1517474.cif")
shared_missing = not os.path.exists(real)
files = {
    "single": write("single.cif", single()),
    "multi": write("multi.cif", multi()),
    "tof": write("tof.cif", tof()),
    "real_indices": write("real_indices.cif", real_indices()),
}
if not shared_missing:
    files["zn_dobdc"] = write("zn_dobdc.cif", from_measured(real))


# ---------------------------------------------------------------- readers
def run_dump(kind, path):
    out = subprocess.run([dump, kind, path], check=True, capture_output=True).stdout.decode("latin-1")
    parts = []  # one dict a diffractogram (or the one .prf read)
    cur = None
    for line in out.split("\n"):
        if not line:
            continue
        f = line.split("\t")
        if f[0] == "diffractogram" or cur is None:
            cur = {"boxes": [], "point": [], "refl": [], "dpoint": [], "dref": [], "hkl": [], "position": [], "wave_of": []}
            parts.append(cur)
            if f[0] == "diffractogram":
                continue
        if f[0] in ("point", "refl", "dpoint", "dref", "hkl", "position", "wave_of"):
            cur[f[0]].append(f[1:])
        elif f[0] == "box":
            cur["boxes"].append(f[1:])
        else:
            cur[f[0]] = f[1:]
    return parts


def xylib_columns(path):
    if not os.access(xylib_dump, os.X_OK):
        fail("xylib (libxy-dev) is missing: the powder CIF oracle needs it")
        return {}
    # xylib's own allocations are not this project's to check for leaks.
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    out = subprocess.run([xylib_dump, path], capture_output=True, text=True, env=env).stdout
    cols = {}
    for line in out.split("\n"):
        f = line.split("\t")
        if f[0] == "column":
            cols[(f[1], f[2])] = [float(v) for v in f[3:]]
        elif f[0] == "error":
            fail("xylib cannot read %s: %s" % (path, f[1]))
    return cols


def loops_of(block):
    """The loops of a gemmi block, in file order."""
    return [item.loop for item in block if item.loop is not None]


def text_of(raw):
    """A value's text: quotes taken off; "." and "?" as they stand."""
    return gemmi.cif.as_string(raw) if raw[:1] in ("'", '"') else raw


def pycifrw_agrees(path):
    """gemmi and PyCifRW read the same texts for every value."""
    doc = gemmi.cif.read(path)
    cf = CifFile.ReadCif(path)
    for block in doc:
        other = cf[block.name]
        for item in block:
            if item.pair is not None:
                tag, value = item.pair
                if text_of(value) != str(other[tag]) and "\n" not in value:
                    fail("%s %s: gemmi %r, PyCifRW %r" % (os.path.basename(path), tag, value, other[tag]))
            elif item.loop is not None:
                for c, tag in enumerate(item.loop.tags):
                    ours = [text_of(item.loop.val(r, c)) for r in range(item.loop.length())]
                    theirs = [str(v) for v in other[tag]]
                    if ours != theirs:
                        fail("%s loop %s: gemmi and PyCifRW differ" % (os.path.basename(path), tag))


def num(text):
    return gemmi.cif.as_number(text)


def two_theta(d_values, lam):
    """cctbx's 2theta (degrees) of each d; d = 0 takes the one before, and
    a d below lambda/2 (sin(theta) past 1) gives 180."""
    out, last = [], None
    for d in d_values:
        if abs(d) > 1e-6:
            last = 180.0 if lam / (2 * d) >= 1 else uctbx.d_star_sq_as_two_theta(flex.double([1.0 / (d * d)]), lam, deg=True)[0]
        out.append(last if last is not None else 0.0)
    return out


def label(h, k, l):
    t = [h[:12], k[:12], l[:12]]
    if "." in t[0]:
        return "(" + "".join("%7.2f" % float(v) for v in t) + ")"
    return "(" + "".join("%4d" % int(v) for v in t) + ")"


def check_diffractogram(name, block, got, xy):
    where = "%s/%s" % (name, block.name)
    if got.get("read") != ["1"]:
        fail("%s: not read (%s)" % (where, got.get("boxes")))
        return
    if got["boxes"]:
        fail("%s: boxes %s" % (where, got["boxes"]))
    if got["title"] != [gemmi.cif.as_string(block.find_value("_pd_block_id"))]:
        fail("%s: title %s" % (where, got["title"]))
    w = block.find_value("_diffrn_radiation_wavelength")
    profile = next(l for l in loops_of(block) if "_pd_calc_intensity_total" in l.tags)
    tags = profile.tags
    tof = "_pd_meas_time_of_flight" in tags
    if w is not None:
        lam = num(w)
        if got["wave"][0] != "1" or any(f32(v) != f32(lam) for v in got["wave"][1:]):
            fail("%s: wavelength %s, gemmi %s" % (where, got["wave"], w))
    kind = ["0", "1", "0", "1", "t.o.f. (microsec.)"] if tof else ["1", "0", "0", "1", "2 Theta (deg.)"]
    if got["kind"] != kind:
        fail("%s: X kind %s" % (where, got["kind"]))
    cx = tags.index("_pd_meas_time_of_flight" if tof else "_pd_proc_2theta_corrected")
    co = next(tags.index(t) for t in ("_pd_proc_intensity_total", "_pd_meas_intensity_total") if t in tags)
    cc = tags.index("_pd_calc_intensity_total")
    cd = tags.index("_pd_proc_d_spacing") if "_pd_proc_d_spacing" in tags else None
    rows = [r for r in range(profile.length()) if all(profile.val(r, c) != "." for c in range(len(tags)))]
    want = [(num(profile.val(r, cx)), num(profile.val(r, co)), num(profile.val(r, cc)), num(profile.val(r, cd)) if cd is not None else None)
            for r in rows]
    pts = got["point"]
    if len(pts) != len(want):
        fail("%s: %d points, gemmi %d rows without '.'" % (where, len(pts), len(want)))
    for (i, x1, x2, x3, y1, y2, tx), (x, yo, yc, d) in zip(pts, want):
        ok = f32(x1) == f32(x) and x2 == x1 and x3 == x1 and f32(y1) == f32(yo) and f32(y2) == f32(yc)
        if d is not None:
            ok = ok and f32(tx) == f32(d)
        if not ok:
            fail("%s: point %s %s, gemmi %s" % (where, i, (x1, x2, x3, y1, y2, tx), (x, yo, yc, d)))
            break
    # xylib: the same columns (its "." values are 0, so the rows gemmi skips are left out).
    short = lambda t: t[len("_pd_"):]
    cols = {n: xy.get((block.name, short(tags[c]))) for n, c in (("x", cx), ("obs", co), ("calc", cc))}
    if any(v is None or len(v) != profile.length() for v in cols.values()):
        fail("%s: xylib gives no %s columns of %d rows" % (where, [n for n, v in cols.items() if v is None], profile.length()))
    else:
        for (i, x1, _, _, y1, y2, _), r in zip(pts, rows):
            if (f32(x1), f32(y1), f32(y2)) != (f32(cols["x"][r]), f32(cols["obs"][r]), f32(cols["calc"][r])):
                fail("%s: point %s (%s %s %s), xylib %s" % (where, i, x1, y1, y2, [cols[n][r] for n in ("x", "obs", "calc")]))
                break
    # Reflections.
    refl = next((l for l in loops_of(block) if "_refln_d_spacing" in l.tags), None)
    m = refl.length() if refl is not None else 0
    counts = [int(v) for v in got["counts"]]
    n = len(want)
    phases = [1] * m
    if refl is not None and "_pd_refln_phase_id" in refl.tags:
        phases = [int(num(refl.val(r, refl.tags.index("_pd_refln_phase_id")))) for r in range(m)]
    expect = [n, n, n, 0 if tof else m, m if tof else counts[4], max(phases, default=0), 3 if tof else 4]
    if counts != expect:
        fail("%s: counts %s, expected %s (n1 n2 n3 n4 npts nb_phases nb_patterns)" % (where, counts, expect))
    if refl is None:
        return
    col = lambda t: [refl.val(r, refl.tags.index(t)) for r in range(m)]
    hs, ks, ls = col("_refln_index_h"), col("_refln_index_k"), col("_refln_index_l")
    ds = [num(v) for v in col("_refln_d_spacing")]
    f2m, f2c, phc = ([num(v) for v in col(t)] for t in ("_refln_F_squared_meas", "_refln_F_squared_calc", "_refln_phase_calc"))
    positions = [f32(d) for d in ds] if tof else two_theta(ds, num(w))
    if len(got["refl"]) != m:
        fail("%s: %d reflections, gemmi %d" % (where, len(got["refl"]), m))
    for j, (r, pos) in enumerate(zip(got["refl"], positions)):
        _, text, phase, a, b, c, x4 = r
        if text != label(hs[j], ks[j], ls[j]) or int(phase) != phases[j]:
            fail("%s: reflection %d %s phase %s, gemmi %s %d" % (where, j + 1, text, phase, label(hs[j], ks[j], ls[j]), phases[j]))
        if (f32(a), f32(b), f32(c)) != (f32(f2m[j]), f32(f2c[j]), f32(phc[j])):
            fail("%s: reflection %d F2 and phase %s, gemmi %s" % (where, j + 1, (a, b, c), (f2m[j], f2c[j], phc[j])))
        if (f32(x4) != pos) if tof else abs(float(x4) - pos) > 1e-4:
            fail("%s: reflection %d at %s, %s %.6f" % (where, j + 1, x4, "d" if tof else "cctbx", pos))
    if tof:
        if [f32(v[1]) for v in got["dpoint"]] != [f32(d) for (_, _, _, d) in want]:
            fail("%s: the switch to d-spacing does not give the file's d of each point" % where)
        if [f32(v[1]) for v in got["dref"]] != [f32(d) for d in ds]:
            fail("%s: the switch to d-spacing does not show the reflections at their d" % where)
    # bragg.hkl (first diffractogram only): number I6, position F12.4, and
    # F2, F2 and phase as F10.5 fields at the end of the line.
    def f10_5(v):
        t = "%10.5f" % f32(v)
        return t if len(t) == 10 else "*" * 10
    for j, (line,) in enumerate(got["hkl"]):
        ends = [line[-30:-20], line[-20:-10], line[-10:]]
        if int(line[:7]) != j + 1 or abs(float(line[8:20]) - positions[j]) > 1.5e-4 or ends != [
                f10_5(v) for v in (f2m[j], f2c[j], phc[j])]:
            fail("%s: bragg.hkl line %r" % (where, line))
            break


def check_cif(name, path, multi_expected=None):
    pycifrw_agrees(path)
    doc = gemmi.cif.read(path)
    blocks = [b for b in doc if any("_pd_calc_intensity_total" in l.tags for l in loops_of(b))]
    got = run_dump("cif", path)
    xy = xylib_columns(path)
    if len(got) != len(blocks):
        fail("%s: %d diffractograms read, gemmi finds %d" % (name, len(got), len(blocks)))
    for k, (block, g) in enumerate(zip(blocks, got), 1):
        check_diffractogram(name, block, g, xy)
        print("%s/%s: %d points, %d reflections, %d bragg.hkl lines checked" % (
            name, block.name, len(g["point"]), len(g["refl"]), len(g["hkl"])))
        if multi_expected is not None and g.get("multi") != ["1", str(multi_expected), str(k), str(k)]:
            fail("%s: diffractogram %d: multi, nb, current, counter %s" % (name, k, g.get("multi")))
    if got and "hkl" in got[0] and got[0].get("read") == ["1"] and blocks:
        refl = next((l for l in loops_of(blocks[0]) if "_refln_d_spacing" in l.tags), None)
        tof = "_pd_meas_time_of_flight" in next(l for l in loops_of(blocks[0]) if "_pd_calc_intensity_total" in l.tags).tags
        # A time-of-flight file lists no reflection until the switch to d-spacing.
        if len(got[0]["hkl"]) != (refl.length() if refl is not None and not tof else 0):
            fail("%s: bragg.hkl has %d lines" % (name, len(got[0]["hkl"])))


check_cif("single", files["single"])
check_cif("multi", files["multi"], multi_expected=3)
check_cif("tof", files["tof"])
check_cif("real_indices", files["real_indices"])
if "zn_dobdc" in files:
    check_cif("zn_dobdc", files["zn_dobdc"])

# The measured file as it stands: its profile loop has no X item, so it is refused.
if not shared_missing:
    block = gemmi.cif.read(real).sole_block()
    loop = next(l for l in loops_of(block) if "_pd_calc_intensity_total" in l.tags)
    if "_pd_proc_2theta_corrected" in loop.tags or "_pd_meas_time_of_flight" in loop.tags:
        fail("1517474.cif: gemmi finds an X column")
    got = run_dump("cif", real)
    if got[0].get("read") != ["0"] or not any("no X column" in b[1] for b in got[0]["boxes"]):
        fail("1517474.cif: not refused for its missing X column: %s" % got[0])

# ---------------------------------------------------------------- positions list
# A .prf of two wavelengths (layout 3); the list gives d, Q, sin(theta)/lambda, 1/d.
prf = "Positions, two wavelengths\n"
prf += "%3d%7d%12.5f%12.5f%12.5f%12.5f%12.5f\n" % (1, 30, 1.5406, 1.5444, 0, 0, 0)
prf += "12 0 0\n"
prf += " 2Theta\tYobs\tYcalc\tYobs-Ycal\tBackg\tPosr\t(hkl)".ljust(45) + "K\n"
for i in range(30):
    prf += "%12.4f\t%8.0f\t%8.0f\t%8.0f\t%8.0f\n" % (10 + 5 * i, 100 + i, 99 + i, 1.0, 50.0)
for j in range(12):
    prf += "%12.4f%37s%8.1f\t(%3d%3d%3d)\t%3d%3d\n" % (11.3 + 13.7 * j, "", 5.0, j, 1, 0, 0, 1 + j % 2)
got = run_dump("prf", write("positions.prf", prf))[0]
if got.get("read") != ["1"]:
    fail("positions.prf not read: %s" % got.get("boxes"))
lines = [l[0] for l in got["position"]]
if len(lines) != 2 + 12:
    fail("positions list: %d lines" % len(lines))
waves = [float(w[1]) for w in got["wave_of"]]
print("positions list: %d lines, wavelengths %s" % (len(lines) - 2, sorted(set(waves))))
for line, lam in zip(lines[2:], waves):
    f = [float(v) for v in line.split()]
    tt, lam = f[1], float(numpy.float32(lam))
    d = uctbx.two_theta_as_d(tt, lam, deg=True)
    dstar_sq = uctbx.two_theta_as_d_star_sq(flex.double([tt]), lam, deg=True)[0]
    stol = uctbx.d_star_sq_as_stol(flex.double([dstar_sq]))[0]
    q = 4 * numpy.pi * numpy.sin(numpy.radians(tt) / 2) / lam
    want = [d, q, stol, 1.0 / d, lam]
    for name, v, t in zip(("d", "Q", "sin(theta)/lambda", "1/d", "wave"), f[2:7], want):
        if abs(v - t) > 0.6e-5 + 2e-6 * abs(t):
            fail("positions list %r: %s %s, oracle %.6f" % (line, name, v, t))

if failed:
    sys.exit("%d failures" % len(failed))
print("powder CIF profiles: gemmi, PyCifRW, xylib and cctbx agree; positions list agrees with cctbx and numpy")
if shared_missing:
    if os.environ.get("SUITE_REQUIRE_SHARED_DATA") == "1":
        sys.exit("FAILED: the measured files are missing: %s is absent (SUITE_REQUIRE_SHARED_DATA=1 asks for them)"
                 % os.path.dirname(real))
    print("SKIPPED: the measured files are missing: %s is absent (the case of the measured CIF did not run)"
          % os.path.dirname(real))
    sys.exit(77)
