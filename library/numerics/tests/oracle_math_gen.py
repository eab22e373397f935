"""Bessel functions of math_gen against scipy.special.jv.

Usage: oracle_math_gen.py <math_gen_dump executable>
The dump program writes n, x, Jn(x) for n = 0..10 and x in [-50, 50]
(step 0.1) when MATH_GEN_DUMP names a file; every value must agree with
scipy within the accuracy of the rational approximations.
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
import scipy.special

TOLERANCE = 5.0e-7  # absolute: the approximations of J0 and J1 hold to about 2e-7


def main():
    exe = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "bessel.txt")
        env = dict(os.environ, MATH_GEN_DUMP=path)
        subprocess.run([exe], env=env, check=True, stdout=subprocess.DEVNULL)
        data = np.loadtxt(path)
    if data.shape[0] != 11 * 1001:
        print(f"expected {11 * 1001} rows, got {data.shape[0]}")
        return 1
    n = data[:, 0].astype(int)
    x = data[:, 1]
    got = data[:, 2]
    want = scipy.special.jv(n, x)
    err = np.abs(got - want)
    worst = int(np.argmax(err))
    print(f"max |error| {err[worst]:.3g} at n={n[worst]}, x={x[worst]:.3g}")
    bad = np.nonzero(err > TOLERANCE)[0]
    for i in bad[:20]:
        print(f"n={n[i]} x={x[i]:.9g}: got {got[i]:.9g}, scipy {want[i]:.9g}")
    return 1 if bad.size else 0


if __name__ == "__main__":
    sys.exit(main())
