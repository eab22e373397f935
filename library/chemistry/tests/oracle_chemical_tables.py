"""Checks the element and X-ray form-factor tables against cctbx.eltbx."""
import subprocess
import sys

from cctbx.eltbx import neutron, tiny_pse, xray_scattering

out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
bad = []


def it1992_label(key):
    # "fe+2" -> "Fe2+", "cv" -> "Cval", "siv" -> "Sival"
    special = {"cv": "Cval", "siv": "Sival"}
    if key in special:
        return special[key]
    for sign in "+-":
        if sign in key:
            el, q = key.split(sign)
            return el.capitalize() + q + sign
    return key.capitalize()


grid = [0.05 * i for i in range(41)]  # sin(theta)/lambda up to 2 1/A
xray_rows = 0
for line in out.splitlines():
    f = line.split("\t")
    if f[0] == "X":
        xray_rows += 1
        key, z = f[1], int(f[2])
        a = [float(x) for x in f[3:7]]
        b = [float(x) for x in f[7:11]]
        c = float(f[11])
        if key in ("o-2", "ze", "d"):  # the table's own rows, not from IT92
            continue
        gauss = xray_scattering.it1992(it1992_label(key), True).fetch()
        for s in grid:
            ours = sum(ai * __import__("math").exp(-bi * s * s) for ai, bi in zip(a, b)) + c
            ref = gauss.at_stol(s)
            if abs(ours - ref) > 1e-4 * max(1.0, abs(ref)):
                bad.append("form factor %s at s=%.2f: %g, cctbx %g" % (key, s, ours, ref))
                break
        charge = 0
        for sign, mult in (("+", 1), ("-", -1)):
            if sign in key:
                charge = mult * int(key.split(sign)[1])
        if abs(sum(a) + c - (z - charge)) > 0.06:
            bad.append("electron count of %s: %g, expected %d" % (key, sum(a) + c, z - charge))
    elif f[0] == "E":
        sym, z, weight, b, absorption = f[1], int(f[2]), float(f[3]), float(f[4]), float(f[5])
        if z > 103 or sym in ("BS", "ZE", "D", "PU") or weight == 0:
            continue
        label = sym.capitalize()
        if z <= 98 and weight not in (97, 145, 209, 210, 222, 223, 227, 244, 243, 247, 251, 254, 257, 258, 255, 260):
            ref = tiny_pse.table(label).weight()
            if abs(ref - weight) > 0.05:
                bad.append("atomic weight of %s: %g, cctbx %g" % (sym, weight, ref))
        try:
            nt = neutron.neutron_news_1992_table(label, True)
        except (RuntimeError, ValueError):  # elements the 1992 table lacks
            continue
        if abs(nt.bound_coh_scatt_length().real / 10 - b) > 1e-4 and sym not in ("RA", "PA", "NP", "AM", "CM"):
            bad.append("scattering length of %s: %g, cctbx %g" % (sym, b, nt.bound_coh_scatt_length().real / 10))

if xray_rows != 214:
    bad.append("X-ray rows: %d" % xray_rows)
for b in bad:
    print(b)
print("%d differences" % len(bad))
sys.exit(1 if bad else 0)
