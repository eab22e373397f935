#!/usr/bin/python3
"""Checks Spagorn's core against cctbx and gemmi.

    spagorn_oracle.py DUMP MODE

DUMP is the spagorn_dump program. MODE:
  absences   for every row 15-612 and every hkl with |h|,|k|,|l| <= 6,
             hkl_absenti of the row's whole Hall symbol equals cctbx's
             is_sys_absent (gemmi's GroupOps as a second opinion)
  thpp       thpp.hkl (P 21/n) in the Shelx layout: the 14205 reflections of
             cctbx's hklf4 reader, then the closing 0 0 0 line; the monoclinic
             check ranks P 1 21/n 1 first with the count of cctbx absences
             among weak or not-good reflections, and the whole ranked list is
             that of a Python reading of the check on cctbx absences
  synthetic  build_set lists of nine groups expanded to P1 (absent ones zero):
             the accepted groups, their counts and their order as the Python
             reading gives them; each list's own group among them
  powder     powder files made from build_set of three groups (one line per
             reflection of the primitive Laue class, absent ones zero): good
             lines and accepted rows
             as the Python reading, line positions as cctbx's build_set at
             d_min = 1/(2 s_max), merits and order
  cif        the reflection loops of cu3182Isup2.hkl and of the paracetamol
             CIF read by their names as gemmi reads them
  browse     cell, crystal-system entry and wavelength of cu3182sup1.cif as
             gemmi's read_small_structure and cctbx's crystal_system give them
Exits non-zero and prints the first failures when anything disagrees.
"""
import os
import random
import subprocess
import sys
import tempfile

import numpy as np
from cctbx import crystal, miller, sgtbx, uctbx
from cctbx.array_family import flex
import gemmi
from iotbx import reflection_file_reader

DUMP = sys.argv[1]
MODE = sys.argv[2]
PKG = "/usr/lib/python3/dist-packages"
THPP = PKG + "/smtbx/regression/test_data/thpp.hkl"
CU_HKL = PKG + "/iotbx/regression/data/cu3182Isup2.hkl"
CU_CIF = PKG + "/iotbx/regression/data/cu3182sup1.cif"
PARA = PKG + "/pyobjcryst/tests/testdata/paracetamol_monomethanolate_data_single_crystal.cif"
RANGES = {"M": (15, 162), "O": (163, 409), "T": (410, 494), "R": (495, 526), "H": (527, 553), "C": (554, 612)}
F32 = np.float32
failures = []


def fail(msg):
    failures.append(msg)


def dump(*args):
    r = subprocess.run([DUMP] + [str(a) for a in args], capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("spagorn_dump %s failed: %s" % (" ".join(map(str, args)), r.stderr))
    return r.stdout.splitlines()


def need(path):
    if not os.path.isfile(path):
        sys.exit("oracle data missing: " + path)


def table_rows(first, last):
    rows = {}
    for line in dump("rows", first, last):
        head, hm = line.split("|", 1)
        r, number, hall = head.split(" ", 2)
        rows[int(r)] = (int(number), hall.strip(), hm.strip())
    return rows


def cctbx_group(hall):
    return sgtbx.space_group_info("Hall: " + hall).group()


# ==== a Python reading of the check, on cctbx absences ====

def mark_good(refl, powder, n_sigma, n_fwhm):
    n = len(refl)
    if not powder:
        return [1 if F32(f) > F32(n_sigma) * F32(s) else 0 for (_, f, s, _, _) in refl]
    good = [0] * n
    if n >= 1:
        good[0] = 1
    third = F32(0.33333334)
    for i in range(1, n - 1):
        tt = [F32(refl[j][3]) for j in (i - 1, i, i + 1)]
        fw = [F32(refl[j][4]) for j in (i - 1, i, i + 1)]
        delta = F32(F32(F32(fw[0] + fw[1]) + fw[2]) * F32(n_fwhm)) * third
        if tt[0] < F32(tt[1] - delta) and tt[1] < F32(tt[2] - delta):
            good[i] = 1
    return good


def python_scan(refl, good, system, centred, powder, threshold, rows):
    """The accepted rows with their counts: of each number the setting counting
    most absences (the first of equals), in the place of its first acceptance."""
    out = []
    first, last = RANGES[system]
    for r in range(first, last + 1):
        number, hall, hm = rows[r]
        if not centred and not hm.startswith("P"):
            continue
        g = cctbx_group(hall)
        rejected, n_absent = False, 0
        for (hkl, f, _, _, _), gd in zip(refl, good):
            if powder and not gd:
                continue
            if not g.is_sys_absent(hkl):
                continue
            f = F32(f)
            if f > threshold and gd:
                rejected = True
                break
            if f < threshold or not gd:
                n_absent += 1
        if rejected:
            continue
        same = [c for c in out if c[1] == number]
        if not same:
            out.append([r, number, n_absent])
        elif n_absent > same[0][2]:
            same[0][0], same[0][2] = r, n_absent
    return out


def dump_check(args):
    lines = dump("check", *args)
    head = lines[0].split()
    info = {"n": int(head[1]), "good": int(head[3]), "imax": F32(float(head[5])), "thr": F32(float(head[7]))}
    info["flags"] = [int(c) for c in lines[1].split()[1]] if len(lines[1].split()) > 1 else []
    info["unbuilt"] = [int(l.split()[1]) for l in lines if l.startswith("unbuilt")]
    info["groups"] = [(int(p[1]), int(p[2]), int(p[3]), int(p[4]), float(p[5]))
                      for p in (l.split() for l in lines if l.startswith("group"))]
    return info


def write_shelx(path, refl):
    with open(path, "w") as f:
        for (h, k, l), i, s, _, _ in refl:
            f.write("%4d%4d%4d%8.2f%8.2f\n" % (h, k, l, i, s))


def shelx_values(refl):
    """The values as the file holds them (two decimals)."""
    return [(hkl, float("%.2f" % i), float("%.2f" % s), 0.0, 0.0) for hkl, i, s, _, _ in refl]


def compare_single(label, refl, system, thre, nsig, rows, path):
    got = dump_check([0, path, system, "Y", thre, nsig])
    good = mark_good(refl, False, nsig, 1.5)
    if got["flags"] != good:
        fail("%s: good flags differ" % label)
    imax = F32(0.0)
    for _, f, _, _, _ in refl:
        if F32(f) > imax:
            imax = F32(f)
    thr = F32(F32(F32(thre) * imax) * F32(0.01))
    if got["thr"] != thr:
        fail("%s: threshold %r, expected %r" % (label, got["thr"], thr))
    want = python_scan(refl, good, system, True, False, thr, rows)
    want.sort(key=lambda c: -c[2])  # stable: table order among equal counts
    have = [(g[0], g[1], g[2]) for g in got["groups"]]
    if have != [tuple(c) for c in want]:
        fail("%s: ranked list\n  spagorn %s\n  python  %s" % (label, have[:12], [tuple(c) for c in want][:12]))
    if got["unbuilt"]:
        fail("%s: rows not built %s" % (label, got["unbuilt"]))
    return got


# ==== modes ====

def mode_absences():
    n = 6
    rows = table_rows(15, 612)
    lines = dump("absences", 15, 612, n)
    hkls = [(h, k, l) for h in range(-n, n + 1) for k in range(-n, n + 1) for l in range(-n, n + 1)]
    if len(lines) != 598:
        fail("absences: %d rows, expected 598" % len(lines))
    for line in lines:
        r, bits = line.split()
        r = int(r)
        hall = rows[r][1]
        if bits == "error":
            fail("row %d (%s) does not build" % (r, hall))
            continue
        g = cctbx_group(hall)
        ops = gemmi.symops_from_hall(hall)
        for hkl, b in zip(hkls, bits):
            want = g.is_sys_absent(hkl)
            if (b == "1") != want:
                fail("row %d %s %s: spagorn %s, cctbx %s" % (r, hall, hkl, b, want))
                break
            if ops.is_systematically_absent(list(hkl)) != want:
                fail("row %d %s %s: gemmi and cctbx differ" % (r, hall, hkl))
                break
    # The two 16-character Hall symbols (numbers 153 and 181) are used whole.
    long_ones = sorted(rows[r][0] for r in rows if len(rows[r][1]) == 16)
    if long_ones != [153, 181]:
        fail("16-character Hall symbols of numbers %s, expected 153 and 181" % long_ones)


def mode_thpp():
    need(THPP)
    ma = reflection_file_reader.any_reflection_file(THPP + "=hklf4").as_miller_arrays()[0]
    got = dump("read", 0, THPP)
    head = got[0].split()
    n = int(head[1])
    if n != ma.size() + 1 or ma.size() != 14205:
        fail("thpp: %d reflections read, cctbx %d (+ the closing line)" % (n, ma.size()))
    for line, hkl, f, s in zip(got[1:], ma.indices(), ma.data(), ma.sigmas()):
        p = line.split()
        if tuple(map(int, p[:3])) != hkl or F32(float(p[3])) != F32(f) or F32(float(p[4])) != F32(s):
            fail("thpp: %s read as %s" % ((hkl, f, s), line))
            break
    if got[-1].split()[:5] != ["0", "0", "0", "0", "0"]:
        fail("thpp: the closing line is not the last reflection: " + got[-1])
    refl = [(h, f, s, 0.0, 0.0) for h, f, s in zip(ma.indices(), ma.data(), ma.sigmas())] + [((0, 0, 0), 0.0, 0.0, 0.0, 0.0)]
    rows = table_rows(15, 162)
    res = compare_single("thpp", refl, "M", 3.0, 3.0, rows, THPP)
    if not res["groups"]:
        fail("thpp: no group accepted")
        return
    top = res["groups"][0]
    if rows[top[0]][2] != "P 1 21/N 1":
        fail("thpp: %s ranked first" % rows[top[0]][2])
    # Its count: cctbx's absences among weak or not-good reflections.
    thr, good = res["thr"], res["flags"]
    flags = ma.customized_copy(space_group_info=sgtbx.space_group_info("P 1 21/n 1")).sys_absent_flags().data()
    count = sum(1 for fl, f, gd in zip(flags, ma.data(), good) if fl and (F32(f) < thr or not gd))
    if top[2] != count:
        fail("thpp: P 1 21/n 1 counts %d, cctbx %d" % (top[2], count))


SYNTHETIC = [
    ("P 1 21/c 1", "M", (5.1, 6.3, 7.4, 90, 101.5, 90)),
    ("C 1 2/c 1", "M", (9.8, 6.1, 7.9, 90, 112.3, 90)),
    ("P n m a", "O", (5.6, 7.7, 5.4, 90, 90, 90)),
    ("P b c a", "O", (8.1, 9.3, 10.2, 90, 90, 90)),
    ("I 41/a m d :2", "T", (6.6, 6.6, 9.9, 90, 90, 90)),
    ("R -3 c :H", "R", (5.0, 5.0, 13.7, 90, 90, 120)),
    ("P 63/m m c", "H", (3.2, 3.2, 5.2, 90, 90, 120)),
    ("F d -3 m :2", "C", (8.1, 8.1, 8.1, 90, 90, 90)),
    ("I a -3 d", "C", (12.3, 12.3, 12.3, 90, 90, 90)),
]


def mode_synthetic():
    rng = random.Random(1703)
    tmp = tempfile.mkdtemp(prefix="spagorn_oracle_")
    for symbol, system, cell in SYNTHETIC:
        sgi = sgtbx.space_group_info(symbol)
        g = sgi.group()
        p1 = miller.build_set(crystal.symmetry(unit_cell=cell, space_group_symbol="P 1"), anomalous_flag=False,
                              d_min=1.6)
        refl = []
        for hkl in p1.indices():
            if g.is_sys_absent(hkl):
                refl.append((hkl, 0.0, 1.0, 0, 0))
            else:
                refl.append((hkl, rng.uniform(50.0, 5000.0), rng.uniform(1.0, 5.0), 0, 0))
        path = os.path.join(tmp, "syn.hkl")
        write_shelx(path, refl)
        rows = table_rows(*RANGES[system])
        label = "synthetic %s" % symbol
        res = compare_single(label, shelx_values(refl), system, 3.0, 3.0, rows, path)
        hall = sgi.type().hall_symbol()
        accepted = [cctbx_group(rows[c[0]][1]) for c in res["groups"]]
        if not any(a == g for a in accepted) and not any(a.type().number() == g.type().number() for a in accepted):
            fail("%s: its own group (%s) not accepted" % (label, hall))
    for f in os.listdir(tmp):
        os.remove(os.path.join(tmp, f))
    os.rmdir(tmp)


POWDER = [
    ("P n m a", "P m m m", "O", (5.61, 7.73, 5.42, 90, 90, 90), 1.5406, 70.0),
    ("I 41/a m d :2", "P 4/m m m", "T", (6.61, 6.61, 9.93, 90, 90, 90), 1.5406, 80.0),
    ("F d -3 m :2", "P m -3 m", "C", (8.09, 8.09, 8.09, 90, 90, 90), 1.5406, 100.0),
]


def positions(cell, hall, s_max):
    cs = crystal.symmetry(unit_cell=cell, space_group_info=sgtbx.space_group_info("Hall: " + hall))
    ms = miller.build_set(cs, anomalous_flag=False, d_min=1.0 / (2.0 * s_max) * 0.999)
    s = sorted(0.5 / d for d in ms.d_spacings().data())
    s = [v for v in s if 0.01 <= v <= s_max]
    for v in s:
        if abs(v - s_max) < 1e-6:
            sys.exit("powder fixture: a reflection at s_max; choose another angle")
    gaps = [b - a for a, b in zip(s, s[1:])]
    for gp in gaps:
        if 0.99e-4 < gp < 1.01e-4:  # single precision decides these: the fixture avoids them
            sys.exit("powder fixture: a gap of %.7f in %s; choose another cell" % (gp, hall))
    return 1 + sum(1 for gp in gaps if gp >= 1e-4)


def mode_powder():
    rng = random.Random(1704)
    tmp = tempfile.mkdtemp(prefix="spagorn_oracle_")
    for symbol, laue, system, cell, lam, angm in POWDER:
        g = sgtbx.space_group_info(symbol).group()
        uc = uctbx.unit_cell(cell)
        lines = []
        # One line per reflection of the primitive Laue class; absent ones with zero intensity.
        p1 = miller.build_set(crystal.symmetry(unit_cell=cell, space_group_symbol=laue), anomalous_flag=False,
                              d_min=lam / (2.0 * np.sin(np.radians((angm + 5.0) / 2.0))))
        for hkl, d in zip(p1.indices(), p1.d_spacings().data()):
            tt = 2.0 * np.degrees(np.arcsin(lam / (2.0 * d)))
            inten = 0.0 if g.is_sys_absent(hkl) else rng.uniform(10.0, 1000.0)
            lines.append((tt, hkl, inten))
        lines.sort()
        refl = []
        path = os.path.join(tmp, "pow.hkl")
        with open(path, "w") as f:
            f.write("Pattern of %s made by the oracle\n%d\n" % (symbol, len(lines)))
            for tt, (h, k, l), inten in lines:
                f.write("%d %d %d 1 %.4f %.4f %.4f %.4f\n" % (h, k, l, inten, 1.0, tt, 0.02))
                refl.append(((h, k, l), float("%.4f" % inten), 1.0, float("%.4f" % tt), 0.02))
        limit = [r for r in refl if F32(r[3]) <= F32(F32(angm) + F32(F32(1.5) * F32(0.02)))]
        refl = refl[:len(limit)] if len(limit) < len(refl) else refl
        args = ["p", path, system, "Y", 3.0, 3.0, lam] + list(cell) + [angm, 1.5]
        got = dump_check(args)
        label = "powder %s" % symbol
        if got["n"] != len(refl):
            fail("%s: %d reflections kept, expected %d" % (label, got["n"], len(refl)))
            continue
        good = mark_good(refl, True, 3.0, 1.5)
        if got["flags"] != good:
            fail("%s: good flags differ" % label)
        rows = table_rows(*RANGES[system])
        want = python_scan(refl, good, system, True, True, got["thr"], rows)
        s_max = float(F32(np.sin(np.radians(F32(angm) * F32(0.5)))) / F32(lam))
        for c in want:
            c.append(positions(uc, rows[c[0]][1], s_max))
        most = max(c[3] for c in want)
        want.sort(key=lambda c: c[3])
        have = [(g_[0], g_[1], g_[2], g_[3]) for g_ in got["groups"]]
        if have != [tuple(c) for c in want]:
            fail("%s: ranked list\n  spagorn %s\n  python  %s" % (label, have[:10], [tuple(c) for c in want][:10]))
        for g_ in got["groups"]:
            if abs(g_[4] - most / g_[3]) > 1e-5 * most:
                fail("%s: merit of row %d is %g, expected %g" % (label, g_[0], g_[4], most / g_[3]))
        own = [c for c in got["groups"] if cctbx_group(rows[c[0]][1]).type().number() == g.type().number()]
        if not own:
            fail("%s: its own group not accepted" % label)
    for f in os.listdir(tmp):
        os.remove(os.path.join(tmp, f))
    os.rmdir(tmp)


def mode_cif():
    for path in (CU_HKL, PARA):
        need(path)
        block = gemmi.cif.read(path).sole_block()
        t = block.find("_refln_", ["index_h", "index_k", "index_l", "F_squared_meas", "F_squared_sigma"])
        want = []
        for row in t:
            hkl = tuple(int(row[i]) for i in range(3))
            if hkl == (0, 0, 0):
                break
            want.append((hkl, F32(gemmi.cif.as_number(row[3])), F32(gemmi.cif.as_number(row[4]))))
        got = dump("read", 2, path)
        n = int(got[0].split()[1])
        if n != len(want) or n < 100:
            fail("%s: %d reflections, gemmi %d" % (os.path.basename(path), n, len(want)))
        for line, (hkl, f, s) in zip(got[1:], want):
            p = line.split()
            if tuple(map(int, p[:3])) != hkl or F32(float(p[3])) != f or F32(float(p[4])) != s:
                fail("%s: %s read as %s" % (os.path.basename(path), (hkl, f, s), line))
                break


def mode_browse():
    need(CU_CIF)
    got = dict(l.split(" ", 1) for l in dump("browse", CU_CIF))
    doc = gemmi.cif.read(CU_CIF)
    block = [b for b in doc if b.find_value("_cell_length_a")][0]
    st = gemmi.make_small_structure_from_block(block)
    c = st.cell
    want = [c.a, c.b, c.c, c.alpha, c.beta, c.gamma]
    have = [float(v) for v in got["cell"].split()]
    if len(have) != 6 or any(abs(a - b) > 1e-4 for a, b in zip(have, want)):
        fail("browse: cell %s, gemmi %s" % (got["cell"], want))
    system = sgtbx.space_group_info(st.spacegroup_hm).group().crystal_system()
    names = ["Monoclinic", "Orthorhombic", "Tetragonal", "Trigonal", "Hexagonal", "Cubic"]
    entry = names.index(system) + 1 if system in names else 0
    if int(got["entry"]) != entry:
        fail("browse: entry %s, cctbx %s (%d)" % (got["entry"], system, entry))
    wave = gemmi.cif.as_number(block.find_value("_diffrn_radiation_wavelength"))
    if abs(float(got["wave"]) - wave) > 1e-6:
        fail("browse: wavelength %s, gemmi %g" % (got["wave"], wave))


MODES = {"absences": mode_absences, "thpp": mode_thpp, "synthetic": mode_synthetic, "powder": mode_powder,
         "cif": mode_cif, "browse": mode_browse}
if MODE not in MODES:
    sys.exit("unknown mode " + MODE)
MODES[MODE]()
if failures:
    print("\n".join(failures[:20]))
    print("%d failure(s)" % len(failures))
    sys.exit(1)
print("spagorn oracle %s: agrees" % MODE)
