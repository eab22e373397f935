#!/usr/bin/python3
"""Writes Lumbrix jobs made from known structures: a control file (.CDR), the
single-crystal amplitudes (.HKL) with redundant equivalents, Friedel mates and
a few absent reflections among them, the powder lines of the same amplitudes
(.POW: d and multiplicities from cctbx, overlap groups of reflections whose
2-theta at 1.54 A differ by less than 0.03 degrees, each line with its group's
F = sqrt(sum m |F|^2), in increasing group number), and the true model (.XYZ:
one line per atom, element x y z), from cctbx's random structures with fixed
seeds and from the thpp structure of python3-cctbx's smtbx data.

    make_lumbrix_jobs.py OUTDIR [NAME ...]     (no name: every job of JOBS)

Run with Debian's python3 (cctbx imports only there). Used by the oracle
tests and for the bundled example.
"""
import math
import os
import random
import sys

from cctbx import adptbx, miller, sgtbx
from cctbx.array_family import flex
from cctbx.development import random_structure

CENTRING = {"P": 1, "A": 2, "B": 3, "C": 4, "F": 5, "I": 6, "R": 7}

# name: space group, elements of the asymmetric unit, d_min, B, scale, seed.
JOBS = {
    "p21c": ("P 1 21/c 1", ["C"] * 6 + ["N", "O"], 0.9, 3.0, 2.5, 11),
    "p212121": ("P 21 21 21", ["C"] * 8 + ["O"] * 2, 0.9, 3.0, 1.7, 12),
    "p1bar": ("P -1", ["C"] * 10 + ["O"] * 2, 0.9, 2.5, 3.0, 13),
    "p21": ("P 1 21 1", ["C"] * 8 + ["O"] * 2, 0.9, 3.0, 1.0, 14),
    "p1121": ("P 1 1 21", ["C"] * 6 + ["O"], 1.0, 3.0, 1.0, 15),
    "p2111": ("P 21 1 1", ["C"] * 6 + ["O"], 1.0, 3.0, 1.0, 16),
    "c2c": ("C 1 2/c 1", ["C"] * 6 + ["O"], 0.9, 3.0, 1.0, 17),
    "pbca": ("P b c a", ["C"] * 6 + ["N"], 1.0, 3.0, 1.0, 18),
    "pna21": ("P n a 21", ["C"] * 6 + ["O"], 1.0, 3.0, 1.0, 19),
    "p1": ("P 1", ["C"] * 8, 1.0, 3.0, 1.0, 20),
    "r3bar": ("R -3 :H", ["C"] * 5 + ["O"], 1.0, 3.0, 1.0, 21),
    "i41a": ("I 41/a :2", ["C"] * 5 + ["O"], 1.0, 3.0, 1.0, 22),
    "p4": ("P 4", ["C"] * 10 + ["O"] * 2, 0.9, 3.0, 1.0, 23),
    "p4mm": ("P 4 m m", ["C"] * 5 + ["O"], 1.0, 3.0, 1.0, 24),
    "p3": ("P 3", ["C"] * 6, 1.0, 3.0, 1.0, 25),
    "p3m1": ("P 3 m 1", ["C"] * 6, 1.0, 3.0, 1.0, 26),
    "p31m": ("P 3 1 m", ["C"] * 6, 1.0, 3.0, 1.0, 27),
    "p6": ("P 6", ["C"] * 6, 1.0, 3.0, 1.0, 28),
    "p622": ("P 6 2 2", ["C"] * 6, 1.0, 3.0, 1.0, 29),
    "pa3": ("P a -3", ["C"] * 4 + ["O"], 1.0, 3.0, 1.0, 30),
    "fm3m": ("F m -3 m", ["Fe", "O"], 1.0, 3.0, 1.0, 31),
    "im3": ("I m -3", ["C"] * 4 + ["O"], 1.0, 3.0, 1.0, 32),
    "thpp": ("thpp", [], 0.9, 3.0, 1.5, 33),
}


# Jobs of the end-to-end cases beside those of JOBS: a heavy-atom structure
# and a 14-atom one for the partial-structure, Fourier-recycling and
# fixed-phase runs.
SOLVE_JOBS = {
    "heavy": ("P -1", ["Fe"] + ["C"] * 20, 0.9, 3.0, 1.0, 40),
    "p212121x14": ("P 21 21 21", ["C"] * 12 + ["O"] * 2, 0.9, 3.0, 1.0, 41),
}


THPP = "/usr/lib/python3/dist-packages/smtbx/regression/test_data/thpp.cif"


def structure(sg, elements, b_iso, seed):
    if sg == "thpp":  # python3-cctbx's thpp structure (P 21/n), read where the package keeps it
        import iotbx.cif
        xs = list(iotbx.cif.reader(file_path=THPP).build_crystal_structures().values())[0]
        xs.convert_to_isotropic()
        xs.set_b_iso(value=b_iso)
        return xs
    random.seed(seed)
    flex.set_random_seed(seed)
    sgi = sgtbx.space_group_info(sg)
    xs = random_structure.xray_structure(space_group_info=sgi, elements=elements, volume_per_atom=18,
                                         min_distance=1.3, general_positions_only=True, use_u_iso=True, random_u_iso=False,
                                         u_iso=adptbx.b_as_u(b_iso))
    return xs


def operator_lines(g):
    if g.is_centric() and not g.is_origin_centric():
        raise ValueError("centric groups need the inversion at the origin")
    return [op.as_xyz().upper() for op in g.smx()]


def cdr_text(title, xs, namelist="&CONTROL /"):
    g = xs.space_group()
    uc = xs.unit_cell().parameters()
    latt = CENTRING[g.conventional_centring_type_symbol()]
    if g.is_centric():
        latt = -latt
    lines = [title, "CELL", " %.4f %.4f %.4f %.3f %.3f %.3f" % uc, "LATT", " %d" % latt, "SYMM"]
    lines += operator_lines(g)
    lines.append("CONT")
    from cctbx.eltbx import tiny_pse
    content = xs.unit_cell_content()
    for el in sorted(content, key=lambda e: tiny_pse.table(e).atomic_number()):
        lines.append(" %d %d" % (tiny_pse.table(el).atomic_number(), round(content[el])))
    lines.append(namelist)
    return "\n".join(lines) + "\n"


def amplitudes(xs, d_min, scale):
    ms = miller.build_set(xs, anomalous_flag=False, d_min=d_min)
    f = ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc().amplitudes()
    return f.customized_copy(data=f.data() * scale)


def hkl_records(xs, f, seed, redundant=True, absents=True):
    """Measurements: every unique reflection once in a random equivalent, some
    twice more (an equivalent and a Friedel mate, F off by up to 1 %), and a few
    absent reflections with small F."""
    rnd = random.Random(seed)
    g = xs.space_group()
    out = []
    for h, F in zip(f.indices(), f.data()):
        equivs = miller.sym_equiv_indices(g, h)
        members = [tuple(int(x) for x in equivs(i).h()) for i in range(equivs.multiplicity(False))]
        members += [tuple(-x for x in m) for m in members]
        sig = 0.02 * F + 0.5
        out.append((rnd.choice(members), F, sig))
        if redundant and rnd.random() < 0.5:
            out.append((rnd.choice(members), F * (1 + rnd.uniform(-0.01, 0.01)), sig))
            out.append((tuple(-x for x in rnd.choice(members)), F * (1 + rnd.uniform(-0.01, 0.01)), sig))
    if absents:
        uc = xs.unit_cell()
        d_min = f.d_min()
        lim = [int(2 * p / d_min) + 1 for p in uc.parameters()[:3]]
        found = []
        for h0 in range(-lim[0], lim[0] + 1):
            for k0 in range(-lim[1], lim[1] + 1):
                for l0 in range(0, lim[2] + 1):
                    h = (h0, k0, l0)
                    if h == (0, 0, 0) or uc.d(h) < d_min:
                        continue
                    if g.is_sys_absent(h):
                        found.append(h)
        rnd.shuffle(found)
        for h in found[:25]:
            out.append((h, rnd.uniform(0.5, 3.0), 1.0))
    rnd.shuffle(out)
    return out


def pow_lines(f, wavelength=1.54, delta=0.03):
    """Powder lines of the amplitudes f (a cctbx miller array without anomalous
    pairs): the unique reflections by decreasing d (increasing 2-theta) in
    overlap groups, a line joining the group of the line before it when their
    2-theta differ by less than delta degrees; each line with its group's
    F = sqrt(sum m |F|^2) over the group's members, its multiplicity, the
    group's size and number, 2-theta and d."""
    mult = f.multiplicities().data()
    rows = []
    for h, F, m, d in zip(f.indices(), f.data(), mult, f.d_spacings().data()):
        tt = 2 * math.degrees(math.asin(wavelength / (2 * d)))
        rows.append((tt, tuple(h), F, m, d))
    rows.sort(key=lambda r: (r[0], r[1]))
    groups = []
    for r in rows:
        if groups and r[0] - groups[-1][-1][0] < delta:
            groups[-1].append(r)
        else:
            groups.append([r])
    out = []
    for g, members in enumerate(groups, 1):
        fg = math.sqrt(sum(m * F * F for _, _, F, m, _ in members))
        for tt, h, F, m, d in members:
            out.append((h, fg, m, len(members), g, tt, d))
    return out


def pow_records(xs, d_min, scale=1.0, wavelength=1.54, delta=0.03):
    """Powder lines of a structure to d_min (see pow_lines), amplitudes times scale."""
    return pow_lines(amplitudes(xs, d_min, scale), wavelength, delta)


def write_pow(path, recs):
    """A .POW file: h k l F m n g 2-theta d, one line a reflection."""
    with open(path, "w") as fh:
        for h, fg, m, n, g, tt, d in recs:
            fh.write("%4d %4d %4d %12.3f %3d %3d %5d %9.4f %10.5f\n" % (h + (fg, m, n, g, tt, d)))


def equipartitioned(xs, recs):
    """The amplitudes of a .POW's lines with each group's intensity shared
    equally among its members' reflections: |F|^2 = F_group^2 / sum m (a
    cctbx miller array of the unique reflections)."""
    total = {}
    for h, fg, m, n, g, tt, d in recs:
        total[g] = total.get(g, 0) + m
    ms = miller.set(xs.crystal_symmetry(), flex.miller_index([r[0] for r in recs]), anomalous_flag=False)
    data = flex.double([r[1] / math.sqrt(total[r[4]]) for r in recs])
    return miller.array(ms, data=data)


def write_job(outdir, name, sg, elements, d_min, b_iso, scale, seed, namelist="&CONTROL /"):
    xs = structure(sg, elements, b_iso, seed)
    f = amplitudes(xs, d_min, scale)
    recs = hkl_records(xs, f, seed)
    os.makedirs(outdir, exist_ok=True)
    base = os.path.join(outdir, name.upper())
    with open(base + ".CDR", "w") as fh:
        fh.write(cdr_text("%s: random %s structure, seed %d" % (name, sg, seed), xs, namelist))
    with open(base + ".HKL", "w") as fh:
        for h, F, s in recs:
            fh.write("%4d %4d %4d %10.2f %8.2f\n" % (h + (F, s)))
    with open(base + ".XYZ", "w") as fh:
        for sc in xs.scatterers():
            fh.write("%s %.6f %.6f %.6f\n" % ((sc.element_symbol(),) + tuple(sc.site)))
    write_pow(base + ".POW", pow_lines(f))
    return xs, f, recs


def main():
    outdir = sys.argv[1]
    names = sys.argv[2:] or list(JOBS)
    for n in names:
        write_job(outdir, n, *(JOBS.get(n) or SOLVE_JOBS[n]))


if __name__ == "__main__":
    main()

