"""The measured X,Y files as the plotter's free-format reader stored them
(dumps written by vexmira_tests) against numpy.loadtxt in float32: every X, Y
and sigma, the sqrt(|Y|) rule and 1.0 for a sigma of 1.0E-5 or less."""
import os
import subprocess
import sys

import numpy as np

data_dir, dump_dir = sys.argv[1], sys.argv[2]
if not os.path.isdir(os.path.join(data_dir, "realfiles")):
    sys.exit(f"The shared data folder {data_dir} is missing")
if len(sys.argv) > 3:  # the test program that writes the dumps
    env = dict(os.environ, SUITE_SHARED_DATA=data_dir)
    subprocess.run([sys.argv[3], "--gtest_filter=free_format.MeasuredFiles"], check=True, env=env,
                   stdout=subprocess.DEVNULL)
files = ["x3lactos.xye", "pesa.txt", "with_sigma.txt"]
failed = False
for name in files:
    path = os.path.join(data_dir, "realfiles", name)
    with open(path, newline="") as f:
        text = f.read().replace("\r\n", "\n").replace("\r", "\n")
    ref = np.loadtxt(text.splitlines(), dtype=np.float32)
    got = np.loadtxt(os.path.join(dump_dir, name + ".dump"), dtype=np.float64).astype(np.float32)
    if ref.shape[0] != got.shape[0]:
        print(f"{name}: {got.shape[0]} points read, numpy {ref.shape[0]}")
        failed = True
        continue
    if ref.shape[1] >= 3:
        sig = ref[:, 2].copy()
    else:
        sig = np.sqrt(np.abs(ref[:, 1]))
    sig[sig <= np.float32(1.0e-5)] = np.float32(1.0)
    for k, (what, want) in enumerate((("X", ref[:, 0]), ("Y", ref[:, 1]), ("sigma", sig))):
        bad = np.nonzero(got[:, k] != want)[0]
        if bad.size:
            i = bad[0]
            print(f"{name}: {what} of point {i + 1} is {got[i, k]!r}, numpy {want[i]!r} ({bad.size} differ)")
            failed = True
    print(f"{name}: {ref.shape[0]} points")
sys.exit(1 if failed else 0)
