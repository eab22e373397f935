#!/usr/bin/env python3
"""Runs the tests of a build again and again, on one CPU or beside a load, and
reports every failure: a test that passes only when the machine is fast or idle
shows up here.

    tools/steady_runs.py --build build/test --runs 20 --one-cpu
    tools/steady_runs.py --build build/test --runs 20 --load 15 --jobs 8
    tools/steady_runs.py --build build/test --runs 20 --load 15 --tests 'bextral|plinnar_qt'

--one-cpu runs ctest (and so every test and every thread it starts) under
`taskset -c 0`. --load N starts N busy processes (`yes` into /dev/null) beside
the runs, and ends them, by their process ids, when the runs are over or
interrupted. Each run is one ctest call; its failed tests are listed as they
come, and a summary ends the report. Exit status 0 when every run passed.
"""
import argparse
import os
import re
import subprocess
import sys
import time


def start_load(n):
    procs = []
    for _ in range(n):
        procs.append(subprocess.Popen(["yes"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    return procs


def stop_load(procs):
    for p in procs:
        if p.poll() is None:
            p.terminate()
    for p in procs:
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def failed_tests(output, build):
    # ctest's own list of the run's failures ("number:name" a line), else its
    # summary: "\t123 - name (Failed)" under "The following tests FAILED:".
    listed = os.path.join(build, "Testing", "Temporary", "LastTestsFailed.log")
    try:
        with open(listed) as f:
            names = [line.strip().split(":", 1)[-1] for line in f if line.strip()]
        if names:
            return names
    except OSError:
        pass
    names = []
    tail = output.split("The following tests FAILED:", 1)
    if len(tail) == 2:
        for line in tail[1].splitlines():
            m = re.match(r"\s*\d+ - (.+?) \(([^()]*)\)", line)
            if m:
                names.append(f"{m.group(1)} ({m.group(2)})")
    return names


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", required=True, help="the build directory (configured with SUITE_TESTS=ON)")
    ap.add_argument("--runs", type=int, default=20)
    ap.add_argument("--one-cpu", action="store_true", help="run under taskset -c 0")
    ap.add_argument("--load", type=int, default=0, help="busy processes beside the runs")
    ap.add_argument("--jobs", type=int, default=4, help="ctest -j")
    ap.add_argument("--tests", help="ctest -R")
    ap.add_argument("--exclude", help="ctest -E")
    ap.add_argument("--label", help="ctest -L")
    ap.add_argument("--timeout", type=int, default=600, help="ctest --timeout per test (s)")
    ap.add_argument("--stop-on-failure", action="store_true")
    ap.add_argument("--log", help="keep the ctest output of each failed run in LOG.<run>")
    a = ap.parse_args()

    cmd = ["ctest", "--test-dir", a.build, "-j", str(a.jobs), "--timeout", str(a.timeout), "--output-on-failure"]
    if a.tests:
        cmd += ["-R", a.tests]
    if a.exclude:
        cmd += ["-E", a.exclude]
    if a.label:
        cmd += ["-L", a.label]
    if a.one_cpu:
        cmd = ["taskset", "-c", "0"] + cmd
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1")

    what = []
    if a.one_cpu:
        what.append("one CPU")
    if a.load:
        what.append(f"{a.load} busy processes beside")
    print(f"steady_runs: {a.runs} runs of {' '.join(cmd)}" + (f" ({', '.join(what)})" if what else ""), flush=True)

    load = start_load(a.load)
    failures = {}
    bad_runs = 0
    done = 0
    try:
        for run in range(1, a.runs + 1):
            t0 = time.monotonic()
            r = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            dt = time.monotonic() - t0
            done = run
            m = re.search(r"(\d+)% tests passed, (\d+) tests? failed out of (\d+)", r.stdout)
            summary = m.group(0) if m else "no ctest summary"
            names = failed_tests(r.stdout, a.build) if r.returncode != 0 else []
            if r.returncode != 0:
                bad_runs += 1
                for n in names:
                    failures[n] = failures.get(n, 0) + 1
                print(f"run {run}: FAILED in {dt:.0f} s: {summary}", flush=True)
                for n in names or ["(ctest exit status %d)" % r.returncode]:
                    print(f"    {n}", flush=True)
                if a.log:
                    with open(f"{a.log}.{run}", "w") as f:
                        f.write(r.stdout)
                    print(f"    (ctest output in {a.log}.{run})", flush=True)
                if a.stop_on_failure:
                    print(r.stdout[-20000:])
                    break
            else:
                print(f"run {run}: passed in {dt:.0f} s: {summary}", flush=True)
    except KeyboardInterrupt:
        print("steady_runs: interrupted", flush=True)
    finally:
        stop_load(load)

    print(f"steady_runs: {done - bad_runs} of {done} runs passed", flush=True)
    for n, k in sorted(failures.items(), key=lambda x: -x[1]):
        print(f"    {k} x {n}")
    return 0 if bad_runs == 0 and done == a.runs else 1


if __name__ == "__main__":
    sys.exit(main())
