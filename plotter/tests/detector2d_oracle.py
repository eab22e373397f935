#!/usr/bin/python3
"""The 2D-detector mode's h, k, l read-out against numpy: for three
orientations (a near-diagonal UB, a rotated one, a triclinic one) and pixels
over the whole 32 x 32 frame, the three numbers the status bar shows (3F10.3)
equal numpy.linalg.solve(UB, z1) to the read-out's rounding, z1 being the
pixel's scattering vector as the instrument library gives it.

    detector2d_oracle.py TOOL"""
import subprocess
import sys

import numpy as np

CASES = [
    (1.25, [0.10, 0.01, 0.0, -0.02, 0.12, 0.01, 0.0, 0.03, 0.15], [10.5, 20.25, 30.125, 60.25, 0]),
    (0.84, [0.0707, -0.0707, 0.0, 0.0707, 0.0707, 0.0, 0.0, 0.0, 0.2], [45.0, 10.0, 15.0, 35.0, 0]),
    (1.54, [0.131, 0.022, -0.041, -0.017, 0.088, 0.052, 0.030, -0.061, 0.104], [-70.0, 55.0, -12.5, 80.0, 0]),
]
PIXELS = [(i, j) for i in (1, 5, 16, 27, 32) for j in (1, 9, 16, 24, 32)]


def main():
    tool = sys.argv[1]
    worst = 0.0
    for wave, ub, angles in CASES:
        text = "%r\n%s\n%s\n%s\n" % (wave, " ".join(map(repr, ub)), " ".join(map(repr, angles)),
                                     "\n".join("%d %d" % p for p in PIXELS))
        out = subprocess.run([tool], input=text, capture_output=True, text=True, check=True).stdout.split("\n")
        rows = [l.split() for l in out if l.strip()]
        assert len(rows) == len(PIXELS), (len(rows), out[:3])
        UB = np.array(ub, dtype=np.float32).astype(np.float64).reshape(3, 3)
        for r, (i, j) in zip(rows, PIXELS):
            assert (int(r[0]), int(r[1])) == (i, j), r
            shown = np.array([float(v) for v in r[2:5]])
            z1 = np.array([float(v) for v in r[5:8]])
            want = np.linalg.solve(UB, z1)
            err = np.max(np.abs(shown - want))
            worst = max(worst, err)
            # F10.3 rounds to 5E-4; single precision adds a little on |h| < 20.
            assert err <= 5.0e-4 + 2.0e-6 * max(1.0, np.max(np.abs(want))), (wave, i, j, shown, want)
    print("h k l of %d pixels in %d orientations: largest difference %.2e" % (len(PIXELS), len(CASES), worst))


main()
