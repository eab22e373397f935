#!/usr/bin/python3
"""The Profiles menu's offset, scalings, shift and normalisation against
numpy float32: random profiles (fixed seed) through each dialog in
profile_ops_tool, the stored values equal to numpy's, value for value.

    profile_ops_oracle.py TOOL"""
import subprocess
import sys

import numpy as np


def run(tool, op, params, profiles):
    lines = [op + " " + " ".join(repr(float(p)) for p in params), str(len(profiles))]
    for x, y, mon in profiles:
        lines.append("%d %r" % (len(x), float(mon)))
        lines.append(" ".join(repr(float(v)) for v in x))
        lines.append(" ".join(repr(float(v)) for v in y))
    out = subprocess.run([tool], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True).stdout
    rows = out.splitlines()
    res = []
    for i in range(len(profiles)):
        x = np.array(rows[3 * i].split(), dtype=np.float32)
        y = np.array(rows[3 * i + 1].split(), dtype=np.float32)
        r = np.array(rows[3 * i + 2].split(), dtype=np.float32)
        res.append((x, y, r))
    return res


def check(name, got, want):
    got = np.asarray(got, dtype=np.float32)
    want = np.asarray(want, dtype=np.float32)
    if got.shape != want.shape or not np.array_equal(got, want):
        k = int(np.argmax(got != want)) if got.shape == want.shape else -1
        print("%s: differs (first at %d: %r vs %r)" % (name, k, got.flat[k], want.flat[k]))
        return 1
    return 0


def main():
    tool = sys.argv[1]
    rng = np.random.default_rng(96)
    profiles = []
    for i in range(3):
        n = 200 + 17 * i
        x = np.sort(rng.uniform(5, 120, n)).astype(np.float32)
        y = rng.uniform(0, 5000, n).astype(np.float32)
        profiles.append((x, y, np.float32(1000 * (i + 1))))
    bad = 0
    f32 = np.float32

    dx, dy = 0.37, -12.5
    for i, (x, y, r) in enumerate(run(tool, "offset", (dx, dy), profiles)):
        bad += check("offset x %d" % i, x, profiles[i][0] + f32(dx))
        bad += check("offset y %d" % i, y, profiles[i][1] + f32(dy))

    for op, axis in (("scalex", 0), ("scaley", 1)):
        ref, p, q = 10.0, 20.0, 22.5
        a = (q - ref) / (p - ref)
        b = ref * (p - q) / (p - ref)
        for i, res in enumerate(run(tool, op, (ref, p, q), profiles)):
            v = profiles[i][axis]
            bad += check("%s %d" % (op, i), res[axis], (a * v.astype(np.float64) + b).astype(np.float32))
            bad += check("%s other axis %d" % (op, i), res[1 - axis], profiles[i][1 - axis])

    nx, ny = 1.25, 100.0
    for i, (x, y, r) in enumerate(run(tool, "shift", (nx, ny), profiles)):
        k = f32(i)
        ex = profiles[i][0] + f32(f32(nx) * k)
        ey = profiles[i][1] + f32(f32(ny) * k)
        bad += check("shift x %d" % i, x, ex)
        bad += check("shift y %d" % i, y, ey)
        bad += check("shift ranges %d" % i, r, [ex.min(), ex.max(), ey.min(), ey.max()])

    # The field left at 0: the average monitor, formed in double.
    avg = sum(float(m) for _, _, m in profiles) / len(profiles)
    for i, (x, y, r) in enumerate(run(tool, "normalize", (0,), profiles)):
        want = (avg * profiles[i][1].astype(np.float64) / float(profiles[i][2])).astype(np.float32)
        bad += check("normalize y %d" % i, y, want)
        bad += check("normalize ranges %d" % i, r[2:], [want.min(), want.max()])
    if bad:
        sys.exit(1)
    print("profile operations: offset, scalings, shift and normalisation equal numpy float32")


main()
