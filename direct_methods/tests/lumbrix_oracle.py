#!/usr/bin/python3
"""Checks Lumbrix's data steps against cctbx, gemmi, numpy and gfortran.

    lumbrix_oracle.py DUMP MODE LUMBRIX [K/N]

DUMP is the lumbrix_dump program, LUMBRIX the program itself; K/N runs the
refine mode on the jobs whose place in the list is K modulo N. MODE:
  operators  every operator of cctbx's 530 settings (translations within the
             cell, as a control file writes them) reads back to rt_mx r() and
             t(); a table of refused forms
  geometry   GSTAR against uc.d_star_sq and VOL against uc.volume() on random
             triclinic cells; TLAT against g.ltr(), amult against
             multiplicity(h, False) / 2 and epslon against g.epsilon(h) in
             every setting the control file can express; fform = Z at s = 0,
             near it1992 where a row is meant for its element, electron
             factors near gemmi's Mott-Bethe; fprmt for N = 4..345
  namelist   the namelist CONTROL against gfortran's NAMELIST read on a table
             of inputs (values, and which inputs are refused)
  reduction  LUMXASI.HKL holds one member of every measured orbit, LUMXEXT.HKL
             the measured absences of g.is_sys_absent, the means are plain
             means over map_to_asu groups, and every record lands in one file,
             for the jobs of tools/make_lumbrix_jobs.py (all Laue classes,
             a-, b- and c-unique monoclinic, hexagonal and cubic, and thpp)
  normalise  a known B and scale come back (and near cctbx's wilson_plot); E
             against amplitude_normalisations; <|E^2-1|> near 0.968 / 0.736;
             epsilon as g.epsilon; the parity groups and the two sorts
             recomputed with numpy
  transforms otrf against numpy.fft on the 32 grid lengths: at rounding level
             for 4, 8, 12, 24, 36, 40, 60, 72, 120, 180, within the whole-degree
             bound for the others; centre on phase sets of random centric
             structures moved to an origin x0 of the group's proper half
             (outside the eighth of the cell where there is one): CENDEV near
             0, x0 less the shift found an allowed origin shift of the group
             (is_allowed_origin_shift), the phases those of the structure
  recycle    gcalc against a direct sum over expand_to_p1() sites (within 1 %),
             the first Friedel-mapping operator; the recycling weights from
             their formulas; wfc012's coefficients, phases and R recomputed
             with numpy on fixture jobs with their true structures (R below
             RVMIN); start phases from a partial structure (KARLE=1)
  refine     25 phase sets on every fixture job of make_lumbrix_jobs.py: the
             best reaches an E-weighted mean phase error below 30 degrees
             against the true phases after the best allowed origin shift
             (and the enantiomorph in acentric groups); prints the table
  solve      the whole program on fixture jobs (P-1, P21/c, Pbca, I41/a, R-3,
             P212121, C2/c, P1, P21, Pna21, thpp), a heavy-atom one, KARLE=1 with 3 of 14 atoms, IFOU=1 with 8 of 14
             and fixed phases (MASK): the peaks of .PKS scored by cctbx emma
             (allowed origin shifts, the inverted model in acentric groups):
             80 % of the atoms within 0.5 A at rms below 0.3 A
  powder     the whole program on the powder cases (the solve structures and
             tetragonal, trigonal and hexagonal ones with systematic overlap)
             from their .POW, scored by the same emma rule, beside Lumbrix on
             the same structure's single-crystal data and charge flipping on
             the equipartitioned intensities of the .POW: at least 60 % solved,
             not fewer than charge flipping, and a tetragonal, a trigonal and a
             hexagonal case with systematic overlap among them
  run        the whole program: its listing parts, the files left behind and
             the refusals that leave earlier results in place
Exits non-zero and prints the first failures when anything disagrees.
"""
import fcntl
import cmath
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile

import gemmi
import numpy as np
from cctbx import crystal, miller, sgtbx, uctbx
from cctbx.array_family import flex
from cctbx.eltbx import tiny_pse, xray_scattering

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import make_lumbrix_jobs as jobs  # noqa: E402

DUMP, MODE, PROGRAM = sys.argv[1], sys.argv[2], sys.argv[3]
SHARD, SHARDS = (int(x) for x in sys.argv[4].split("/")) if len(sys.argv) > 4 else (0, 1)
if not 0 <= SHARD < SHARDS or (SHARDS > 1 and MODE != "refine"):
    sys.exit("shard %d/%d: only the refine mode is split, into shards 0 to N-1" % (SHARD, SHARDS))
failures = []


def fail(msg):
    failures.append(msg)


def dump(commands, cwd=None):
    out = subprocess.run([DUMP], input="\n".join(commands) + "\n", capture_output=True, text=True, cwd=cwd)
    if out.returncode != 0:
        raise RuntimeError("dump failed: " + out.stdout[-2000:] + out.stderr[-2000:])
    return out.stdout.splitlines()


def cdr_for(g, cell, content=" 6 4"):
    latt = jobs.CENTRING[g.conventional_centring_type_symbol()]
    if g.is_centric():
        latt = -latt
    lines = ["T", "CELL", " " + " ".join("%.6f" % p for p in cell), "LATT", " %d" % latt, "SYMM"]
    lines += jobs.operator_lines(g)
    lines += ["CONT", content, "&CONTROL /"]
    return "\n".join(lines) + "\n"


def cell_for(g):
    """A cell that fits the group's metric (a general one reduced by symmetrisation)."""
    uc = uctbx.unit_cell((7.1, 8.3, 9.7, 81, 97, 104))
    return g.average_unit_cell(uc).parameters()


# ---------------------------------------------------------------- operators
def check_operators():
    cmds, expected = [], []
    n_settings = 0
    for s in sgtbx.space_group_symbol_iterator():
        n_settings += 1
        g = sgtbx.space_group(s.hall())
        for op in g.all_ops():
            op = op.mod_positive()  # translations within the cell, as a control file writes them
            cmds.append("op " + op.as_xyz().upper())
            expected.append((s.universal_hermann_mauguin(), op))
    if n_settings != 530:
        fail("expected 530 settings, cctbx has %d" % n_settings)
    out = dump(cmds)
    for (name, op), line in zip(expected, out):
        w = line.split()
        if w[0] != "rot":
            fail("%s %s refused: %s" % (name, op.as_xyz(), line))
            continue
        rot = [int(x) for x in w[1:10]]
        t = [float(x) for x in w[11:14]]
        if rot != list(op.r().num()) or any(abs(a - b) > 1e-6 for a, b in zip(t, op.t().as_double())):
            fail("%s %s read as %s" % (name, op.as_xyz(), line))
    refused = ["-x,y+1/2,-z", "X+0.5,Y,Z", "X,Y,Z,X", "X,Y", "X+1/23,Y,Z", "X,Y,Y", "x,Y,Z", "X,Y,Z+.5", "X*2,Y,Z"]
    for text, line in zip(refused, dump(["op " + r for r in refused])):
        if not line.startswith("refused") or "line 1" not in line:
            fail("operator %r not refused with its line: %s" % (text, line))
    print("operators: %d operators of %d settings" % (len(cmds), n_settings))


# ---------------------------------------------------------------- geometry
def check_geometry(tmp):
    rnd = random.Random(5)
    # GSTAR and VOL on triclinic cells.
    for i in range(20):
        cell = (rnd.uniform(3, 20), rnd.uniform(3, 20), rnd.uniform(3, 20), rnd.uniform(60, 120),
                rnd.uniform(60, 120), rnd.uniform(60, 120))
        try:
            uc = uctbx.unit_cell(cell)
        except Exception:
            continue
        path = os.path.join(tmp, "tri%d.CDR" % i)
        open(path, "w").write(cdr_for(sgtbx.space_group("P 1"), cell))
        hs = [(rnd.randint(-9, 9), rnd.randint(-9, 9), rnd.randint(-9, 9)) for _ in range(30)]
        out = dump(["cdr " + path] + ["hkl %d %d %d" % h for h in hs])
        w = out[0].split()
        if w[0] != "gstar":
            fail("triclinic cell %s: %s" % (cell, out[0]))
            continue
        vol = float(w[w.index("vol") + 1])
        if abs(vol / uc.volume() - 1) > 2e-5:
            fail("VOL %g, cctbx %g for %s" % (vol, uc.volume(), cell))
        for h, line in zip(hs, out[-len(hs):]):
            s2 = float(line.split()[1])
            ref = 0.25 * uc.d_star_sq(h)
            if abs(s2 - ref) > 2e-5 * max(ref, 0.01):
                fail("(sin/l)^2 of %s in %s: %g, cctbx %g" % (h, cell, s2, ref))
    # Lattice points, multiplicity and epsilon in every setting.
    n_checked = 0
    for s in sgtbx.space_group_symbol_iterator():
        g = sgtbx.space_group(s.hall())
        if g.conventional_centring_type_symbol() not in jobs.CENTRING:
            continue
        if g.is_centric() and not g.is_origin_centric():
            continue
        cell = cell_for(g)
        uc = uctbx.unit_cell(cell)
        path = os.path.join(tmp, "g.CDR")
        open(path, "w").write(cdr_for(g, cell))
        hs = set()
        for h in range(-3, 4):
            for k in range(-3, 4):
                for l in range(-3, 4):
                    if (h, k, l) != (0, 0, 0) and (h == 0 or k == 0 or l == 0 or abs(h) == abs(k) or rnd.random() < 0.1):
                        hs.add((h, k, l))
        hs = sorted(hs)
        out = dump(["cdr " + path] + ["hkl %d %d %d" % h for h in hs])
        if not out[0].startswith("gstar"):
            fail("%s: %s" % (s.universal_hermann_mauguin(), out[0]))
            continue
        n_checked += 1
        tl = [tuple(float(x) for x in l.split()[1:]) for l in out if l.startswith("tlat")]
        ref = [tuple(float(x) for x in t.as_double()) for t in g.ltr()]
        if len(tl) != len(ref) or any(min(max(abs(((a - b) + 0.5) % 1 - 0.5) for a, b in zip(t, r)) for r in ref) > 1e-5
                                      for t in tl):
            fail("%s: lattice points %s, cctbx %s" % (s.universal_hermann_mauguin(), tl, ref))
        for h, line in zip(hs, out[-len(hs):]):
            w = line.split()
            m, eps = int(w[2]), float(w[3])
            if 2 * m != g.multiplicity(h, False):
                fail("%s %s: amult %d, cctbx multiplicity %d" % (s.universal_hermann_mauguin(), h, m,
                                                                g.multiplicity(h, False)))
            if eps != g.epsilon(h):
                fail("%s %s: epsilon %g, cctbx %d" % (s.universal_hermann_mauguin(), h, eps, g.epsilon(h)))
    # Scattering factors.
    cmds = ["fform 0 0 %d" % z for z in range(1, 93)]
    stols = [0.05 * i for i in range(13)]
    for z in range(1, 93):
        cmds += ["fform 0 %.6f %d" % (s * s, z) for s in stols]
    out = [float(l.split()[1]) for l in dump(cmds)]
    for z in range(1, 93):
        if abs(out[z - 1] - z) > 1e-4 * z:
            fail("fform Z=%d at s=0: %g" % (z, out[z - 1]))
    devs = []
    skip_rows = {1, 2, 3, 10, 11}  # rows 1, 2 and 9 serve H, He/Li and Ne/Na far off their fit
    for z in range(1, 93):
        if z in skip_rows:
            continue
        sym = tiny_pse.table(z).symbol()
        try:
            it = xray_scattering.it1992(sym, True).fetch()
        except Exception:
            continue
        vals = out[92 + (z - 1) * len(stols): 92 + z * len(stols)]
        for s, v in zip(stols, vals):
            ref = it.at_stol(s)
            devs.append(abs(v - ref) / ref)
    devs = np.array(devs)
    if np.median(devs) > 0.03 or devs.max() > 0.12:
        fail("fform against it1992: median %.3f, max %.3f" % (np.median(devs), devs.max()))
    # Electron factors for light elements against gemmi's Mott-Bethe of its X-ray factors.
    for z, sym in ((6, "C"), (7, "N"), (8, "O")):
        for s in (0.2, 0.25, 0.3):
            e = float(dump(["fform 1 %.6f %d" % (s * s, z)])[0].split()[1])
            fx = float(dump(["fform 0 %.6f %d" % (s * s, z)])[0].split()[1])
            mott = 0.023934 * (z - fx) / (s * s)
            if abs(e - mott) > 1e-4 * mott:
                fail("electron factor of %s at %g: %g, Mott-Bethe %g" % (sym, s, e, mott))
            ref = gemmi.Element(sym).c4322.calculate_sf(s * s)
            if abs(e / ref - 1) > 0.1:
                fail("electron factor of %s at s=%g: %g, gemmi %g" % (sym, s, e, ref))
    # Grid lengths.
    ns = list(range(4, 346))
    for n, line in zip(ns, dump(["fprmt %d" % n for n in ns])):
        w = line.split()
        if w[0] != "grid":
            fail("fprmt %d: %s" % (n, line))
            continue
        m, p, q = int(w[1]), int(w[2]), int(w[3])
        if m != 4 * p * q or not (1 <= p <= 9 and 1 <= q <= 9) or abs(m - n) > 0.15 * n + 4:
            fail("fprmt %d gives %d = 4 x %d x %d" % (n, m, p, q))
    for line in dump(["fprmt 346", "fprmt 1"]):
        if not line.startswith("error"):
            fail("fprmt beyond the table not refused: " + line)
    print("geometry: %d settings" % n_checked)


# ---------------------------------------------------------------- namelist
FORTRAN = """
program nl
  implicit none
  integer :: IPOW=0, IHKL=0, IBFOU=0, ISK=1, IBO=1, NSHELL=5, IFFORM=0, NFREQ=0, ITEST=0, NCICLE=-1
  integer :: NSET=-25, KARLE=0, IFOU=0, NITER=-1, IRVOUT=0, IPROJ=0, NMAP=1, METAL=0, MEDIUM=0, NCELL=-1
  integer :: IDIST=0, IANG=0, ICONN=0, IFIRST=1, ILAST=0, IRODM=1, ICMIN=0, IPICUP=2, NFOCUS=0, IZEO=0
  integer :: IPRIM=1, IDARR=-1, IPARI=1, ios
  real :: DSDM=0.0, DSFOU=0.0, SK=0.0, BO=3.0, FACDF=2.0, ELIM=-1.35, ERATIO=-1.0, DELSF=0.0003, BINIT=0.0
  real :: FKARLE=-1.0, DSMSK=0.25, CCTLV=0.0, ETRUNC=0.7, RVMIN=30.0, GRID=0.3333, EXFAC=-1.0, PEQ=0.3333
  real :: SEPMIN=1.2, SEPMAX=1.75, ROCUTL=0.5, ROCUTH=15.0, BNDMIN=2.5, BNDMAX=3.4
  real :: RMETMIN=0.0, RMETMAX=0.0, RMEDMIN=0.0, RMEDMAX=0.0, RLIGMIN=0.0, RLIGMAX=0.0
  namelist /CONTROL/ IPOW, IHKL, DSDM, DSFOU, IBFOU, SK, ISK, BO, IBO, NSHELL, IFFORM, FACDF, ELIM, ERATIO, &
    NFREQ, ITEST, NCICLE, DELSF, NSET, BINIT, KARLE, FKARLE, DSMSK, IFOU, CCTLV, NITER, ETRUNC, RVMIN, IRVOUT, &
    IPROJ, NMAP, METAL, MEDIUM, GRID, NCELL, EXFAC, PEQ, IDIST, IANG, ICONN, SEPMIN, SEPMAX, IFIRST, ILAST, &
    IRODM, ROCUTL, ROCUTH, ICMIN, IPICUP, NFOCUS, IZEO, BNDMIN, BNDMAX, IPRIM, IDARR, IPARI, RMETMIN, RMETMAX, &
    RMEDMIN, RMEDMAX, RLIGMIN, RLIGMAX
  open(10, file='nl.txt', status='old')
  read(10, nml=CONTROL, iostat=ios)
  if (ios /= 0) then
    print '(A)', 'error'
    stop
  end if
  print '(A,I0)', 'NSET ', NSET
  print '(A,I0)', 'NITER ', NITER
  print '(A,I0)', 'IHKL ', IHKL
  print '(A,ES17.9)', 'ELIM ', ELIM
  print '(A,ES17.9)', 'GRID ', GRID
  print '(A,ES17.9)', 'DSFOU ', DSFOU
  print '(A,ES17.9)', 'RLIGMAX ', RLIGMAX
end program
"""

NAMELISTS = [
    ("ok", "&CONTROL NSET=10, ELIM=1.4 /"),
    ("ok", "&CONTROL\n nset = 7\n elim=2 /"),
    ("ok", "&CONTROL NSET=3, ! three sets\n ELIM=1.5E0\n/"),
    ("ok", "&CONTROL NSET=, ELIM=1.4 /"),
    ("ok", "&CONTROL NSET=1*4 /"),
    ("ok", "&CONTROL ELIM=.5D0, NSET=-2/"),
    ("ok", "&CONTROL GRID=0.25 DSFOU=1 NITER=3 IHKL=1 RLIGMAX=-2.5e-3 /"),
    ("ok", "&CONTROL NSET=4 &END"),
    ("ok", "&CONTROL /"),
    ("ok", "&CONTROL ELIM = +1.25 , NSET = +8 /"),
    ("ok", "&CONTROL NSET=2, NSET=5 /"),
    ("bad", "&CONTROL NSET=10 ELIMX=1 /"),
    ("bad", "&CONTROL NSET=1.5 /"),
    ("bad", "&CONTROL NSET=4 5 /"),
    ("bad", "&CONTROL NSET=4"),
    ("bad", "&CONTROL ELIM=abc /"),
    ("bad", "&CONTROL NSET=2*4 /"),
]


def check_namelist(tmp):
    src = os.path.join(tmp, "nl.f90")
    exe = os.path.join(tmp, "nl")
    open(src, "w").write(FORTRAN)
    subprocess.run(["gfortran", "-o", exe, src], check=True)
    head = "T\nCELL\n 5 5 5 90 90 90\nLATT\n 1\nSYMM\nX,Y,Z\nCONT\n 6 4\n"
    for kind, text in NAMELISTS:
        open(os.path.join(tmp, "nl.txt"), "w").write(text + "\n")
        ref = subprocess.run([exe], capture_output=True, text=True, cwd=tmp).stdout.split("\n")
        open(os.path.join(tmp, "N.CDR"), "w").write(head + text + "\n")
        ours = dump(["namelist " + os.path.join(tmp, "N.CDR")])
        fortran_ok = ref[0] != "error"
        ours_ok = not ours[0].startswith("error")
        if fortran_ok != ours_ok or fortran_ok != (kind == "ok"):
            fail("namelist %r: gfortran %s, ours %s" % (text, "reads" if fortran_ok else "refuses", ours[0]))
            continue
        if not fortran_ok:
            continue
        values = dict(l.split()[1:3] for l in ours)
        for line in ref:
            if not line.strip():
                continue
            name, v = line.split()
            if abs(float(values[name]) - float(v)) > 1e-6 * max(1, abs(float(v))):
                fail("namelist %r: %s = %s, gfortran %s" % (text, name, values[name], v))
    print("namelist: %d inputs" % len(NAMELISTS))


# ---------------------------------------------------------------- reduction
def read_out(path):
    rows = []
    for line in open(path):
        if line.strip():
            rows.append(((int(line[0:5]), int(line[5:10]), int(line[10:15])), float(line[15:27]), float(line[27:39])))
    return rows


def run_program(cwd, code):
    return subprocess.run([PROGRAM, code], input="\n", capture_output=True, text=True, cwd=cwd)


def check_reduction(tmp):
    for name, params in jobs.JOBS.items():
        d = os.path.join(tmp, name)
        xs, f, recs = jobs.write_job(d, name, *params)
        # The measurements as the file holds them (two decimals).
        recs = [((int(w[0]), int(w[1]), int(w[2])), float(w[3]), float(w[4]))
                for w in (line.split() for line in open(os.path.join(d, name.upper() + ".HKL")))]
        g = xs.space_group()
        run = run_program(d, name.upper())
        asi = read_out(os.path.join(d, "LUMXASI.HKL"))
        ext = read_out(os.path.join(d, "LUMXEXT.HKL"))
        cs = xs.crystal_symmetry()

        def to_asu(hs):
            ms = miller.set(cs, flex.miller_index(hs), anomalous_flag=False).map_to_asu()
            return [tuple(h) for h in ms.indices()]

        measured = [h for h, F, s in recs]
        asu_of = to_asu(measured)
        groups = {}
        for a, (h, F, s) in zip(asu_of, recs):
            groups.setdefault(a, []).append((F, s))
        asi_asu = to_asu([h for h, F, s in asi]) if asi else []
        ext_asu = to_asu([h for h, F, s in ext]) if ext else []
        if len(set(asi_asu)) != len(asi_asu):
            fail("%s: LUMXASI.HKL holds an orbit twice" % name)
        if len(set(ext_asu)) != len(ext_asu):
            fail("%s: LUMXEXT.HKL holds an orbit twice" % name)
        absent = {a for a in groups if g.is_sys_absent(a)}
        present = set(groups) - absent
        if set(asi_asu) != present:
            fail("%s: LUMXASI.HKL misses %d and adds %d orbits" % (name, len(present - set(asi_asu)),
                                                                 len(set(asi_asu) - present)))
        if set(ext_asu) != absent:
            fail("%s: LUMXEXT.HKL %d orbits, cctbx absent %d" % (name, len(set(ext_asu)), len(absent)))
        for rows, asus in ((asi, asi_asu), (ext, ext_asu)):
            for (h, F, s), a in zip(rows, asus):
                fs = [x[0] for x in groups.get(a, [])]
                ss = [x[1] for x in groups.get(a, [])]
                if not fs or abs(F - np.mean(fs)) > 0.0051 + 1e-5 * F or abs(s - np.mean(ss)) > 0.0051 + 1e-5 * s:
                    fail("%s %s: mean %.2f %.2f, expected %.3f %.3f" % (name, h, F, s, np.mean(fs) if fs else 0,
                                                                        np.mean(ss) if ss else 0))
                    break
        used = sum(len(groups[a]) for a in set(asi_asu) | set(ext_asu))
        if used != len(recs):
            fail("%s: %d of %d records in the two files" % (name, used, len(recs)))
        if run.returncode != 0:
            fail("%s: the run ended with %d: %s" % (name, run.returncode, run.stdout[-400:]))
    print("reduction: %d jobs" % len(jobs.JOBS))


# ---------------------------------------------------------------- normalise
def check_normalise(tmp):
    for name in ("p21c", "p212121", "p1bar", "p21", "pbca", "p4", "thpp"):
        params = jobs.JOBS[name]
        d = os.path.join(tmp, name)
        xs, f, recs = jobs.write_job(d, name, *params)
        b_true, scale = params[3], params[4]
        out = dump(["prepare " + name.upper()], cwd=d)
        if out[0].startswith("error"):
            fail("%s: %s" % (name, out[0]))
            continue
        state = {l.split()[1]: float(l.split()[2]) for l in out if l.startswith("state")}
        if abs(state["BO"] - b_true) > 0.6:
            fail("%s: BO %.3f, true %.2f" % (name, state["BO"], b_true))
        if abs(state["SK"] / scale - 1) > 0.12:
            fail("%s: SK %.3f, true %.2f" % (name, state["SK"], scale))
        # cctbx's Wilson plot on the same amplitudes (unscaled).
        from cctbx import statistics
        f_obs = f.customized_copy(data=f.data() / scale).set_observation_type_xray_amplitude()
        f_obs.setup_binner(n_bins=10)
        content = xs.unit_cell_content()
        asu_contents = {k: v / xs.space_group().order_z() for k, v in content.items()}
        wb = statistics.wilson_plot(f_obs, asu_contents).wilson_b
        if abs(state["BO"] - wb) > 1.0:
            fail("%s: BO %.3f, cctbx wilson_b %.3f" % (name, state["BO"], wb))
        g = xs.space_group()
        e_rows = [l.split() for l in out if l.startswith("e ")]
        hs = [tuple(int(x) for x in w[1:4]) for w in e_rows]
        es = np.array([float(w[4]) for w in e_rows], dtype=np.float32)
        eps = [float(w[5]) for w in e_rows]
        for h, e in zip(hs, eps):
            if e != g.epsilon(h):
                fail("%s %s: epsilon %g, cctbx %d" % (name, h, e, g.epsilon(h)))
                break
        # E against cctbx's normalisation of the same F (after the same scale).
        fo = miller.array(miller.set(xs.crystal_symmetry(), flex.miller_index(hs), anomalous_flag=False),
                          data=flex.double([float(w[7]) for w in e_rows]) / state["SK"])
        fo.set_observation_type_xray_amplitude()
        fo.setup_binner(n_bins=10)
        wp = statistics.wilson_plot(fo, asu_contents)
        norm = fo.amplitude_normalisations(asu_contents, wp).data()
        e_ref = np.array(fo.data() / norm)
        corr = np.corrcoef(es, e_ref)[0, 1]
        ok = e_ref > 0
        ratio = np.median(es[ok] / e_ref[ok])
        if corr < 0.97 or abs(ratio - 1) > 0.12:
            fail("%s: E against amplitude_normalisations: correlation %.3f, median ratio %.3f" % (name, corr, ratio))
        # The zone means over the operators' images, recomputed.
        rots = [np.array(op.r().num()).reshape(3, 3) for op in g.smx()]
        zs, zc = np.zeros(4), np.zeros(4)
        for h, e in zip(hs, es):
            dev = abs(float(e) ** 2 - 1)
            for rm in rots:
                m = np.array(h) @ rm
                for z, hit in enumerate((m[2] == 0, m[0] == 0, m[1] == 0, np.all(m != 0))):
                    if hit:
                        zs[z] += dev
                        zc[z] += 1
        for z in range(4):
            want = zs[z] / zc[z] if zc[z] else 0.0
            if abs(state["zone%d" % z] - want) > 1e-4 * max(1.0, want):
                fail("%s: zone %d mean |E^2-1| %.5f, numpy %.5f" % (name, z, state["zone%d" % z], want))
        zone_rest = state["zone3"]
        expect = 0.968 if g.is_centric() else 0.736
        if abs(zone_rest - expect) > 0.12:
            fail("%s: <|E^2-1|> %.3f, expected near %.3f" % (name, zone_rest, expect))
        # Parity groups recomputed.
        s2 = np.array([float(w[6]) for w in e_rows], dtype=np.float32)
        dsdm = state["DSDM"]
        inside = s2 <= np.float32(1.0) / (np.float32(4.0) * np.float32(dsdm) * np.float32(dsdm))
        e2dm = np.mean(es[inside] ** 2)
        if abs(e2dm / state["E2DM"] - 1) > 1e-4:
            fail("%s: E2DM %.6f, numpy %.6f" % (name, state["E2DM"], e2dm))
        par = {int(l.split()[1]): (float(l.split()[2]), int(l.split()[3])) for l in out if l.startswith("parity")}
        pidx = np.array([abs(h[0]) % 2 + 2 * (abs(h[1]) % 2) + 4 * (abs(h[2]) % 2) for h in hs])
        for p in range(8):
            sel = inside & (pidx == p)
            if sel.sum() != par[p][1]:
                fail("%s parity %d: count %d, numpy %d" % (name, p, par[p][1], sel.sum()))
            elif sel.sum() and abs(np.mean(es[sel] ** 2) / e2dm - par[p][0]) > 1e-4:
                fail("%s parity %d: %.5f, numpy %.5f" % (name, p, par[p][0], np.mean(es[sel] ** 2) / e2dm))
        # The two sorts.
        s_rows = [l.split() for l in out if l.startswith("s ")]
        nl, nw = int(state["NLARGE"]), int(state["NWEAK"])
        if len(s_rows) != nl + nw:
            fail("%s: ESORT.TMP %d records, NLARGE+NWEAK %d" % (name, len(s_rows), nl + nw))
            continue
        order = np.nonzero(inside)[0]
        en = (es / np.sqrt(state["E2DM"])).astype(np.float32)
        strong_cls = np.clip(701 - np.floor(100 * en[order] + 0.5), 1, 700)
        strong_ref = order[np.argsort(strong_cls, kind="stable")][:nl]
        weak_cls = np.clip(np.floor(1000 * en[order] + 0.5) + 1, 1, 1800)
        weak_all = order[np.argsort(weak_cls, kind="stable")]
        taken = set(strong_ref.tolist())
        weak_ref = [j for j in weak_all if j not in taken][:nw]
        got = [tuple(int(x) for x in w[1:4]) for w in s_rows]
        if got != [hs[j] for j in strong_ref] + [hs[j] for j in weak_ref]:
            fail("%s: the strong and weak lists differ from the numpy sorts" % name)
        if nl != int(np.sum(en[order] >= np.float32(1.35))):
            fail("%s: NLARGE %d, numpy %d" % (name, nl, int(np.sum(en[order] >= 1.35))))
    print("normalise: done")


# ---------------------------------------------------------------- transforms
GRID_LENGTHS = [4, 8, 12, 16, 24, 32, 36, 40, 48, 60, 64, 72, 80, 84, 96, 100, 112, 120, 128, 140, 144, 160, 168,
                180, 192, 196, 216, 224, 252, 256, 288, 324]
EXACT = {4, 8, 12, 24, 36, 40, 60, 72, 120, 180}


def check_transforms(tmp):
    rnd = np.random.default_rng(3)
    cmds, cases = [], []
    for n in GRID_LENGTHS:
        out = dump(["fprmt %d" % n])[0].split()
        p, q = int(out[2]), int(out[3])
        if int(out[1]) != n:
            fail("%d is not a grid length" % n)
        x = (rnd.standard_normal(n) + 1j * rnd.standard_normal(n)).astype(np.complex64)
        cmds.append("otrf %d %d " % (p, q) + " ".join("%.9g %.9g" % (v.real, v.imag) for v in x))
        cases.append((n, x))
    if len(GRID_LENGTHS) != 32:
        fail("32 grid lengths expected")
    for (n, x), line in zip(cases, dump(cmds)):
        w = line.split()
        got = np.array([float(w[1 + 2 * k]) + 1j * float(w[2 + 2 * k]) for k in range(n)])
        ref = np.fft.fft(x.astype(np.complex128))
        err = np.max(np.abs(got - ref))
        scale = np.sum(np.abs(x))
        bound = 3e-6 * scale if n in EXACT else 2 * 0.5 * math.pi / 180 * scale
        if err > bound:
            fail("otrf N=%d: error %.3g, bound %.3g" % (n, err, bound))
        if n not in EXACT and err < 1e-5 * scale:
            fail("otrf N=%d: exact although its angles are not whole degrees" % n)
    # centre: random centric structures with the origin moved to x0, an
    # origin the proper half of the group allows (a refined set has that
    # half's symmetry about the stored operators); the shift found must be x0
    # up to an allowed origin shift of the whole group.
    from cctbx.development import random_structure
    n_sets = 0
    for sg, seed, grid in (("P -1", 1, None), ("P 1 21/c 1", 2, None), ("C 1 2/c 1", 3, None), ("P b c a", 4, None),
                           ("P -3", 5, None), ("P -3", 9, (20, 20, 16)), ("R -3 :H", 10, (20, 20, 28)),
                           ("I 41/a :2", 6, None), ("P 4/m m m", 7, None), ("F m -3 m", 8, None),
                           ("P a -3", 11, None), ("C 1 2/c 1", 12, None), ("I m -3", 13, None)):
        random.seed(seed)
        flex.set_random_seed(seed)
        sgi = sgtbx.space_group_info(sg)
        xs = random_structure.xray_structure(space_group_info=sgi, elements=["C"] * 6, volume_per_atom=20,
                                             general_positions_only=True)
        f = xs.structure_factors(d_min=1.2, algorithm="direct").f_calc()
        strong = sorted(zip(f.indices(), f.data()), key=lambda t: -abs(t[1]))[:60]
        nx, ny, nz = grid or [4 * max(1, int(round(p / 1.33))) for p in xs.unit_cell().parameters()[:3]]
        # Origins of the proper half H: shifts d with (R - I) d a lattice
        # vector for every R of H (H maps onto itself), on the grid, or at
        # twelfths along axes where H allows no small shift.
        rots = [np.array(op.r().num(), dtype=float).reshape(3, 3) - np.eye(3) for op in sgi.group().smx()]
        ltr = np.array([t.as_double() for t in sgi.group().ltr()])

        def keeps(dv):
            for r in rots:
                v = r @ np.asarray(dv)
                if not np.any(np.all(np.abs((v - ltr + 0.5) % 1.0 - 0.5) < 1e-6, axis=1)):
                    return False
            return True
        axes = []
        for a, n in enumerate((nx, ny, nz)):
            small = [0.0, 0.0, 0.0]
            small[a] = 1e-3
            vals = {i / n for i in range(n)}
            if not keeps(small):
                vals |= {k / 12 for k in range(12)}
            axes.append(sorted(vals))
        # The same test over the whole grid at once (x outermost, as listed).
        grid_points = [(x, y, z) for x in axes[0] for y in axes[1] for z in axes[2]]
        kept = np.ones(len(grid_points), dtype=bool)
        at = np.array(grid_points, dtype=float)
        for r in rots:
            v = at @ r.T
            near = np.abs((v[:, None, :] - ltr[None, :, :] + 0.5) % 1.0 - 0.5) < 1e-6
            kept &= np.any(np.all(near, axis=2), axis=1)
        origins = [o for o, k in zip(grid_points, kept) if k]
        # Prefer an origin that no allowed shift of the group takes into the
        # eighth of the cell, where there is one.
        allowed = np.array([e for e in ((i / 12, j / 12, k / 12) for i in range(12) for j in range(12)
                                        for k in range(12)) if sgi.is_allowed_origin_shift(e, 1e-6)])
        outside = [o for o in origins
                   if not np.any(np.all((np.asarray(o) + allowed) % 1.0 < 0.5 - 1e-6, axis=1))]
        x0 = random.Random(seed).choice(outside or origins)
        cdr = os.path.join(tmp, "centre_%d.CDR" % seed)
        with open(cdr, "w") as fh:
            fh.write(cdr_for(sgi.group(), xs.unit_cell().parameters()))
        parts = []
        for h, F in strong:
            phi = 0 if F.real >= 0 else 180
            # nint(360 h.x0) as the program forms it, in single precision
            f32 = np.float32
            dot = f32(f32(f32(h[0]) * f32(x0[0])) + f32(f32(h[1]) * f32(x0[1])))
            dot = f32(dot + f32(f32(h[2]) * f32(x0[2])))
            t = nint(float(f32(f32(360) * dot)))
            parts.append("%d %d %d %.4f %d" % (h + (abs(F) / 10, (phi + t) % 360)))
        out = dump(["cdr " + cdr, "centre %d %d %d " % (nx, ny, nz) + " ".join(parts)])
        out = out[[i for i, l in enumerate(out) if l.startswith("centre")][0]:]
        w = out[0].split()
        cendev, shift = float(w[1]), tuple(float(v) for v in w[2:5])
        # Half degrees (z = 13/16) may round either way in single precision:
        # a degree on one reflection of 60 gives about 0.05.
        if cendev > 0.1:
            fail("centre %s: CENDEV %.4f for a centrosymmetric set about %s" % (sg, cendev, x0))
        d = tuple(a - b for a, b in zip(x0, shift))
        if not sgi.is_allowed_origin_shift(d, 1e-4):
            fail("centre %s: x0 %s, shift %s: %s is not an allowed origin shift" % (sg, x0, shift, d))
        for (h, F), line in zip(strong, out[1:]):
            ph = int(line.split()[1])
            want = (0 if F.real >= 0 else 180) - 360 * sum(a * b for a, b in zip(h, d))
            want = 0 if abs((want + 180) % 360 - 180) < 90 else 180
            if ph != want:
                fail("centre %s %s: phase %d, the structure's %d (shift %s)" % (sg, tuple(h), ph, want, shift))
                break
        n_sets += 1
    print("transforms: %d lengths, %d phase sets" % (len(GRID_LENGTHS), n_sets))


# ---------------------------------------------------------------- run
def check_run(tmp):
    d = os.path.join(tmp, "run")
    jobs.write_job(d, "p21c", *jobs.JOBS["p21c"])
    r = run_program(d, "P21C")
    lpt = open(os.path.join(d, "P21C.LPT")).read()
    for part in ("CRYSTAL DATA:", "SYMMETRY OPERATIONS:", "DATA SCALING:", "DATA NORMALIZATION:",
                 "PHASE REFINEMENT DETAILS:", "PHASE REFINEMENT WITH THE ORIGIN-FREE MODULUS SUM FUNCTION:",
                 "END OF LUMBRIX -- elapsed time:"):
        if part not in lpt:
            fail("run: the listing lacks %r" % part)
    if r.returncode != 0 or " => Press <CR> to finish ... " not in r.stdout:
        fail("run: ended %d: %s" % (r.returncode, r.stdout[-300:]))
    left = set(os.listdir(d))
    for f in ("E.TMP", "ESORT.TMP", "LUMBRIX.LCK"):
        if f in left:
            fail("run: %s left behind" % f)
    for f in ("LUMXASI.HKL", "LUMXEXT.HKL", "P21C.LPT"):
        if f not in left:
            fail("run: %s missing" % f)
    # Refusals keep the earlier results.
    cdr = open(os.path.join(d, "P21C.CDR")).read()
    cases = [
        ("no cell", cdr.replace("CELL\n", "XELL\n"), None, "gives no cell"),
        ("lower case", cdr.replace("X,Y,Z", "x,y,z"), None, "P21C.CDR, line 7"),
        ("no data", cdr, "remove", "P21C.HKL does not exist"),
        ("bad namelist", cdr.replace("&CONTROL /", "&CONTROL NSETS=3 /"), None, "NSETS"),
    ]
    hkl = open(os.path.join(d, "P21C.HKL")).read()
    for label, text, action, message in cases:
        open(os.path.join(d, "P21C.CDR"), "w").write(text)
        if action == "remove":
            os.remove(os.path.join(d, "P21C.HKL"))
        r = run_program(d, "P21C")
        if r.returncode == 0 or message not in r.stdout:
            fail("run, %s: not refused with %r: %s" % (label, message, r.stdout[-300:]))
        if open(os.path.join(d, "P21C.LPT")).read() != lpt:
            fail("run, %s: the earlier listing was changed" % label)
        open(os.path.join(d, "P21C.HKL"), "w").write(hkl)
    open(os.path.join(d, "P21C.CDR"), "w").write(cdr)
    # Data beyond 0.54 A and an empty file are refused with a message.
    open(os.path.join(d, "P21C.HKL"), "w").write(hkl + "  20   0   0  10.0 1.0\n")
    r = run_program(d, "P21C")
    if r.returncode == 0 or "0.54" not in r.stdout:
        fail("run: data beyond 0.54 A not refused: " + r.stdout[-300:])
    open(os.path.join(d, "P21C.HKL"), "w").write("")
    r = run_program(d, "P21C")
    if r.returncode == 0 or "no reflection" not in r.stdout:
        fail("run: an empty .HKL not refused: " + r.stdout[-300:])
    # A second run while the first holds the directory.
    open(os.path.join(d, "P21C.HKL"), "w").write(hkl)
    open(os.path.join(d, "E.TMP"), "w").write("first run")
    with open(os.path.join(d, "LUMBRIX.LCK"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        r = run_program(d, "P21C")
    if r.returncode == 0 or "Another Lumbrix run" not in r.stdout:
        fail("run: a second run was not refused: " + r.stdout[-300:])
    if open(os.path.join(d, "E.TMP")).read() != "first run":
        fail("run: the second run touched the first run's work files")
    check_set_loop(tmp)
    print("run: done")


def listing_rows(lpt):
    """The rows of the refinement table: (KSET, CC, R_INI, R_END, NPKS, NCYCLE, NITER, SEED, NEG, CENDEV)."""
    lines = lpt.splitlines()
    at = [i for i, l in enumerate(lines) if l.startswith("   SET     CC     R_INI")][0]
    rows = []
    for l in lines[at + 1:]:
        if not l.strip() or l.startswith("---") or l.startswith("+++"):
            break
        rows.append((int(l[0:6]), float(l[6:14]), float(l[14:23]), float(l[23:32]), int(l[32:38]), int(l[38:44]),
                     int(l[44:50]), float(l[50:62]), float(l[62:70]), float(l[70:77])))
    return rows


def check_set_loop(tmp):
    d = os.path.join(tmp, "sets")
    xs, _, _ = jobs.write_job(d, "p21c", *jobs.JOBS["p21c"])
    cdr_path = os.path.join(d, "P21C.CDR")
    cdr = open(cdr_path).read()

    def run_with(namelist):
        open(cdr_path, "w").write(cdr.replace("&CONTROL /", namelist))
        r = run_program(d, "P21C")
        return r, open(os.path.join(d, "P21C.LPT")).read()
    # A solution: its listing block, .PKS in its layout, the table row.
    r, lpt = run_with("&CONTROL /")
    rows = listing_rows(lpt)
    pks = read_pks(os.path.join(d, "P21C.PKS"))
    text = open(os.path.join(d, "P21C.PKS")).read().splitlines()
    if text[0] != "%-80s" % xs_title(cdr) or int(text[1]) != len(pks) or any(len(l) != 45 for l in text[2:]):
        fail("run: .PKS head or layout: %r" % text[:3])
    if not rows or rows[-1][3] >= 30 or any(row[3] < 30 for row in rows[:-1]):
        fail("run: the loop does not stop at the first set with R below RVMIN: %s" % rows)
    for part in ("    PEAK SEARCH:", "     SOLUTION N. %6d  R =" % rows[-1][0], "NUMBER OF E AND CUT-OFF VALUE",
                 "     N.ATOMS IN ASYMMETRIC UNIT:%7d" % len(pks), "  COPY OF FILE.CDR:", "           NR HEIGHT"):
        if part not in lpt:
            fail("run: the solution listing lacks %r" % part)
    if [p[5] for p in pks][0] != 1000 or any(p[0] != 3 for p in pks):
        fail("run: peak heights or types: %s" % pks[:3])
    if "SET NUMBER =  1" not in r.stdout or "  FOURIER RECYCLING:" not in r.stdout or "ITER= 1  R[%]=" not in r.stdout:
        fail("run: console lines of the set loop: %s" % r.stdout[-500:])
    # No set recycled (CC below CCTLV): four rows, seeds 0.2 .. 0.8, R 10000 in
    # both columns, NITER 0; no peaks listed, and the solution of the run
    # before (its peak file and scene) left as it was, the console saying so.
    solved = {n: open(os.path.join(d, n), "rb").read() for n in ("P21C.PKS", "P21C.ZVT")}
    r, lpt = run_with("&CONTROL NSET=4, CCTLV=2.0 /")
    rows = listing_rows(lpt)
    if [row[7] for row in rows] != [0.2, 0.4, 0.6, 0.8] or any(row[2:4] != (10000.0, 10000.0) or row[6] != 0 for row in rows):
        fail("run: sets that are not recycled: %s" % rows)
    if "PEAK SEARCH:" in lpt:
        fail("run: a run without a solution listed peaks")
    if any(not os.path.exists(os.path.join(d, n)) or open(os.path.join(d, n), "rb").read() != data
           for n, data in solved.items()):
        fail("run: a run without a solution did not leave the earlier peak file and scene as they were")
    if "No solution" not in r.stdout:
        fail("run: a run without a solution does not say so: %s" % r.stdout[-300:])
    # IRVOUT=1 stops the recycling at the first R below RVMIN and writes the map.
    r, lpt = run_with("&CONTROL IRVOUT=1, NMAP=0 /")
    rows = listing_rows(lpt)
    its = [l.split() for l in r.stdout.splitlines() if l.strip().startswith("ITER=")]
    last = float(its[-1][3]) if its else 1e9
    if not rows or rows[-1][6] >= 10 or last >= 30 or not os.path.exists(os.path.join(d, "P21C.MAP")):
        fail("run: IRVOUT=1: %s, last R %s" % (rows[-1:] or None, last))
    # METAL + MEDIUM keeps the first peaks of the first iteration.
    r, lpt = run_with("&CONTROL NSET=1, NITER=1, METAL=2, MEDIUM=1 /")
    rows = listing_rows(lpt)
    if not rows or rows[0][4] != 3:
        fail("run: METAL + MEDIUM = 3 leaves %s peaks" % (rows[0][4] if rows else None))
    # EXFAC x NCELL beyond the 3000 peaks of the list: refused before anything is removed.
    before = open(os.path.join(d, "P21C.LPT")).read()
    r, _ = run_with("&CONTROL EXFAC=100.0 /")
    if r.returncode == 0 or "3000" not in r.stdout or open(os.path.join(d, "P21C.LPT")).read() != before:
        fail("run: EXFAC x NCELL over 3000 not refused at the start: " + r.stdout[-300:])
    # At the end of input the final prompt ends the program at once.
    open(cdr_path, "w").write(cdr)
    r = subprocess.run([PROGRAM, "P21C"], stdin=subprocess.DEVNULL, capture_output=True, text=True, cwd=d, timeout=60)
    if r.returncode != 0 or not r.stdout.endswith(" => Press <CR> to finish ... "):
        fail("run: end of input at the prompt: %d %r" % (r.returncode, r.stdout[-80:]))


def xs_title(cdr):
    return cdr.splitlines()[0][:80]


# ---------------------------------------------------------------- maps
def nint(v):
    return int(math.floor(abs(v) + 0.5)) * (1 if v >= 0 else -1)


def check_maps(tmp):
    # Start phases: the generator in 80-bit long double.
    if np.finfo(np.longdouble).nmant < 63:
        fail("numpy.longdouble is not the 80-bit format")
    pi1 = np.longdouble(np.float32(math.pi))
    for seed in (0.2, 0.04):
        x = np.longdouble(np.float32(seed))
        want = []
        for _ in range(20):
            t = x + pi1
            t2 = t * t
            x = t2 * t2 * t
            x = x - np.trunc(x)
            want.append(nint(float(np.float32(np.longdouble(360) * x))))
        got = [int(v) for v in dump(["phases %r 20" % seed])[0].split()[1:]]
        if got != want:
            fail("start phases for SEED %r: %s, want %s" % (seed, got, want))
    # The map of a .FAS filled from a known structure against cctbx's map.
    from cctbx.development import random_structure
    from cctbx import maptbx
    for sg, seed in (("P 1", 11), ("P 1 21/c 1", 12), ("P 21 21 21", 13), ("C 1 2/c 1", 14)):
        random.seed(seed)
        flex.set_random_seed(seed)
        g = sgtbx.space_group_info(sg)
        xs = random_structure.xray_structure(g, elements=["C"] * 6, unit_cell=cell_for(g.group()),
                                             use_u_iso=True, u_iso=0.02)
        d = os.path.join(tmp, "map_%d" % seed)
        os.makedirs(d)
        with open(os.path.join(d, "M.CDR"), "w") as f:
            f.write(cdr_for(g.group(), xs.unit_cell().parameters()))
        out = dump(["cdr M.CDR"], cwd=d)
        if out[0].startswith("error"):
            fail("%s: %s" % (sg, out[0]))
            continue
        # Grid of the cell as the program rounds it, and the asymmetric unit to a
        # resolution that keeps every equivalent inside half the grid.
        grid = []
        for e in xs.unit_cell().parameters()[:3]:
            grid.append(int(dump(["fprmt %d" % nint(float(np.float32(e) / np.float32(0.3333)))])[0].split()[1]))
        fc = xs.structure_factors(d_min=1.2).f_calc()
        keep = flex.bool([all(abs(ih[a]) < grid[a] // 2 for a in range(3))
                          for ih in fc.expand_to_p1().indices()])
        if not keep.all_eq(True):
            fail("%s: an equivalent outside the grid" % sg)
        # Amplitudes to two decimals and whole-degree phases, as the file holds them.
        rows, amps, phs = [], [], []
        for ih, v in zip(fc.indices(), fc.data()):
            a = round(abs(v), 2)
            p = nint(math.degrees(math.atan2(v.imag, v.real)))
            rows.append("%4d%4d%4d%10.2f%5d" % (ih[0], ih[1], ih[2], a, p))
            amps.append(a)
            phs.append(p)
        with open(os.path.join(d, "M.FAS"), "w") as f:
            f.write("\n".join(rows) + "\n")
        out = dump(["cdr M.CDR", "map M"], cwd=d)
        at = [i for i, l in enumerate(out) if l.startswith("map ") or l.startswith("error")]
        head = out[at[-1]].split() if at else ["none"]
        if head[0] != "map":
            fail("%s: %s" % (sg, " ".join(head)))
            continue
        out = out[at[-1] - 1:]
        nx, ny, nz = int(head[1]), int(head[2]), int(head[3])
        if [nx, ny, nz] != grid:
            fail("%s: grid %s, want %s" % (sg, [nx, ny, nz], grid))
        rho = np.array([float(v) for v in out[2].split()[1:]]).reshape(nz, ny, nx)
        if out[3] != "border OK":
            fail("%s: FOU.TMP borders are not exact copies" % sg)
        # cctbx: F at the rounded amplitudes and phases, the full synthesis on the
        # same grid (exp(-2 pi i h.x), as ours); ours is half of it. The mirror
        # image x -> -x must not match (except where the group makes it the same).
        import cmath
        data = flex.complex_double([cmath.rect(a, math.radians(p)) for a, p in zip(amps, phs)])
        m = fc.customized_copy(data=data)
        fft = m.fft_map(crystal_gridding=maptbx.crystal_gridding(xs.unit_cell(), pre_determined_n_real=(nx, ny, nz),
                                                                 space_group_info=g))
        ref = fft.real_map_unpadded().as_numpy_array()  # indexed [i][j][k]
        ref = ref * 0.5  # unscaled; ours is half the sum
        flip = ref[(-np.arange(nx)) % nx][:, (-np.arange(ny)) % ny][:, :, (-np.arange(nz)) % nz]
        ours = np.transpose(rho, (2, 1, 0))
        big = np.max(np.abs(ref))
        err = np.max(np.abs(ours - ref))
        if not g.group().is_centric() and np.max(np.abs(ours - flip)) < 0.1 * big:
            fail("%s: the map matches its mirror image too" % sg)
        # The same whole-degree phases on both sides: single-precision rounding.
        if err > 1e-5 * big:
            fail("%s: map differs from cctbx by %.3g of %.3g" % (sg, err, big))
        flat = ours.ravel()
        for name, want, value in (("ROMAX", flat.max(), float(head[4])), ("ROAVE", flat.mean(), float(head[5])),
                                  ("ROSIG", flat.std(), float(head[6]))):
            if abs(value - want) > 1e-4 * max(1.0, big):
                fail("%s: %s %.6g, numpy %.6g" % (sg, name, value, want))
    print("maps: start phases and %d maps checked" % 4)


# ---------------------------------------------------------------- recycle
def operators_of(g):
    """The operators in the order of the control file: (R, t) with R row-major."""
    out = []
    for op in g.smx():
        out.append((np.array(op.r().num(), dtype=float).reshape(3, 3) / op.r().den(),
                    np.array(op.t().num(), dtype=float) / op.t().den()))
    return out


def p1_structure_factor(sites, fs, hkl, nlat):
    """F(h) = sum f exp(2 pi i h.x) over the P1 sites, divided by the lattice points."""
    ph = 2 * math.pi * (np.asarray(hkl, dtype=float) @ np.asarray(sites, dtype=float).T)
    return (np.exp(1j * ph) @ np.asarray(fs, dtype=float)) / nlat


def weight_formula(fc, fo, t, sf, sp, acentric):
    f32 = np.float32
    if not f32(t) * f32(sf) > f32(sp):
        return 1.0
    x = float(f32(fc) * f32(fo) / (f32(t) * f32(sf) - f32(sp)))
    if acentric:
        x *= 2
        return 0.5658 * x - 0.1304 * x * x + 0.0106 * x ** 3 if x < 6 else 1.0
    return math.tanh(x) if x < 4 else 1.0


def check_recycle(tmp):
    from cctbx.development import random_structure
    zs = {"C": 6, "O": 8}
    # gcalc against a direct sum over the sites of the expanded structure.
    for sg, seed in (("P 1", 41), ("P -1", 42), ("P 1 21/c 1", 43), ("C 1 2/c 1", 44), ("P 21 21 21", 45),
                     ("R -3 :H", 46), ("I 41/a :2", 47), ("P 6 2 2", 48), ("P n a 21", 49), ("F m -3 m", 50)):
        random.seed(seed)
        flex.set_random_seed(seed)
        sgi = sgtbx.space_group_info(sg)
        g = sgi.group()
        xs = random_structure.xray_structure(sgi, elements=["C", "C", "O"], volume_per_atom=15, min_distance=0.5,
                                             general_positions_only=True)
        d = os.path.join(tmp, "gcalc_%d" % seed)
        os.makedirs(d)
        with open(os.path.join(d, "G.CDR"), "w") as f:
            f.write(cdr_for(g, xs.unit_cell().parameters(), " 6 8\n 8 4"))
        types = [1 if sc.element_symbol() == "C" else 2 for sc in xs.scatterers()]
        peaks = " ".join("%d %.7f %.7f %.7f 1.0" % ((t,) + tuple(sc.site)) for t, sc in zip(types, xs.scatterers()))
        rr = random.Random(seed)
        hkl = []
        while len(hkl) < 60:
            h = tuple(rr.randint(-6, 6) for _ in range(3))
            # gcalc sums over the operators without the centring: reflections
            # the centring extinguishes never reach it.
            ltr = [np.array(t.as_double()) for t in g.ltr()]
            if h != (0, 0, 0) and abs(sum(cmath.exp(2j * math.pi * np.dot(h, t)) for t in ltr)) > 0.5:
                hkl.append(h)
        cmds = ["cdr G.CDR", "gcalc 1 0 0 6 8 0 0 0 0 0", "peaks " + peaks]
        cmds += ["gcalc %d %d %d 6 8 0 0 0 0 0" % h for h in hkl]
        out = [l for l in dump(cmds, cwd=d) if l.startswith("gcalc") or l.startswith("error")]
        if out[0].split()[1:3] != ["0", "999"]:
            fail("gcalc %s: an empty peak list gives %s, not F2 0 with the phase left" % (sg, out[0]))
        p1 = xs.expand_to_p1()
        fs = [zs[sc.element_symbol()] for sc in p1.scatterers()]
        ref = p1_structure_factor(p1.sites_frac(), fs, hkl, g.n_ltr())
        f000 = sum(fs) / g.n_ltr()
        ops = operators_of(g)
        dev = 0.0
        for h, line, want in zip(hkl, out[1:], ref):
            w = line.split()
            f2, phase, centric = float(w[1]), int(w[2]), int(w[3])
            got = math.sqrt(f2) * cmath.exp(1j * math.radians(phase)) if f2 > 0 else 0
            dev += abs(got - want)
            if abs(got - want) > 0.01 * f000:
                fail("gcalc %s %s: %s, direct sum %s" % (sg, h, got, want))
            if g.is_centric() and phase not in (0, 180, -180) and f2 > 0:
                fail("gcalc %s %s: phase %d in a centrosymmetric group" % (sg, h, phase))
            first = 0
            for n, (r, t) in enumerate(ops[1:], start=2):
                if tuple(np.rint(np.array(h) @ r).astype(int)) == tuple(-v for v in h):
                    first = n
                    break
            if centric != first:
                fail("gcalc %s %s: centric %d, want %d" % (sg, h, centric, first))
        if dev > 0.01 * float(np.sum(np.abs(ref))):
            fail("gcalc %s: mean deviation %.3g of the mean |F| %.3g" % (sg, dev / len(hkl), np.mean(np.abs(ref))))
    # The weights from their formulas (x = Fc Fo / (T sum_F - sum_P); 2x for acentric).
    cases = [(10, 20, 1.0, 1000, 0, 1), (10, 20, 1.0, 1000, 0, 0), (0, 20, 0.5, 100, 10, 1),
             (2.999, 100, 1, 100, 0, 1), (3, 100, 1, 100, 0, 1), (3.999, 100, 1, 100, 0, 0),
             (4, 100, 1, 100, 0, 0), (5, 5, 0.9, 100, 95, 1), (5, 5, 0.9, 100, 90, 0), (1, 1, 1, 50, 10, 1),
             (7.5, 2.5, 0.8, 300, 20, 0), (1, 2, 0.7, 10, 30, 1)]
    out = dump(["weight %r %r %r %r %r %d" % c for c in cases])
    for c, line in zip(cases, out):
        got, want = float(line.split()[1]), weight_formula(*c)
        if abs(got - want) > 2e-5 * max(1, abs(want)):
            fail("weight %s: %.7g, formula %.7g" % (c, got, want))
    # wfc012 on fixture jobs, with their true structures and with half of them
    # as the peak list (the weights then fall below 1).
    for name, part in (("p21c", 1.0), ("p21c", 0.5), ("p212121", 1.0), ("p212121", 0.5), ("c2c", 0.6)):
        d = os.path.join(tmp, "wfc_%s_%d" % (name, int(part * 10)))
        xs, _, _ = jobs.write_job(d, name, *jobs.JOBS[name])
        if part < 1:
            xs = xs.select(flex.size_t(range(int(part * xs.scatterers().size()))))
        code = name.upper()
        cdr = open(os.path.join(d, code + ".CDR")).read().splitlines()
        cont = [tuple(int(v) for v in l.split()) for l in cdr[cdr.index("CONT") + 1:] if not l.startswith("&")]
        ztype = {z: i + 1 for i, (z, _) in enumerate(cont)}
        zs2 = {"C": 6, "N": 7, "O": 8}
        peaks = " ".join("%d %.7f %.7f %.7f 1.0" % ((ztype[zs2[sc.element_symbol()]],) + tuple(sc.site))
                         for sc in xs.scatterers())
        out = dump(["prepare " + code, "peaks " + peaks, "wfc012 0.7 " + code], cwd=d)
        state = {l.split()[1]: float(l.split()[2]) for l in out if l.startswith("state ")}
        recs = [l.split()[1:] for l in out if l.startswith("e ")]
        head = [l for l in out if l.startswith("wfc ") or l.startswith("error")]
        if not head or not head[0].startswith("wfc "):
            fail("wfc012 %s: %s" % (name, head))
            continue
        r_got, nref = float(head[0].split()[1]), int(head[0].split()[2])
        fas = [l[4:] for l in out if l.startswith("fas ")]
        g = xs.space_group()
        icent = 2 if g.is_centric() else 1
        nsym, nlat = len(list(g.smx())), g.n_ltr()
        keep = [r for r in recs if float(r[3]) * math.sqrt(float(r[4])) >= 0.7]
        s2s = sorted(set(r[5] for r in keep))
        fcmds = ["fform 0 %s %d" % (s2, z) for s2 in s2s for z, _ in cont]
        fvals = [float(l.split()[1]) for l in dump(fcmds)]
        ftab = {s2: fvals[i * len(cont):(i + 1) * len(cont)] for i, s2 in enumerate(s2s)}
        p1 = xs.expand_to_p1()
        sites = np.array(p1.sites_frac())
        ptype = [ztype[zs2[sc.element_symbol()]] - 1 for sc in p1.scatterers()]
        atype = [ztype[zs2[sc.element_symbol()]] - 1 for sc in xs.scatterers()]
        # The model's F of every coefficient from gcalc (checked above against
        # the direct sum), so that the weights and R are checked exactly.
        gcmds = ["gcalc %s %s %s " % tuple(r[:3]) + " ".join(["%r" % v for v in ftab[r[5]]] + ["0"] * (7 - len(cont)))
                 for r in keep]
        gout = [l.split() for l in dump(["cdr %s.CDR" % code, "peaks " + peaks] + gcmds, cwd=d) if l.startswith("gcalc")]
        s1 = s2sum = s3 = 0.0
        r_direct = [0.0, 0.0, 0.0]
        rows = []
        for r, gl in zip(keep, gout):
            h = tuple(int(v) for v in r[:3])
            s2, F = float(r[5]), float(r[6])
            f = ftab[r[5]]
            fo = float(np.float32(F) / np.float32(state["SK"]))
            fmod = p1_structure_factor(sites, [f[t] for t in ptype], [h], nlat)[0]
            t = float(np.float32(math.exp(-state["BO"] * s2)))
            fc = math.sqrt(float(gl[1])) * t
            s1 += math.sqrt(fc * fo)
            s2sum += fo
            s3 += fc
            fcd = abs(fmod) * t
            r_direct = [r_direct[0] + math.sqrt(fcd * fo), r_direct[1] + fo, r_direct[2] + fcd]
            sf = sum(n * f[i] ** 2 for i, (_, n) in enumerate(cont)) / nlat
            sp = nsym * icent * sum(f[t] ** 2 for t in atype)
            acentric = icent == 1 and not g.is_centric(h)
            w = weight_formula(fc, fo, t, sf, sp, acentric)
            coef = 2 * w * fo - fc if icent == 1 else w * fo
            rows.append((h, coef, math.degrees(cmath.phase(fmod)), fo, w))
        r_want = 1000 * (1 - s1 * s1 / (s2sum * s3))
        r_dir = 1000 * (1 - r_direct[0] ** 2 / (r_direct[1] * r_direct[2]))
        if abs(r_dir - r_want) > 0.02 * max(r_dir, 5):
            fail("wfc012 %s: R %.3f from gcalc's F, %.3f from the direct sum" % (name, r_want, r_dir))
        if nref != len(rows) or len(fas) != len(rows):
            fail("wfc012 %s: %d coefficients, want %d" % (name, nref, len(rows)))
            continue
        worst = max(r[3] for r in rows)
        for (h, coef, ph, fo, _), line in zip(rows, fas):
            got = (int(line[0:4]), int(line[4:8]), int(line[8:12]))
            c, p = float(line[12:22]), int(line[22:27])
            if got != h:
                fail("wfc012 %s: row %s, want %s" % (name, got, h))
                break
            if abs(c - coef) > 0.006 + 1e-5 * abs(coef):
                fail("wfc012 %s %s: coefficient %.2f, want %.2f" % (name, h, c, coef))
            if abs(coef) > 0.05 * worst and abs((p - ph + 180) % 360 - 180) > 3:
                fail("wfc012 %s %s: phase %d, want %.1f" % (name, h, p, ph))
        if abs(r_got - r_want) > 1e-4 * max(r_want, 1):
            fail("wfc012 %s: R %.3f, direct %.3f" % (name, r_got, r_want))
        # The true structure fits its own data; half of it does not.
        if part == 1 and not r_want < 30 or part < 1 and not r_want > 30:
            fail("wfc012 %s, %d%% of the structure: R %.2f against RVMIN 30" % (name, 100 * part, r_want))
        below = sum(1 for r in rows if r[4] < 1)
        print("wfc012 %s, %d%% of the structure: R %.3f (recomputed %.3f, direct sum %.3f), %d coefficients, %d weights below 1"
              % (name, 100 * part, r_got, r_want, r_dir, nref, below))
    # Start phases from a partial structure: the first trunc(FKARLE NLARGE) - 1
    # strong reflections take the model's phase, the rest the generator's.
    name = "p212121"
    d = os.path.join(tmp, "karle")
    xs, _, _ = jobs.write_job(d, name, *jobs.JOBS[name], namelist="&CONTROL KARLE=1, FKARLE=0.5, NCICLE=0 /")
    part = list(xs.scatterers())[:4]
    with open(os.path.join(d, "P212121.CDR"), "a") as f:
        f.write("MODE\n %d\n" % len(part))
        for sc in part:
            f.write(" %d %.6f %.6f %.6f 1.0\n" % ((1 if sc.element_symbol() == "C" else 2,) + tuple(sc.site)))
    out = dump(["refine P212121 1"], cwd=d)
    sets = [l for l in out if l.startswith("set ")]
    ph = [l.split() for l in out if l.startswith("phase ")]
    if not sets:
        fail("partial-structure start: %s" % [l for l in out if l.startswith("error")])
    else:
        seed = float(sets[0].split()[6])
        draws = [int(v) for v in dump(["phases %r %d" % (seed, len(ph))])[0].split()[1:]]
        nl = len(ph)
        karle = int(np.float32(0.5) * np.float32(nl))
        sub = xs.select(flex.size_t(range(4)))
        p1 = sub.expand_to_p1()
        fs = [6 if sc.element_symbol() == "C" else 8 for sc in p1.scatterers()]
        hkl = [tuple(int(v) for v in p[1:4]) for p in ph]
        ref = p1_structure_factor(p1.sites_frac(), fs, hkl, 1)
        for i, (p, want, draw) in enumerate(zip(ph, ref, draws)):
            got = int(p[5]) % 360
            if i + 1 < karle:
                if abs((got - math.degrees(cmath.phase(want)) + 180) % 360 - 180) > 2:
                    fail("partial-structure start %s: phase %d, model %.1f" % (hkl[i], got, math.degrees(cmath.phase(want))))
            elif got != draw % 360:
                fail("partial-structure start %s (reflection %d of %d): phase %d, the draw %d" % (hkl[i], i + 1, nl, got, draw))
        print("partial-structure start: %d model phases, %d draws" % (karle - 1, nl - karle + 1))


# ---------------------------------------------------------------- refine
def allowed_shifts(sgi):
    """Allowed origin shifts on the 1/24 grid (continuous directions at 0) and
    the axes along which every shift is allowed."""
    cont = [a for a in range(3)
            if sgi.is_allowed_origin_shift(tuple(0.0137 if b == a else 0.0 for b in range(3)), 1e-6)]
    rng = [range(24) if a not in cont else [0] for a in range(3)]
    pts = [(i / 24.0, j / 24.0, k / 24.0) for i in rng[0] for j in rng[1] for k in rng[2]
           if sgi.is_allowed_origin_shift((i / 24.0, j / 24.0, k / 24.0), 1e-6)]
    return pts, cont


def true_phases(xs, hkl):
    ms = miller.set(xs.crystal_symmetry(), flex.miller_index(hkl), anomalous_flag=False)
    f = ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc().data()
    return np.array([math.degrees(math.atan2(v.imag, v.real)) for v in f])


def mean_error(hkl, e, ours, ref, d):
    delta = (ours - ref - 360.0 * (hkl @ np.asarray(d)) + 180.0) % 360.0 - 180.0
    return float(np.sum(e * np.abs(delta)) / np.sum(e))


def best_phase_error(sgi, hkl, e, ours, ref, shifts):
    """The smallest E-weighted mean |phase difference| over the allowed origin
    shifts and, in acentric groups, the enantiomorph (phases negated).
    Continuous shifts start from the maxima of the cosine score on a 96 grid
    and are refined by Nelder-Mead."""
    from scipy.optimize import minimize
    pts, cont = shifts
    best = 1e9
    for sign in ((1,) if sgi.group().is_centric() else (1, -1)):
        r = sign * ref
        if not cont:
            best = min([best] + [mean_error(hkl, e, ours, r, d) for d in pts])
            continue
        m = 96
        grid = np.zeros((m, m, m), complex)
        for (h, k, l), v in zip(hkl.astype(int), e * np.exp(1j * np.radians(ours - r))):
            grid[h % m, k % m, l % m] += v
        score = np.real(np.fft.fftn(grid))
        for p in pts:
            sl = tuple(slice(None) if a in cont else int(round(p[a] * m)) % m for a in range(3))
            sub = score[sl]
            for flat in np.argsort(sub.ravel())[-3:]:
                un = np.unravel_index(flat, sub.shape)
                start = [u / m for u in un]

                def fun(x, p=p):
                    dd = list(p)
                    for a, v in zip(cont, x):
                        dd[a] = v
                    return mean_error(hkl, e, ours, r, dd)
                res = minimize(fun, start, method="Nelder-Mead", options={"xatol": 1e-5, "fatol": 1e-3})
                best = min(best, float(res.fun))
    return best


def check_refine(tmp):
    from concurrent.futures import ThreadPoolExecutor
    names = [name for place, name in enumerate(jobs.JOBS) if place % SHARDS == SHARD]
    if not names:
        fail("refine: no job in shard %d/%d" % (SHARD, SHARDS))
    xss = {}
    for name in names:
        xss[name] = jobs.write_job(os.path.join(tmp, name), name, *jobs.JOBS[name])[0]

    def run(name):
        # 25 sets, the run's default for single-crystal data
        return dump(["refine %s 25" % name.upper()], cwd=os.path.join(tmp, name))
    with ThreadPoolExecutor(4) as ex:
        outs = dict(zip(names, ex.map(run, names)))
    print("job      group        NLARGE  best set: error  CC     highest CC: error  CC     sets below 30")
    for name in names:
        sets = []
        for line in outs[name]:
            w = line.split()
            if w and w[0] == "set":
                sets.append((int(w[1]), float(w[2]), []))
            elif w and w[0] == "phase" and sets:
                sets[-1][2].append((int(w[1]), int(w[2]), int(w[3]), float(w[4]), int(w[5])))
            elif w and w[0] == "error":
                fail("refine %s: %s" % (name, line))
        if len(sets) != 25:
            fail("refine %s: %d sets refined" % (name, len(sets)))
            continue
        xs = xss[name]
        sgi = xs.space_group_info()
        hkl = np.array([p[:3] for p in sets[0][2]], dtype=float)
        ref = true_phases(xs, [tuple(int(v) for v in h) for h in hkl])
        shifts = allowed_shifts(sgi)
        res = []
        for k, cc, ph in sets:
            e = np.array([p[3] for p in ph])
            ours = np.array([p[4] for p in ph], dtype=float)
            res.append((best_phase_error(sgi, hkl, e, ours, ref, shifts), cc, k))
        best = min(res)
        top = max(res, key=lambda t: t[1])
        print("%-8s %-12s %6d  %8d: %5.1f  %.3f  %11d: %5.1f  %.3f  %2d" % (
            name, jobs.JOBS[name][0], len(hkl), best[2], best[0], best[1], top[2], top[0], top[1],
            sum(r[0] < 30 for r in res)))
        if not best[0] < 30:
            fail("refine %s: the best of 25 sets has a mean phase error of %.1f degrees" % (name, best[0]))


# ---------------------------------------------------------------- solve
from lumbrix_cases import CASES, emma_score, read_pks, solved, write_case  # noqa: E402


def check_solve(tmp):
    import time
    print("case     group        atoms  solved  set  pairs  rms    time")
    for case in CASES:
        name = case[0]
        d = os.path.join(tmp, "solve_" + name)
        xs, code = write_case(d, case, PROGRAM)
        spec = jobs.JOBS.get(case[1]) or jobs.SOLVE_JOBS[case[1]]
        t0 = time.time()
        r = run_program(d, code)
        dt = time.time() - t0
        pks = os.path.join(d, code + ".PKS")
        lpt = open(os.path.join(d, code + ".LPT")).read()
        if r.returncode != 0 or not os.path.exists(pks):
            fail("solve %s: no solution (%d): %s" % (name, r.returncode, r.stdout[-400:]))
            continue
        sol = [l for l in lpt.splitlines() if "SOLUTION N." in l]
        kset = int(sol[0].split()[2]) if sol else 0
        score = emma_score(xs, [p[1:4] for p in read_pks(pks)])
        n, atoms, rms = score
        ok = solved(score)
        case = name
        print("%-8s %-12s %5d  %-6s  %3d  %5d  %.3f  %.1fs" % (case, spec[0], atoms, "yes" if ok else "NO", kset, n,
                                                               rms, dt))
        if not ok:
            fail("solve %s: %d of %d atoms paired within 0.5 A, rms %.3f" % (case, n, atoms, rms))
        if case == "ifou" and ("SET NUMBER" in r.stdout or kset != 1):
            fail("solve ifou: a phase set was refined, or the solution is not set 1")
        for f in ("E.TMP", "ESORT.TMP", "RO.TMP", "FOU.TMP", "LUMBRIX.LCK"):
            if os.path.exists(os.path.join(d, f)):
                fail("solve %s: %s left behind" % (case, f))
        for f in (".ZVT", ".MAP", ".FAS"):
            if not os.path.exists(os.path.join(d, code + f)):
                fail("solve %s: no %s" % (case, f))


def powder_case(tmp, case):
    """One powder case: its row of the table, the three outcomes, the crystal
    system where it was solved with systematic overlap, and its failures."""
    import time
    from lumbrix_cases import flipping_solved, write_powder_case
    del failures[:]
    name = case[0]
    d = os.path.join(tmp, "powder_" + name)
    xs, code, lines = write_powder_case(d, case)
    t0 = time.time()
    r = run_program(d, code)
    dt = time.time() - t0
    lpt = open(os.path.join(d, code + ".LPT")).read()
    pks = os.path.join(d, code + ".PKS")
    if r.returncode != 0 or "R_LARGE  R_ALL" not in lpt:
        fail("powder %s: the run failed (%d): %s" % (name, r.returncode, r.stdout[-400:]))
        return None, (0, 0, 0), None, list(failures)
    asi = open(os.path.join(d, "LUMXASI.POW")).read().splitlines()
    n_sys = sum(1 for l in asi if int(l[31:34]) < 0)
    if len(asi) != len(lines):
        fail("powder %s: %d lines in LUMXASI.POW for %d in .POW" % (name, len(asi), len(lines)))
    for f in ("E.TMP", "ESORT.TMP", "RO.TMP", "FOU.TMP", "LUMBRIX.LCK", "LUMXASI.HKL"):
        if os.path.exists(os.path.join(d, f)):
            fail("powder %s: %s left behind" % (name, f))
    sol = [l for l in lpt.splitlines() if "SOLUTION N." in l]
    kset = int(sol[0].split()[2]) if sol else 0
    score = emma_score(xs, [p[1:4] for p in read_pks(pks)]) if os.path.exists(pks) else (0, 0, 9.9)
    ok = os.path.exists(pks) and solved(score)
    if os.path.exists(pks) != bool(sol):
        fail("powder %s: .PKS and the solution block of the listing disagree" % name)
    # The same structure from its single-crystal amplitudes.
    sc_dir = os.path.join(d, "sc")
    xs_sc, _, _ = jobs.write_job(sc_dir, case[1], *jobs.JOBS.get(case[1], jobs.SOLVE_JOBS.get(case[1])))
    t1 = time.time()
    run_program(sc_dir, code)
    dt_sc = time.time() - t1
    sc_pks = os.path.join(sc_dir, code + ".PKS")
    sc_ok = os.path.exists(sc_pks) and solved(emma_score(xs_sc, [p[1:4] for p in read_pks(sc_pks)]))
    t2 = time.time()
    cf_ok = flipping_solved(xs, jobs.equipartitioned(xs, lines), 101)
    dt_cf = time.time() - t2
    row = ("%-8s %-12s %5d %6d %4d  %-6s %3d %5d  %.3f %5.1fs   %-3s %5.1fs      %-3s %5.1fs"
           % (name, str(xs.space_group_info()), len(lines), max(l[4] for l in lines), n_sys,
              "yes" if ok else "no", kset, score[0], score[2], dt, "yes" if sc_ok else "no", dt_sc,
              "yes" if cf_ok else "no", dt_cf))
    kind = xs.space_group().crystal_system() if ok and n_sys else None
    return row, (int(ok), int(sc_ok), int(cf_ok)), kind, list(failures)


def check_powder(tmp):
    """The powder cases: each structure from its .POW, scored by the emma rule,
    beside Lumbrix on the structure's single-crystal data and charge flipping
    on the .POW's intensities shared equally among each group's members. The
    cases run in worker processes, four at a time; the table and the counts
    are the same as one after the other."""
    import multiprocessing
    from concurrent.futures import ProcessPoolExecutor
    from functools import partial
    from lumbrix_cases import POWDER_CASES
    print("case     group        lines groups sys.  powder: solved set pairs  rms    time   single crystal  "
          "charge flipping (equipartitioned)")
    counts = {"powder": 0, "sc": 0, "cf": 0}
    solved_kinds = set()
    with ProcessPoolExecutor(4, mp_context=multiprocessing.get_context("fork")) as ex:
        results = list(ex.map(partial(powder_case, tmp), POWDER_CASES))
    for row, (ok, sc_ok, cf_ok), kind, case_failures in results:
        failures.extend(case_failures)
        if row is None:
            continue
        counts["powder"] += ok
        counts["sc"] += sc_ok
        counts["cf"] += cf_ok
        if kind:
            solved_kinds.add(kind)
        print(row)
    n = len(POWDER_CASES)
    print("powder solved %d of %d; single crystal %d; charge flipping on equipartitioned intensities %d"
          % (counts["powder"], n, counts["sc"], counts["cf"]))
    if counts["powder"] < counts["cf"] or counts["powder"] < 0.6 * n:
        fail("powder: %d of %d solved (charge flipping on equipartitioned intensities %d)"
             % (counts["powder"], n, counts["cf"]))
    for kind in ("Tetragonal", "Trigonal", "Hexagonal"):
        if kind not in solved_kinds:
            fail("powder: no %s case with systematic overlap solved" % kind.lower())


def main():
    tmp = tempfile.mkdtemp(prefix="lumbrix_oracle_")
    try:
        if MODE == "operators":
            check_operators()
        elif MODE == "geometry":
            check_geometry(tmp)
        elif MODE == "namelist":
            check_namelist(tmp)
        elif MODE == "reduction":
            check_reduction(tmp)
        elif MODE == "normalise":
            check_normalise(tmp)
        elif MODE == "transforms":
            check_transforms(tmp)
        elif MODE == "maps":
            check_maps(tmp)
        elif MODE == "recycle":
            check_recycle(tmp)
        elif MODE == "refine":
            check_refine(tmp)
        elif MODE == "solve":
            check_solve(tmp)
        elif MODE == "powder":
            check_powder(tmp)
        elif MODE == "run":
            check_run(tmp)
        else:
            sys.exit("unknown mode " + MODE)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        print("%d failures:" % len(failures))
        for f in failures[:40]:
            print("  " + f)
        sys.exit(1)
    print("all checks passed")


if __name__ == "__main__":
    main()
