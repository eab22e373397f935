#!/usr/bin/python3
"""The end-to-end cases of Lumbrix and their scoring, shared by the oracle
tests and the benchmark: fixture jobs of make_lumbrix_jobs.py (one or more per
crystal family, a heavy-atom one, a partial structure as start phases
(KARLE=1), Fourier recycling of a partial structure (IFOU=1) and fixed phases
(MASK)), the powder cases (the same structures and tetragonal, trigonal and
hexagonal ones with systematic overlap, from .POW), the peak file reader, and
the cctbx emma score of a peak list against the true structure. Run with Debian's python3 (cctbx imports only there)."""
import math
import os
import subprocess

import make_lumbrix_jobs as jobs

Z = {"C": 6, "N": 7, "O": 8, "Fe": 26}


def read_pks(path):
    """The peaks of a .PKS file: (type, x, y, z, occupancy, height)."""
    lines = open(path).read().splitlines()
    n = int(lines[1])
    return [(int(l[0:5]), float(l[5:13]), float(l[13:21]), float(l[21:29]), float(l[29:37]), int(l[37:45]))
            for l in lines[2:2 + n]]


def emma_score(xs, sites):
    """Pairs of the true non-H atoms with the sites (cctbx emma: allowed origin
    shifts, and the inverted model in acentric groups): (paired within 0.5 A,
    atoms, rms of those pairs)."""
    from cctbx import euclidean_model_matching as emma
    sel = xs.scatterers().extract_scattering_types() != "H"
    ref = xs.select(sel).as_emma_model()

    def model(sign):
        return emma.model(xs.crystal_symmetry().special_position_settings(),
                          positions=[emma.position("Q%d" % i, tuple(sign * v for v in p)) for i, p in enumerate(sites)])
    models = [model(1)] if xs.space_group().is_centric() else [model(1), model(-1)]
    best = (0, ref.size(), 9.9)
    for m in models:
        matches = emma.model_matches(ref, m, tolerance=1.0, break_if_match_with_no_singles=False)
        if not matches.refined_matches:
            continue
        d = [x for x in matches.refined_matches[0].shortest_distances if x < 0.5]
        rms = math.sqrt(sum(x * x for x in d) / len(d)) if d else 9.9
        if (len(d), -rms) > (best[0], -best[2]):
            best = (len(d), ref.size(), rms)
    return best


def solved(score):
    n, atoms, rms = score
    return n >= 0.8 * atoms and rms < 0.3


def mode_block(count):
    """The first count atoms of the structure as the MODE block."""
    def block(xs, d, code, program):
        cdr = open(os.path.join(d, code + ".CDR")).read().splitlines()
        cont = [int(l.split()[0]) for l in cdr[cdr.index("CONT") + 1:] if not l.startswith("&")]
        rows = ["MODE", " %d" % count]
        for sc in list(xs.scatterers())[:count]:
            rows.append(" %d %.5f %.5f %.5f 1.0" % ((cont.index(Z[sc.element_symbol()]) + 1,) + tuple(sc.site)))
        return rows
    return block


def mask_block(xs, d, code, program):
    """The ten strongest reflections, as the program lists them in .FAS after a
    run without cycles, at the structure's phases."""
    from cctbx import miller
    from cctbx.array_family import flex
    path = os.path.join(d, code + ".CDR")
    cdr = open(path).read()
    lines = [("&CONTROL NSET=1, NCICLE=0, CCTLV=9.0 /" if l.startswith("&CONTROL") else l) for l in cdr.splitlines()]
    open(path, "w").write("\n".join(lines) + "\n")
    subprocess.run([program, code], input="\n", capture_output=True, text=True, cwd=d)
    open(path, "w").write(cdr)
    rows = open(os.path.join(d, code + ".FAS")).read().splitlines()[:10]
    strong = [(int(r[0:4]), int(r[4:8]), int(r[8:12])) for r in rows]
    ms = miller.set(xs.crystal_symmetry(), flex.miller_index(strong), anomalous_flag=False)
    fc = ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc().data()
    ph = [math.degrees(math.atan2(v.imag, v.real)) for v in fc]
    return ["MASK", " %d" % len(strong)] + [" %d %d %d 100.0 %d" % (h + (int(round(p)),)) for h, p in zip(strong, ph)]


# name, job (JOBS or SOLVE_JOBS), namelist, the block after the namelist (or None)
CASES = [
    ("p1bar", "p1bar", "&CONTROL /", None),
    ("p21c", "p21c", "&CONTROL /", None),
    ("pbca", "pbca", "&CONTROL /", None),
    ("i41a", "i41a", "&CONTROL /", None),
    ("r3bar", "r3bar", "&CONTROL /", None),
    ("p212121", "p212121", "&CONTROL /", None),
    ("c2c", "c2c", "&CONTROL /", None),
    ("p1", "p1", "&CONTROL /", None),
    ("p21", "p21", "&CONTROL /", None),
    ("pna21", "pna21", "&CONTROL /", None),
    ("thpp", "thpp", "&CONTROL /", None),
    ("heavy", "heavy", "&CONTROL /", None),
    ("karle", "p212121x14", "&CONTROL KARLE=1 /", mode_block(3)),
    ("ifou", "p212121x14", "&CONTROL IFOU=1 /", mode_block(8)),
    ("mask", "p212121x14", "&CONTROL KARLE=1 /", mask_block),
]


# The powder cases: the structures of the single-crystal cases from their
# .POW files, with tetragonal (4/m), trigonal (-3, -31m) and hexagonal (6/m)
# ones whose groups hold systematically overlapping reflections.
# name, job (JOBS or SOLVE_JOBS), namelist
POWDER_CASES = [(name, job, "&CONTROL IPOW=1 /") for name, job, _, block in CASES if block is None] + [
    ("p4", "p4", "&CONTROL IPOW=1 /"),
    ("p3", "p3", "&CONTROL IPOW=1 /"),
    ("p31m", "p31m", "&CONTROL IPOW=1 /"),
    ("p6", "p6", "&CONTROL IPOW=1 /"),
]


def job_spec(job):
    return jobs.JOBS.get(job) or jobs.SOLVE_JOBS[job]


def write_case(d, case, program, extra=""):
    """Writes the job of a case into folder d (the namelist with extra items
    first); returns the structure and the job code."""
    name, job, namelist, block = case
    if extra:
        namelist = namelist.replace("&CONTROL ", "&CONTROL " + extra + ", ", 1) if namelist != "&CONTROL /" \
            else "&CONTROL " + extra + " /"
    xs, _, _ = jobs.write_job(d, job, *job_spec(job), namelist=namelist)
    code = job.upper()
    if block:
        rows = block(xs, d, code, program)
        with open(os.path.join(d, code + ".CDR"), "a") as f:
            f.write("\n".join(rows) + "\n")
    return xs, code


def write_powder_case(d, case, extra=""):
    """Writes the job of a powder case into folder d (IPOW=1 and the extra
    items in the namelist); returns the structure, the job code and the
    powder lines of its .POW."""
    name, job, namelist = case
    if extra:
        namelist = namelist.replace(" /", ", " + extra + " /")
    xs, f, _ = jobs.write_job(d, job, *job_spec(job), namelist=namelist)
    return xs, job.upper(), jobs.pow_lines(f)


def flipping_solved(xs, f_obs, seed):
    """One smtbx charge-flipping run on the amplitudes f_obs (random seed
    seed): the peak search of its first solution scored by the emma rule;
    False when it finds none or fails."""
    import random
    from cctbx import maptbx
    from cctbx.array_family import flex
    from smtbx.ab_initio import charge_flipping
    f_obs = f_obs.customized_copy(sigmas=f_obs.data() * 0.02 + 0.5).set_observation_type_xray_amplitude()
    n = xs.scatterers().size()
    flex.set_random_seed(seed)
    random.seed(seed)
    try:
        flipping = charge_flipping.weak_reflection_improved_iterator(delta=None)
        solving = charge_flipping.solving_iterator(flipping, f_obs, yield_during_delta_guessing=True,
                                                   yield_solving_interval=1)
        charge_flipping.loop(solving, verbose=False)
        if not solving.f_calc_solutions:
            return False
        fm = solving.f_calc_solutions[0][0].fft_map(symmetry_flags=maptbx.use_space_group_symmetry)
        peaks = fm.peak_search(maptbx.peak_search_parameters(interpolate=True, min_distance_sym_equiv=1.,
                                                             max_clusters=n + 5)).all(max_clusters=n + 5)
        return solved(emma_score(xs, list(peaks.sites())[:n + 2]))
    except Exception:  # a failed flipping run counts as not solved
        return False
