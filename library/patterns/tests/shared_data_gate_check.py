#!/usr/bin/python3
"""The tests of measured files when shared/data is absent: skipped, naming the
folder, and failed instead under SUITE_REQUIRE_SHARED_DATA=1.

usage: shared_data_gate_check.py <tools/shared_data_test.py> <a GoogleTest program> <one of its tests>

Both ways a test meets the folder are tried on a folder that does not exist:
the gate before a test's command (scripts, window tests) and the skip at the
start of a GoogleTest case (the case is told the folder by SUITE_SHARED_DATA).
"""
import os
import subprocess
import sys
import tempfile

gate, program, case = sys.argv[1:4]
failures = []


def check(what, ok):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


with tempfile.TemporaryDirectory() as tmp:
    absent = os.path.join(tmp, "shared", "data")
    present = os.path.join(tmp, "present")
    os.makedirs(present)
    base = {k: v for k, v in os.environ.items() if k not in ("SUITE_REQUIRE_SHARED_DATA", "SUITE_SHARED_DATA")}

    def run(cmd, **env):
        return subprocess.run(cmd, env=dict(base, **env), capture_output=True, text=True)

    # The gate: the command runs when the folder is there, with its status.
    r = run([sys.executable, gate, present, sys.executable, "-c", "import sys; sys.exit(3)"])
    check("gate: the command runs when the folder is there", r.returncode == 3)
    r = run([sys.executable, gate, os.path.join(absent, "realfiles"), sys.executable, "-c", "import sys; sys.exit(0)"])
    check("gate: skipped (77) when the folder is absent", r.returncode == 77)
    check("gate: the skip names the folder", os.path.join(absent, "realfiles") in r.stdout)
    r = run([sys.executable, gate, os.path.join(absent, "realfiles"), sys.executable, "-c", "import sys; sys.exit(0)"],
            SUITE_REQUIRE_SHARED_DATA="1")
    check("gate: a failure (1) under SUITE_REQUIRE_SHARED_DATA=1", r.returncode == 1)
    check("gate: the failure names the folder", os.path.join(absent, "realfiles") in r.stdout)

    # A GoogleTest case of the measured files.
    r = run([program, "--gtest_filter=" + case], SUITE_SHARED_DATA=absent)
    check("test case: skipped when the folder is absent", r.returncode == 0 and "[  SKIPPED ]" in r.stdout)
    check("test case: the skip names the folder", os.path.join(absent, "") in r.stdout)
    r = run([program, "--gtest_filter=" + case], SUITE_SHARED_DATA=absent, SUITE_REQUIRE_SHARED_DATA="1")
    check("test case: failed under SUITE_REQUIRE_SHARED_DATA=1", r.returncode != 0 and "[  FAILED  ]" in r.stdout)
    check("test case: the failure names the folder", os.path.join(absent, "") in r.stdout)

sys.exit(1 if failures else 0)
