#!/usr/bin/python3
"""Writes Muldex's two example jobs (the fixed .sat layout) from cctbx:

  supercell_213.sat  superstructure peaks of the multiple 2a x 1b x 3c of an
                     orthorhombic cell (4.1 x 5.3 x 3.7 A): the reflections of the
                     supercell in P 1 (miller.build_set) less those the basic
                     cell indexes, the 20 lowest distinct 2-theta positions;
                     the search tries the multiples up to 4 x 4 x 4.
  kvector_mono.sat   magnetic satellites |H +- k| of a monoclinic cell
                     (4.830 x 5.762 x 4.994 A, beta 91.08) for k = (0.225, 1/2, 0.45),
                     the 14 lowest that fall on no parent; the k search on a given
                     grid of 40 divisions along each axis of 0..1.

    make_muldex_examples.py [OUT_DIR]   (default: examples/muldex)
"""
import math
import pathlib
import sys

from cctbx import crystal, miller, uctbx

ROOT = pathlib.Path(__file__).resolve().parent.parent


def tth(dstar, lam):
    return 2 * math.degrees(math.asin(lam * dstar / 2))


def supercell_peaks(basic, mult, lam, count, gap=0.004):
    a, b, c, al, be, ga = basic
    sup = uctbx.unit_cell((a * mult[0], b * mult[1], c * mult[2], al, be, ga))
    d_min = lam / 2 / math.sin(math.radians(70))
    ms = miller.build_set(crystal.symmetry(sup, "P 1"), anomalous_flag=False, d_min=d_min)
    fund, extra = [], []
    for (h, k, l), d in zip(ms.indices(), ms.d_spacings().data()):
        (fund if h % mult[0] == 0 and k % mult[1] == 0 and l % mult[2] == 0 else extra).append(1 / d)
    extra.sort()
    out = []
    for q in extra:
        if any(abs(q - f) < gap for f in fund) or any(abs(q - o) < gap for o in out):
            continue
        out.append(q)
        if len(out) == count:
            break
    return out


def satellites(cell, k, lam, count, gap=0.003):
    g = uctbx.unit_cell(cell).reciprocal_metrical_matrix()  # g11 g22 g33 g12 g13 g23

    def modulus(x, y, z):
        return math.sqrt(g[0] * x * x + g[1] * y * y + g[2] * z * z +
                         2 * (g[3] * x * y + g[4] * x * z + g[5] * y * z))

    parents, sats = [], []
    r = range(-6, 7)
    for h in r:
        for kk in r:
            for l in r:
                parents.append(modulus(h, kk, l))
                for s in (1, -1):
                    v = (h + s * k[0], kk + s * k[1], l + s * k[2])
                    sats.append(modulus(*v))
    sats.sort()
    out = []
    for q in sats:
        if q < 0.05 or lam * q / 2 > 0.9:
            continue
        if any(abs(q - p) < gap for p in parents) or any(abs(q - o) < gap for o in out):
            continue
        out.append(q)
        if len(out) == count:
            break
    return out


def supercell_job():
    basic, lam = (4.1, 5.3, 3.7, 90, 90, 90), 1.5406
    peaks = supercell_peaks(basic, (2, 1, 3), lam, 20)
    lines = ["Superstructure peaks of a 2a x b x 3c multiple (orthorhombic 4.1 x 5.3 x 3.7 A)",
             "!  Nobser   TOL   Nsol  Idat  Ind  K_VT",
             "%6d %8.3f %5d %5d %4d %4d" % (len(peaks), 0.02, 10, 1, 3, 0),
             "!   a        b        c      alpha   beta   gamma   Lambda",
             "%8.4f %8.4f %8.4f %7.2f %7.2f %7.2f %9.5f" % (basic + (lam,)),
             "!  2theta of the superstructure peaks"]
    lines += ["%10.4f" % tth(q, lam) for q in peaks]
    lines += ["!  IAmax IBmax ICmax", "   4 4 4"]
    return lines


def kvector_job():
    cell, lam, k = (4.830, 5.762, 4.994, 90.0, 91.08, 90.0), 2.4, (0.225, 0.5, 0.45)
    sats = satellites(cell, k, lam, 14)
    lines = ["Magnetic satellites of k = (0.225, 1/2, 0.45), monoclinic cell, neutrons 2.4 A",
             "!  Nobser   TOL   Nsol  Idat  Ind  K_VT",
             "%6d %8.3f %5d %5d %4d %4d" % (len(sats), 0.03, 5, 1, 1, 1),
             "!   a        b        c      alpha   beta   gamma   Lambda",
             "%8.4f %8.4f %8.4f %7.2f %7.2f %7.2f %9.5f" % (cell + (lam,)),
             "!  2theta of the satellites"]
    lines += ["%10.4f" % tth(q, lam) for q in sats]
    lines += ["!  Lattice_Type  Harmonics", "   1  0",
              "!  axe,x=y,z=0,y=z,x=0,x=z,y=0, Conditions",
              "   0  0  0  0  0  0  0  1",
              "!  Kx_min Kx_max Ky_min Ky_max Kz_min Kz_max", "   0 1 0 1 0 1",
              "!  ndiv_a ndiv_b ndiv_c", "   40 40 40",
              "!  R_admis", "   2.0"]
    return lines


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "examples" / "muldex"
    out.mkdir(parents=True, exist_ok=True)
    (out / "supercell_213.sat").write_text("\n".join(supercell_job()) + "\n")
    (out / "kvector_mono.sat").write_text("\n".join(kvector_job()) + "\n")


if __name__ == "__main__":
    main()
