#!/usr/bin/python3
"""Lumbrix beside cctbx's charge flipping on the end-to-end cases.

usage: lumbrix_solve_peer.py LUMBRIX [--powder] [CASE ...]

For every case of tools/lumbrix_cases.py (all when none is named) Lumbrix runs
five times, the seeds moved through BINIT, and smtbx charge flipping
(solving_iterator, loop) runs five times with other random seeds on the same
amplitudes; each result (the peaks of .PKS, or the peak search of the first
charge-flipping solution) is scored by the same emma rule. Prints one row per
case (success rate and median wall time of both) and a summary line:
"total lumbrix RATE MEDIAN cf RATE MEDIAN".

With --powder the powder cases instead: Lumbrix on each structure's .POW five
times, beside Lumbrix on the same structure's single-crystal data and charge
flipping on the .POW's intensities shared equally among the members of each
group (there is no powder peer), and the summary lines "single crystal RATE
MEDIAN" and "total powder RATE MEDIAN cf RATE MEDIAN".
"""
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import lumbrix_cases as lc  # noqa: E402
import make_lumbrix_jobs as jobs  # noqa: E402

BINITS = (0.011, 0.017, 0.023, 0.029, 0.031)


def lumbrix_runs(program, case, tmp):
    out = []
    for k, b in enumerate(BINITS):
        d = os.path.join(tmp, "%s_%d" % (case[0], k))
        xs, code = lc.write_case(d, case, program, extra="BINIT=%g" % b)
        t0 = time.time()
        subprocess.run([program, code], input="\n", capture_output=True, text=True, cwd=d)
        dt = time.time() - t0
        pks = os.path.join(d, code + ".PKS")
        ok = os.path.exists(pks) and lc.solved(lc.emma_score(xs, [p[1:4] for p in lc.read_pks(pks)]))
        out.append((ok, dt))
    return out


def flipping_runs(case):
    from cctbx import maptbx
    from cctbx.array_family import flex
    from smtbx.ab_initio import charge_flipping
    spec = lc.job_spec(case[1])
    sg, elements, d_min, b_iso, scale, seed = spec
    xs = jobs.structure(sg, elements, b_iso, seed)
    f = jobs.amplitudes(xs, d_min, scale)
    f_obs = f.customized_copy(sigmas=f.data() * 0.02 + 0.5).set_observation_type_xray_amplitude()
    n = xs.scatterers().size()
    out = []
    for k in range(5):
        flex.set_random_seed(101 + k)
        random.seed(101 + k)
        t0 = time.time()
        ok = False
        try:
            flipping = charge_flipping.weak_reflection_improved_iterator(delta=None)
            solving = charge_flipping.solving_iterator(flipping, f_obs, yield_during_delta_guessing=True,
                                                       yield_solving_interval=1)
            charge_flipping.loop(solving, verbose=False)
            if solving.f_calc_solutions:
                fm = solving.f_calc_solutions[0][0].fft_map(symmetry_flags=maptbx.use_space_group_symmetry)
                peaks = fm.peak_search(maptbx.peak_search_parameters(interpolate=True, min_distance_sym_equiv=1.,
                                                                     max_clusters=n + 5)).all(max_clusters=n + 5)
                ok = lc.solved(lc.emma_score(xs, list(peaks.sites())[:n + 2]))
        except Exception:  # a failed flipping run counts as not solved
            ok = False
        out.append((ok, time.time() - t0))
    return out


def powder_runs(program, case, tmp):
    out = []
    for k, b in enumerate(BINITS):
        d = os.path.join(tmp, "pow_%s_%d" % (case[0], k))
        xs, code, _ = lc.write_powder_case(d, case, extra="BINIT=%g" % b)
        t0 = time.time()
        subprocess.run([program, code], input="\n", capture_output=True, text=True, cwd=d)
        dt = time.time() - t0
        pks = os.path.join(d, code + ".PKS")
        ok = os.path.exists(pks) and lc.solved(lc.emma_score(xs, [p[1:4] for p in lc.read_pks(pks)]))
        out.append((ok, dt))
    return out


def single_crystal_runs(program, case, tmp):
    """Lumbrix on the powder case's structure from its single-crystal data."""
    out = []
    for k, b in enumerate(BINITS):
        d = os.path.join(tmp, "sc_%s_%d" % (case[0], k))
        xs, _, _ = jobs.write_job(d, case[1], *lc.job_spec(case[1]), namelist="&CONTROL BINIT=%g /" % b)
        code = case[1].upper()
        t0 = time.time()
        subprocess.run([program, code], input="\n", capture_output=True, text=True, cwd=d)
        dt = time.time() - t0
        pks = os.path.join(d, code + ".PKS")
        ok = os.path.exists(pks) and lc.solved(lc.emma_score(xs, [p[1:4] for p in lc.read_pks(pks)]))
        out.append((ok, dt))
    return out


def flipping_powder_runs(case):
    spec = lc.job_spec(case[1])
    sg, elements, d_min, b_iso, scale, seed = spec
    xs = jobs.structure(sg, elements, b_iso, seed)
    f = jobs.equipartitioned(xs, jobs.pow_lines(jobs.amplitudes(xs, d_min, scale)))
    out = []
    for k in range(5):
        t0 = time.time()
        ok = lc.flipping_solved(xs, f, 101 + k)
        out.append((ok, time.time() - t0))
    return out


def main():
    program = sys.argv[1]
    powder = "--powder" in sys.argv[2:]
    names = [a for a in sys.argv[2:] if a != "--powder"]
    if powder:
        return main_powder(program, names)
    cases = [c for c in lc.CASES if not names or c[0] in names]
    tmp = tempfile.mkdtemp(prefix="lumbrix_bench_")
    totals = {"lumbrix": [], "cf": []}
    try:
        print("case      lumbrix: solved  median s   charge flipping: solved  median s")
        for case in cases:
            lum = lumbrix_runs(program, case, tmp)
            cf = flipping_runs(case)
            totals["lumbrix"] += lum
            totals["cf"] += cf
            print("%-9s %14d/5 %9.2f %24d/5 %9.2f" % (case[0], sum(o for o, _ in lum), statistics.median(t for _, t in lum),
                                                     sum(o for o, _ in cf), statistics.median(t for _, t in cf)))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)

    def summary(runs):
        return sum(o for o, _ in runs) / len(runs), statistics.median(t for _, t in runs)
    lr, lt = summary(totals["lumbrix"])
    cr, ct = summary(totals["cf"])
    print("total lumbrix %.3f %.4f cf %.3f %.4f" % (lr, lt, cr, ct))


def main_powder(program, names):
    cases = [c for c in lc.POWDER_CASES if not names or c[0] in names]
    tmp = tempfile.mkdtemp(prefix="lumbrix_bench_powder_")
    totals = {"powder": [], "cf": [], "sc": []}
    try:
        print("case      powder: solved  median s   single crystal: solved  median s   "
              "charge flipping (equipartitioned): solved  median s")
        for case in cases:
            pw = powder_runs(program, case, tmp)
            sc = single_crystal_runs(program, case, tmp)
            cf = flipping_powder_runs(case)
            totals["powder"] += pw
            totals["sc"] += sc
            totals["cf"] += cf
            print("%-9s %13d/5 %9.2f %21d/5 %9.2f %42d/5 %9.2f"
                  % (case[0], sum(o for o, _ in pw), statistics.median(t for _, t in pw), sum(o for o, _ in sc),
                     statistics.median(t for _, t in sc), sum(o for o, _ in cf), statistics.median(t for _, t in cf)),
                  flush=True)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)

    def summary(runs):
        return sum(o for o, _ in runs) / len(runs), statistics.median(t for _, t in runs)
    pr, pt = summary(totals["powder"])
    sr, st = summary(totals["sc"])
    cr, ct = summary(totals["cf"])
    print("single crystal %.3f %.4f" % (sr, st))
    print("total powder %.3f %.4f cf %.3f %.4f" % (pr, pt, cr, ct))


if __name__ == "__main__":
    main()
