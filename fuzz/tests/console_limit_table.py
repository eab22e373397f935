"""The long-running console programs (Lumbrix, Zandrel, Dunsil, Bextral) under
the limits of a batch system or a container, and the ends of a search that
are no error, each with the results of an earlier run beside it:

- an address-space limit (ulimit -v 100000) and a process limit that lets
  few threads be made: the run uses the threads it can have and its results
  are byte for byte those of a run on one thread;
- an address-space limit too small for a run's large work arrays, and a
  Dunsil grid no memory holds: status 1, the console says that memory ran
  short (with the size where the program makes the array), and every earlier
  result is byte for byte as it was;
- a Lumbrix run again with settings that find no solution: status 0, the
  console says so, and the earlier solution is byte for byte in place;
- Bextral stopped at its 31st solution (a face-centred cubic cell with Mo
  radiation, every system searched): status 2, the warning on the console,
  and the 30 solutions found in the .ucp;
- Bextral on two and three observed lines under a memory limit of 1 GB:
  the searches the lines are too few for are left out at once (status 2, or
  1 when no search asked for can run), the console saying how many lines each
  needs; and
  the monoclinic search alone on the cubic cell under that limit, which keeps
  most of its boxes (its records of them stay within a budget).

Each case also checks that no temporary, kept copy or lock file is left.

A sanitizer build reserves far more address space than these limits, so
there the address-space cases are reported skipped (the optimised build of
`./suite test` runs them), and the 1 GB memory limit is the sanitizer's own
(hard_rss_limit_mb). The process limit is a limit of the user: as root (whom
the kernel spares it) each run is made by a user id of its own, of a copy of
the program in a folder that user can reach (the build may lie in a folder
only its owner can enter).

usage: console_limit_table.py <source dir> <bin dir>
"""
import math
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_exit_table import EARLIER, tell  # noqa: E402

SOURCE, BIN = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
EXAMPLES = os.path.join(SOURCE, "examples")

# name: the example folder, the files copied, the arguments, the results (the
# reference run decides which of them a run writes), the listings (rewritten
# by every run), the work and lock files a run must not leave, and the lines
# of a result that hold the time (left out of the comparison).
PROGRAMS = {
    "lumbrix": dict(bin="lumbrix", files=["P21C.CDR", "P21C.HKL"], args=["P21C"],
                    results=["P21C.PKS", "P21C.FAS", "P21C.MAP", "P21C.ZVT"], listings=["P21C.LPT"],
                    work=["LUMXASI.HKL", "LUMXEXT.HKL"], times=None),
    "zandrel": dict(bin="zandrel", files=["mnwo4.sat"], args=["mnwo4.sat"], results=["mnwo4.kup"], listings=[],
                    work=[], times=r"CPU-|Wall-"),
    "dunsil": dict(bin="dunsil", files=["rutile.inp", "rutile.fou", "rutile.atm"], args=["rutile.inp"],
                   results=["rutile.pks", "rutile.bin"], listings=["rutile.fout"], work=[], times=None),
    "bextral": dict(bin="bextral_run", files=["ortho.bxr"], args=["ortho.bxr"],
                    results=["ortho.ucp", "ortho_bextral_cell.sum", "ortho_1.cry", "ortho_2.cry"],
                    listings=["ortho.ind"], work=[],
                    times=r"input  file|output file|BEXTRALC "),  # the run's folder, the date
}

LEFT = re.compile(r"\.keep\d*$|\.tmp$|\.new$|\.LCK$|keep\d+$")


def sanitized(program):
    with open(os.path.join(BIN, PROGRAMS[program]["bin"]), "rb") as f:
        return b"__asan_init" in f.read()


def fcc_mo_job(flags="1 1 1 1 1 1"):
    """A face-centred cubic cell (a = 4.05 A) with Mo radiation, twenty lines,
    every system searched (or those of flags): the lower systems find more
    than thirty cells."""
    lines = set()
    for h in range(12):
        for k in range(h + 1):
            for l in range(k + 1):
                if (h, k, l) != (0, 0, 0) and h % 2 == k % 2 == l % 2:
                    lines.add(round(4.05 / math.sqrt(h * h + k * k + l * l), 6))
    wave = 0.70930
    tth = [2 * math.degrees(math.asin(wave / (2 * d))) for d in sorted(lines, reverse=True) if wave / (2 * d) < 1]
    text = "FCC a=4.05 Mo\n20 2 %s\n25 25 25 0 2500 90 125\n%.5f 0 0 0\n0.030 10 ! eps, min M(20)\n" % (flags, wave)
    return text + "".join("  %.4f\n" % t for t in tth[:20])


def short_job(n):
    """The orthorhombic example cut to its first n observed lines, N = n."""
    src = open(os.path.join(EXAMPLES, "bextral", "ortho.bxr"), encoding="latin-1").read().split("\n")
    head = src[:5]
    head[1] = str(n) + head[1][head[1].index(" "):]
    return "\n".join(head + src[5:5 + n]) + "\n"


def edit_cdr(text, control):
    return re.sub(r"(?m)^&CONTROL.*$", control, text)


def set_up(work, p, name):
    for f in p["files"]:
        shutil.copy(os.path.join(EXAMPLES, name, f), work)


def run(work, p, limit=None, env_extra=None):
    """Runs the program in work under a limit: ("as", kilobytes), ("nproc", n)."""
    env = dict(os.environ)
    env.update(env_extra or {})
    preexec = None
    program = os.path.join(BIN, p["bin"])
    if limit and limit[0] == "as":
        def preexec():
            resource.setrlimit(resource.RLIMIT_AS, (limit[1] * 1024, limit[1] * 1024))
    elif limit and limit[0] == "nproc":
        # The leak check at the end of a sanitizer build needs a thread of its own.
        env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
        own = 62000 + os.getpid() % 3000
        if os.geteuid() == 0:
            for root, dirs, files in os.walk(work):
                for n in dirs + files + ["."]:
                    os.chown(os.path.join(root, n), own, own)
            # The build may lie in a folder only its owner can enter (a home
            # of mode 0700): the other user runs a copy in a folder of its own.
            program = own_copy(p["bin"], own)

        def preexec():
            if os.geteuid() == 0:
                os.setgroups([])
                os.setgid(own)
                os.setuid(own)
            hard = resource.getrlimit(resource.RLIMIT_NPROC)[1]
            resource.setrlimit(resource.RLIMIT_NPROC, (limit[1], hard))
    r = subprocess.run([program] + p["args"], cwd=work, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600, preexec_fn=preexec, env=env)
    return r.returncode, r.stdout.decode("latin-1")


COPIES = []  # folders of the programs copied for another user, removed at the end


def own_copy(name, user):
    """A copy of the program name that user can reach and run."""
    folder = tempfile.mkdtemp(prefix="limit_table_bin_")
    COPIES.append(folder)
    os.chmod(folder, 0o755)
    program = os.path.join(folder, name)
    shutil.copy(os.path.join(BIN, name), program)
    os.chown(program, user, user)
    os.chmod(program, 0o755)
    return program


def content(path, times):
    data = open(path, "rb").read()
    if times:
        data = b"\n".join(l for l in data.split(b"\n") if not re.search(times.encode(), l))
    return data


def reference(name, cache={}):
    """The results of the example on one thread, without limits."""
    if name not in cache:
        p = PROGRAMS[name]
        work = tempfile.mkdtemp(prefix="limit_table_reference_%s_" % name)
        try:
            set_up(work, p, name)
            status, said = run(work, p, env_extra={"TALVANOR_THREADS": "1"})
            assert status == 0, "%s: the reference run ended %d\n%s" % (name, status, said[-2000:])
            cache[name] = {o: content(os.path.join(work, o), p["times"]) for o in p["results"]
                           if os.path.isfile(os.path.join(work, o))}
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return cache[name]


def put_earlier(work, p):
    """The results and listings of an earlier run beside the job; returns the
    folder's names before the run."""
    for o in p["results"] + p["listings"]:
        with open(os.path.join(work, o), "wb") as f:
            f.write(EARLIER)
    return os.listdir(work)


def left_behind(work, p, before, faults):
    """Temporaries, kept copies, lock and work files a run left, as a fault."""
    allowed = set(before) | set(p["listings"]) | set(p["results"]) | set(p["work"])
    left = sorted(n for n in os.listdir(work) if n not in allowed or LEFT.search(n))
    if left:
        faults.append("left beside the results: " + ", ".join(left))


def earlier_kept(work, p, faults):
    for o in p["results"]:
        q = os.path.join(work, o)
        if not os.path.isfile(q) or open(q, "rb").read() != EARLIER:
            faults.append(o + " of the earlier run " + ("removed" if not os.path.isfile(q) else "changed"))


# ---------------------------------------------------------------------------
# The cases: (program, kind, description); each returns (faults, console) or
# (None, reason) when it cannot run here.

def case_limit(name, kind):
    """The example under an address-space or a process limit: status 0 and the
    results of one thread."""
    p = PROGRAMS[name]
    if kind == "as" and sanitized(name):
        return None, "a sanitizer build reserves more address space than the limit"
    work = tempfile.mkdtemp(prefix="limit_table_%s_%s_" % (name, kind))
    try:
        set_up(work, p, name)
        before = put_earlier(work, p)
        status, said = run(work, p, ("as", 100000) if kind == "as" else ("nproc", 4))
        faults = []
        if status != 0:
            faults.append("exit status %d, not 0" % status)
        if "terminate called" in said or "std::system_error" in said:
            faults.append("an uncaught exception on the console")
        ref = reference(name)
        for o in p["results"]:
            q = os.path.join(work, o)
            if o in ref:
                if not os.path.isfile(q) or content(q, p["times"]) != ref[o]:
                    faults.append(o + " differs from the run on one thread")
            elif os.path.isfile(q) and status == 0:
                faults.append(o + ": an earlier result the run did not write is left")
        left_behind(work, p, before, faults)
        return faults, said
    finally:
        shutil.rmtree(work, ignore_errors=True)


def case_no_memory(name, edit, limit, size=None):
    """A job whose work arrays the memory cannot hold: status 1, the console
    says memory ran short (and the size when given), earlier results kept."""
    p = PROGRAMS[name]
    if limit and sanitized(name):
        return None, "a sanitizer build reserves more address space than the limit"
    work = tempfile.mkdtemp(prefix="limit_table_%s_memory_" % name)
    try:
        set_up(work, p, name)
        file, change = edit
        path = os.path.join(work, file)
        text = change(open(path, encoding="latin-1").read())
        with open(path, "w", encoding="latin-1") as f:
            f.write(text)
        before = put_earlier(work, p)
        status, said = run(work, p, ("as", limit) if limit else None)
        faults = []
        if status != 1:
            faults.append("exit status %d, not 1" % status)
        if not re.search(r"Not enough memory|cannot be allocated", said):
            faults.append("the console does not say that memory ran short")
        if size and size not in said:
            faults.append("the console does not give the size " + size)
        earlier_kept(work, p, faults)
        left_behind(work, p, before, faults)
        return faults, said
    finally:
        shutil.rmtree(work, ignore_errors=True)


def case_lumbrix_no_solution():
    """A solving run, then one with settings that find no solution: the
    solution kept, the run's own reflection work files in place."""
    name = "lumbrix"
    p = PROGRAMS[name]
    work = tempfile.mkdtemp(prefix="limit_table_lumbrix_nosolution_")
    try:
        set_up(work, p, name)
        status, said = run(work, p)
        if status != 0:
            return ["the solving run ended %d" % status], said
        solved = {o: open(os.path.join(work, o), "rb").read() for o in p["results"]}
        # The reflection work files of the solving run, then others in their
        # place: a whole run without a solution puts its own beside the kept
        # solution (the same data give the same files).
        own = {o: open(os.path.join(work, o), "rb").read() for o in p["work"]}
        for o in p["work"]:
            with open(os.path.join(work, o), "wb") as f:
                f.write(b"work file of another run\n")
        before = os.listdir(work)
        cdr = os.path.join(work, "P21C.CDR")
        text = edit_cdr(open(cdr).read(), "&CONTROL NSET=2, RVMIN=0.01 /")
        with open(cdr, "w") as f:
            f.write(text)
        status, said = run(work, p)
        faults = []
        if status != 0:
            faults.append("exit status %d, not 0" % status)
        if not re.search(r"No solution.*earlier solution is kept", said):
            faults.append("the console does not say that no solution was found and the earlier one kept")
        for o, data in solved.items():
            q = os.path.join(work, o)
            if not os.path.isfile(q) or open(q, "rb").read() != data:
                faults.append(o + " of the solving run " + ("removed" if not os.path.isfile(q) else "changed"))
        for o, data in own.items():
            q = os.path.join(work, o)
            if not os.path.isfile(q) or open(q, "rb").read() != data:
                faults.append(o + " is not the one this run wrote")
        left_behind(work, p, before, faults)
        return faults, said
    finally:
        shutil.rmtree(work, ignore_errors=True)


def one_gigabyte(work, p, name):
    """The run under a memory limit of 1 GB: the address space, or in a
    sanitizer build the sanitizer's own limit of resident memory."""
    if sanitized(name):
        env = dict(ASAN_OPTIONS=(os.environ.get("ASAN_OPTIONS", "") + ":hard_rss_limit_mb=1000").lstrip(":"))
        return run(work, p, None, env)
    return run(work, p, ("as", 1000000))


def case_bextral_thirty(flags="1 1 1 1 1 1", limited=False):
    """Bextral stopped at its 31st solution keeps the 30 found; limited: under
    a memory limit of 1 GB (the monoclinic search alone keeps far more boxes
    than it can record at once)."""
    p = dict(PROGRAMS["bextral"], args=["fcc.bxr"], results=["fcc.ucp", "fcc_bextral_cell.sum", "fcc_1.cry"],
             listings=["fcc.ind"])
    work = tempfile.mkdtemp(prefix="limit_table_bextral_thirty_")
    try:
        with open(os.path.join(work, "fcc.bxr"), "w") as f:
            f.write(fcc_mo_job(flags))
        before = put_earlier(work, p)
        status, said = one_gigabyte(work, p, "bextral") if limited else run(work, p)
        faults = []
        if status != 2:
            faults.append("exit status %d, not 2" % status)
        for words in ("IS GREATER THAN 30.", "THE CALCULATION HAS BEEN STOPPED.", "hold the 30 solutions found"):
            if words not in said:
                faults.append("the console does not say " + repr(words))
        ucp = os.path.join(work, "fcc.ucp")
        rows = open(ucp, encoding="latin-1").read().split("\n")[6:] if os.path.isfile(ucp) else []
        rows = [r for r in rows if r.strip()]
        if len(rows) != 30:
            faults.append("fcc.ucp holds %d solutions, not the 30 found" % len(rows))
        elif not all(len(r) == 122 for r in rows):
            faults.append("fcc.ucp holds lines that are no solution lines")
        if not os.path.isfile(os.path.join(work, "fcc.ind")) or b"GREATER THAN 30" not in open(
                os.path.join(work, "fcc.ind"), "rb").read():
            faults.append("the listing does not hold the warning")
        # The earlier exports belong to the earlier solutions: the set is the run's.
        for o in ("fcc_bextral_cell.sum", "fcc_1.cry"):
            if os.path.isfile(os.path.join(work, o)):
                faults.append(o + " of the earlier run left beside the new solutions")
        left_behind(work, p, before, faults)
        return faults, said
    finally:
        shutil.rmtree(work, ignore_errors=True)


def case_bextral_ortho_bounded():
    """The orthorhombic search alone on the cubic cell under a memory limit of
    1 GB: most boxes index the lines, and their records stay within budget."""
    p = dict(PROGRAMS["bextral"], args=["fcc.bxr"], results=["fcc.ucp", "fcc_bextral_cell.sum", "fcc_1.cry"],
             listings=["fcc.ind"])
    work = tempfile.mkdtemp(prefix="limit_table_bextral_ortho_")
    try:
        with open(os.path.join(work, "fcc.bxr"), "w") as f:
            f.write(fcc_mo_job("0 0 0 1 0 0"))
        before = os.listdir(work)
        status, said = one_gigabyte(work, p, "bextral")
        faults = []
        if status != 0:
            faults.append("exit status %d, not 0" % status)
        ucp = os.path.join(work, "fcc.ucp")
        rows = [r for r in open(ucp, encoding="latin-1").read().split("\n")[6:] if r.strip()] \
            if os.path.isfile(ucp) else []
        # A cell of the cubic lattice as an orthorhombic one: a = 4.05 A and
        # the face diagonals' halves, 2.8638 A.
        if not any(re.match(r"\s*4\.0500\s+2\.863\d\s+2\.863\d\s", r) for r in rows):
            faults.append("fcc.ucp does not hold the cell 4.05 x 2.864 x 2.864")
        left_behind(work, p, before, faults)
        return faults, said
    finally:
        shutil.rmtree(work, ignore_errors=True)


def case_bextral_short(n):
    """Bextral on n observed lines under a memory limit of 1 GB: the searches
    that need more are left out at once."""
    p = PROGRAMS["bextral"]
    work = tempfile.mkdtemp(prefix="limit_table_bextral_%d_lines_" % n)
    try:
        with open(os.path.join(work, "ortho.bxr"), "w") as f:
            f.write(short_job(n))
        before = put_earlier(work, p)
        status, said = one_gigabyte(work, p, "bextral")
        faults = []
        # The cubic search needs three lines: with fewer no search asked for
        # can run (an error); else the others are left out, said (status 2).
        want = 1 if n < 3 else 2
        if status != want:
            faults.append("exit status %d, not %d" % (status, want))
        needs = [int(k) for k in re.findall(r"NEEDS AT LEAST (\d+) OBSERVED LINES", said)]
        if not needs:
            faults.append("the console does not say how many observed lines the search needs")
        elif min(needs) <= n:
            faults.append("the lines needed (%d) are no more than the %d given" % (min(needs), n))
        if "ortho.bxr" not in said:
            faults.append("the console does not name ortho.bxr")
        if want == 1:
            earlier_kept(work, p, faults)
        left_behind(work, p, before, faults)
        return faults, said
    finally:
        shutil.rmtree(work, ignore_errors=True)


def cases():
    for name in PROGRAMS:
        yield name, "address limit", lambda name=name: case_limit(name, "as")
        yield name, "process limit", lambda name=name: case_limit(name, "nproc")
    yield "dunsil", "grid too large", lambda: case_no_memory(
        "dunsil", ("rutile.inp", lambda t: t.replace("FILE BIN", "FILE BIN\nGRID 4096 4096 2048")), None,
        "128.0 GB (137438953472 bytes)")
    yield "dunsil", "grid over limit", lambda: case_no_memory(
        "dunsil", ("rutile.inp", lambda t: t.replace("FILE BIN", "FILE BIN\nGRID 512 512 512")), 200000,
        "512.0 MB (536870912 bytes)")
    yield "lumbrix", "grid over limit", lambda: case_no_memory(
        "lumbrix", ("P21C.CDR", lambda t: edit_cdr(t, "&CONTROL GRID=0.04 /")), 100000)
    yield "lumbrix", "no solution", case_lumbrix_no_solution
    yield "bextral", "31st solution", case_bextral_thirty
    yield "bextral", "31st, mono, 1 GB", lambda: case_bextral_thirty("0 0 0 0 1 0", True)
    yield "bextral", "ortho, 1 GB", case_bextral_ortho_bounded
    yield "bextral", "two lines", lambda: case_bextral_short(2)
    yield "bextral", "three lines", lambda: case_bextral_short(3)


def main():
    failed = 0
    only = os.environ.get("LIMIT_TABLE_ONLY")
    for name, kind, case in cases():
        if only and name != only:
            continue
        if not os.path.exists(os.path.join(BIN, PROGRAMS[name]["bin"])):
            print("MISSING PROGRAM %s" % os.path.join(BIN, PROGRAMS[name]["bin"]))
            failed += 1
            continue
        faults, said = case()
        if faults is None:
            print("%-8s %-16s SKIPPED (%s)" % (name, kind, said))
            continue
        failed += tell("%-8s %-16s" % (name, kind), faults, said, "LIMIT_TABLE_VERBOSE")
    for folder in COPIES:
        shutil.rmtree(folder, ignore_errors=True)
    print("%d case(s) failed" % failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
