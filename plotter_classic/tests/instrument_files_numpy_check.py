"""The DMC/HRPT counts-then-sigmas file (format 8) and the PANalytical CSV
export (format 13) as the plotter's readers stored them (dumps written by
vexmira_tests) against numpy in float32: the point count from the range line,
every X, Y and sigma (the file's sigma, or sqrt(|Y|); 1.0 at 1.0E-5 or less)."""
import os
import subprocess
import sys

import numpy as np

f32 = np.float32
data_dir, dump_dir = sys.argv[1], sys.argv[2]
if not os.path.isdir(os.path.join(data_dir, "realfiles")):
    sys.exit(f"The shared data folder {data_dir} is missing")
if len(sys.argv) > 3:  # the test program that writes the dumps
    env = dict(os.environ, SUITE_SHARED_DATA=data_dir)
    subprocess.run([sys.argv[3], "--gtest_filter=instrument_codes.RealFilesForNumpy"], check=True, env=env,
                   stdout=subprocess.DEVNULL)


def lines_of(name):
    with open(os.path.join(data_dir, "realfiles", name), newline="") as f:
        return f.read().replace("\r\n", "\n").replace("\r", "\n").split("\n")


def small_sigma_is_one(s):
    s = s.astype(f32)
    s[s <= f32(1.0e-5)] = f32(1.0)
    return s


def dmc():
    lines = lines_of("PSI_DMC.dat")
    a, step, b = (f32(v) for v in lines[2].replace(",", " ").split()[:3])
    n = int((b - a) / step + f32(1.5))
    values = np.array(" ".join(lines[3:]).replace(",", " ").split()[: 2 * n], dtype=f32)
    x = a + np.arange(n, dtype=f32) * step
    return x, values[:n], small_sigma_is_one(values[n:])


def csv():
    lines = lines_of("7059.csv")
    at = lines.index("[Scan points]") + 2  # after the column names
    xy = np.loadtxt([l for l in lines[at:] if l.strip()], delimiter=",", dtype=f32)
    return xy[:, 0], xy[:, 1], small_sigma_is_one(np.sqrt(np.abs(xy[:, 1])))


failed = False
for name, ref in (("PSI_DMC.dat", dmc), ("7059.csv", csv)):
    want = ref()
    got = np.loadtxt(os.path.join(dump_dir, name + ".reader.dump"), dtype=np.float64).astype(f32)
    if got.shape[0] != want[0].size:
        print(f"{name}: {got.shape[0]} points read, numpy {want[0].size}")
        failed = True
        continue
    for k, what in enumerate(("X", "Y", "sigma")):
        # X from start and step: the reader's and numpy's float32 products
        # may round apart by one unit in the last place.
        tol = np.spacing(np.abs(want[k])) if what == "X" and name == "PSI_DMC.dat" else 0
        bad = np.nonzero(np.abs(got[:, k] - want[k]) > tol)[0]
        if bad.size:
            i = bad[0]
            print(f"{name}: {what} of point {i + 1} is {got[i, k]!r}, numpy {want[k][i]!r} ({bad.size} differ)")
            failed = True
    print(f"{name}: {got.shape[0]} points")
sys.exit(1 if failed else 0)
