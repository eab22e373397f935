"""Every console program (and the console runs of Bextral, Plinnar, Seraphy
and Muldex) on its example among the files a person keeps beside it:

- an input named like a result in another letter case, in a folder that
  folds case: the run stops with status 1 naming both, the input byte for
  byte as it was;
- the results of an earlier run made read-only by their owner, who is not
  root (where the tests run as root the run is made as nobody): status 1, a
  line naming a result and saying it is protected, every earlier file as it
  was, nothing left beside them; and the same as root, who replaces them as
  the system lets it;
- a person's NAME.tmp, NAME.tmp.new and NAME.bak beside every result, and a
  real leftover of a run that was killed (NAME.tmpPID of a process that is
  gone): the person's files kept byte for byte, the leftover removed and
  named, the new results in place;
- result names of 246 to 250 bytes on a folder without the exchange of two
  names, the job run twice: both runs end 0 with whole results, nothing
  left;
- a NAME.keepPID bearing the run's own process number beside every result,
  on a folder without the exchange: the run's own, replaced, status 0;
- a first run stopped at its first write: status 1, the line that nothing
  (or no result) was written, never that earlier files are kept, no result
  name made, nothing left.

The folder that folds case is a real exFAT image (mkfs.exfat and exfat-fuse,
mounted through a loop device) where this process can mount one; else, and
always as well, a stand-in loaded before the program (its fourth argument)
that folds case in one folder and numbers nodes by the spelling they were
looked up by, as exfat-fuse does. The folder without the exchange is the
stand-in of console_end_table (its third argument).

usage: console_person_table.py <source dir> <bin dir> <no_hard_links.so> <fold_case.so>
"""
import concurrent.futures
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_end_table import (BY_NAME, EARLIER, LEFT, PROGRAMS, copy_example, names_hold,  # noqa: E402
                               normalised, prepare, quick, reference, run, stand_in, tell, INTERRUPTED)

SOURCE, BIN = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
FOLD = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 else ""
EXAMPLES = os.path.join(SOURCE, "examples")
NOBODY = 65534

# The input given a result's name in another letter case: (files renamed,
# text edits, arguments, the input so named). Muldex and Lumbrix name their
# results by the input's stem and an extension of their own, and Seraphy by
# fixed names of its own: no input of theirs can be named so.
CASE_FOLDED = {
    "sorvane": ([("p21n.hkl", "P21N.INT")], [("p21n.red", "INPFIL p21n.hkl", "INPFIL P21N.INT")], ["p21n"],
                "P21N.INT"),
    "zandrel": ([("mnwo4.sat", "MNWO4.KUP")], [], ["MNWO4.KUP"], "MNWO4.KUP"),
    "trelisk": ([("rigid_bodies.zkf", "RB.TPCR")], [], ["RB.TPCR"], "RB.TPCR"),
    "plinnar": ([("tP_2_errors.inp", "TP.OUT")], [], ["TP.OUT"], "TP.OUT"),
    "irvanta": ([("mnp.smb", "MNP.IVRS")], [], ["MNP.IVRS"], "MNP.IVRS"),
    "dunsil": ([("rutile.fou", "RUTILE.PKS")], [("rutile.inp", "FILE FOU rutile.fou", "FILE FOU RUTILE.PKS")],
               ["rutile.inp"], "RUTILE.PKS"),
    "bextral": ([("ortho.bxr", "ORTHO.UCP")], [], ["ORTHO.UCP"], "ORTHO.UCP"),
}

# The job given a long name: (files renamed from the example's name to the
# stem's, the arguments, the results' names) for a stem. Trelisk takes names
# of at most 150 characters, Seraphy writes names of its own.
LONG = {
    "zandrel": lambda s: ([("mnwo4.sat", s + ".sat")], [s + ".sat"], [s + ".kup"]),
    "muldex": lambda s: ([("kvector_mono.sat", s + ".sat")], [s + ".sat"], [s + ".sup"]),
    "sorvane": lambda s: ([("p21n.red", s + ".red")], [s], [s + ".int", s + ".rej", s + ".out"]),
    "irvanta": lambda s: ([("mnp.smb", s + ".smb")], [s], [s + ".zqp", s + ".ivrs"]),
    "lumbrix": lambda s: ([(f, s + f[4:]) for f in ("P21C.CDR", "P21C.HKL", "P21C.XYZ")], [s],
                          [s + e for e in (".PKS", ".FAS", ".MAP", ".ZVT", ".LPT")]),
    "bextral": lambda s: ([("ortho.bxr", s + ".bxr")], [s + ".bxr"],
                          [s + e for e in (".ucp", "_1.cry", "_2.cry", "_bextral_cell.sum", ".ind")]),
    "plinnar": lambda s: ([("tP_2_errors.inp", s + ".inp")], [s + ".inp"],
                          [s + e for e in ("_plinnar.cry", "_plinnar_cell.sum", ".out", ".cnd")]),
}
# The listings among them (dated, timed: compared only for being there).
LISTINGS = {"lumbrix": (".LPT",), "bextral": (".ind",), "plinnar": (".out", ".cnd"), "irvanta": (".ivrs",)}
# Sorvane's job names its output stem.
LONG_EDITS = {"sorvane": lambda s: [("%s.red" % s, "OUTFIL p21n", "OUTFIL " + s)]}

FIRST_LINES = (" => Run interrupted: nothing was written", " => Run interrupted: no result was written")
SAME = re.compile(r"is the same file as the input")


def work_folder(p, under=None):
    return tempfile.mkdtemp(prefix="person_table_%s_" % p["name"], dir=under)


def edit(work, file, old, new):
    path = os.path.join(work, file)
    text = open(path, encoding="latin-1").read()
    if old not in text:
        raise RuntimeError("%s holds no %r" % (file, old))
    open(path, "w", encoding="latin-1").write(text.replace(old, new))


def exfat_folder(cache=[]):
    """A folder on a mounted exFAT image (made once, unmounted at the end),
    or None when this process cannot make one; the reason in cache[1]."""
    if cache:
        return cache[0]
    cache.extend([None, ""])
    tools = [shutil.which(t) for t in ("mkfs.exfat", "mount.exfat-fuse", "losetup")]
    if not all(tools) or not os.path.exists("/dev/fuse"):
        cache[1] = "no mkfs.exfat, exfat-fuse, losetup or /dev/fuse"
        return None
    mount = tempfile.mkdtemp(prefix="person_table_exfat_")
    image = mount + ".img"
    try:
        subprocess.run(["truncate", "-s", "64M", image], check=True)
        subprocess.run(["mkfs.exfat", image], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        loop = subprocess.run(["losetup", "-f", "--show", image], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if loop.returncode != 0:
            cache[1] = "no loop device: " + loop.stderr.decode().strip()
            return None
        device = loop.stdout.decode().strip()
        m = subprocess.run(["mount.exfat-fuse", device, mount], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if m.returncode != 0:
            subprocess.run(["losetup", "-d", device])
            cache[1] = "the mount fails: " + m.stdout.decode().strip()
            return None
        cache[0] = mount
        cache.append((mount, device, image))
        return mount
    finally:
        if cache[0] is None:
            os.rmdir(mount)
            if os.path.exists(image):
                os.remove(image)


def exfat_done(cache=exfat_folder.__defaults__[0]):
    if len(cache) > 2:
        mount, device, image = cache[2]
        subprocess.run(["umount", mount])
        subprocess.run(["losetup", "-d", device])
        os.rmdir(mount)
        os.remove(image)


def case_folded(p, where):
    """The input named like a result in another letter case (where: 'exfat'
    or 'stand-in'): status 1, the line naming both, the input as it was."""
    renames, edits, args, inp = CASE_FOLDED[p["name"]]
    env = dict(os.environ)
    if where == "exfat":
        under = exfat_folder()
        if under is None:
            return [], "skipped"
        work = work_folder(p, under)
    else:
        work = os.path.realpath(work_folder(p))
        env["LD_PRELOAD"] = FOLD
        env["STAND_IN_FOLD"] = work
        env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0").lstrip(":")
    try:
        for f in p["files"]:  # the bytes only: an exFAT mount takes no mode
            shutil.copyfile(os.path.join(EXAMPLES, p["name"], f), os.path.join(work, f))
        for old, new in renames:
            os.rename(os.path.join(work, old), os.path.join(work, new + ".x"))
            os.rename(os.path.join(work, new + ".x"), os.path.join(work, new))
        for file, old, new in edits:
            edit(work, file, old, new)
        before = open(os.path.join(work, inp), "rb").read()
        status, said = run(p, work, args, env=env)
        faults = [] if status == 1 else ["exit status %d, not 1" % status]
        if not SAME.search(said):
            faults.append("no line says a result is the same file as the input " + inp)
        if open(os.path.join(work, inp), "rb").read() != before:
            faults.append("the input %s was written over" % inp)
        left = sorted(n for n in os.listdir(work) if LEFT.search(n))
        if left:
            faults.append("left: " + ", ".join(left))
        return faults, said
    finally:
        shutil.rmtree(work, ignore_errors=True)


def as_nobody():
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)


NOBODY_BIN = []  # a folder of copies of the programs that nobody may start
NOBODY_BIN_GUARD = threading.Lock()


def reachable_by_others(path):
    """Every folder above the file may be searched, and the file run, by
    another user (a clone inside a folder of mode 0700 is not)."""
    d = os.path.abspath(path)
    if not os.stat(d).st_mode & 0o001:
        return False
    while True:
        d = os.path.dirname(d)
        if not os.stat(d).st_mode & 0o001:
            return False
        if d == "/":
            return True


def program_of_nobody(p):
    """The program as nobody can start it: itself, or a copy in a folder of
    mode 0755 where the build's folder is closed to other users."""
    path = os.path.join(BIN, p["bin"])
    if reachable_by_others(path):
        return path
    with NOBODY_BIN_GUARD:
        if not NOBODY_BIN:
            d = tempfile.mkdtemp(prefix="person_table_programs_")
            os.chmod(d, 0o755)
            NOBODY_BIN.append(d)
        copy = os.path.join(NOBODY_BIN[0], p["bin"])
        if not os.path.exists(copy):
            shutil.copy2(path, copy + ".part")
            os.chmod(copy + ".part", 0o755)
            os.replace(copy + ".part", copy)
    return copy


def case_protected(p, which, as_root):
    """The earlier results made read-only by their owner (which: 'all' or
    'last'), the run made by that owner (nobody where the tests run as root)
    or by root."""
    if as_root and os.geteuid() != 0:
        return [], "skipped"
    work = prepare(p)
    try:
        os.chmod(work, 0o777)
        names = p["results"] + p["listings"]
        for n in os.listdir(work):
            q = os.path.join(work, n)
            if os.geteuid() == 0:
                os.chown(q, NOBODY, NOBODY)
        for n in (names if which == "all" else names[-1:]):
            os.chmod(os.path.join(work, n), 0o444)
        person = os.geteuid() == 0 and not as_root
        if person:
            r = subprocess.run([program_of_nobody(p)] + p["args"], cwd=work, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600, preexec_fn=as_nobody)
            status, said = r.returncode, r.stdout.decode("latin-1")
        else:
            status, said = run(p, work)
        if as_root:
            ref = reference(p)
            faults = [] if status == 0 else ["exit status %d, not 0" % status]
            faults += names_hold(p, work, [ref], earlier=False)
        else:
            faults = [] if status == 1 else ["exit status %d, not 1" % status]
            if not re.search(r"(%s)\S*.*protected" % "|".join(re.escape(n) for n in names), said):
                faults.append("no line names a result and says it is protected")
            for n in names:
                if open(os.path.join(work, n), "rb").read() != EARLIER:
                    faults.append(n + " of the earlier run changed")
        left = sorted(n for n in os.listdir(work) if LEFT.search(n))
        if left:
            faults.append("left: " + ", ".join(left))
        return faults, said
    finally:
        shutil.rmtree(work, ignore_errors=True)


def gone_process():
    q = subprocess.Popen(["true"])
    q.wait()
    return q.pid


def case_person_names(p):
    """A person's NAME.tmp, NAME.tmp.new and NAME.bak beside every result and
    a leftover of a killed run beside the first: the person's files kept, the
    leftover removed and named, the new results in place."""
    ref = reference(p)
    work = prepare(p)
    try:
        persons = {}
        for o in p["results"] + p["listings"]:
            for suffix in (".tmp", ".tmp.new", ".bak"):
                persons[o + suffix] = ("a person's copy of %s\n" % o).encode()
        pid = gone_process()
        leftover = "%s.tmp%d" % (p["results"][0], pid)
        for name, data in list(persons.items()) + [(leftover, b"half of a killed run\n")]:
            with open(os.path.join(work, name), "wb") as f:
                f.write(data)
        status, said = run(p, work)
        faults = [] if status == 0 else ["exit status %d, not 0" % status]
        for name, data in persons.items():
            q = os.path.join(work, name)
            if not os.path.isfile(q):
                faults.append("the person's %s is gone" % name)
            elif open(q, "rb").read() != data:
                faults.append("the person's %s changed" % name)
        if os.path.exists(os.path.join(work, leftover)):
            faults.append(leftover + " is left")
        elif not re.search(r"Removed \S*%s, left by a run that was stopped \(process %d\)" % (re.escape(leftover),
                                                                                             pid), said):
            faults.append("no line names the removed " + leftover)
        faults += names_hold(p, work, [ref], earlier=False)
        left = sorted(n for n in os.listdir(work) if LEFT.search(n) and n not in persons)
        if left:
            faults.append("left: " + ", ".join(left))
        return faults, said
    finally:
        shutil.rmtree(work, ignore_errors=True)


def case_long(p, length):
    """The job named so that its longest result name has length bytes, run
    twice on a folder without the exchange of two names."""
    suffix = max(len(r) for r in LONG[p["name"]]("")[2])
    stem = "L" * (length - suffix)
    renames, args, results = LONG[p["name"]](stem)
    work = work_folder(p)
    try:
        copy_example(p, work, quick(p))
        for old, new in renames:
            os.rename(os.path.join(work, old), os.path.join(work, new))
        for file, old, new in LONG_EDITS.get(p["name"], lambda s: [])(stem):
            edit(work, file, old, new)
        faults, said_all, first = [], "", None
        for n in (1, 2):
            status, said = run(p, work, args, env=stand_in("no-exchange"))
            said_all += "--- run %d ---\n%s" % (n, said)
            if status != 0:
                faults.append("run %d: exit status %d, not 0" % (n, status))
            found = {r: normalised(open(os.path.join(work, r), "rb").read(), work)
                     if not r.endswith(LISTINGS.get(p["name"], ())) else "a listing"
                     for r in results if os.path.isfile(os.path.join(work, r))}
            if not found:
                faults.append("run %d: no result written" % n)
            if first is not None and found != first:
                faults.append("run %d: the results differ from the first run's" % n)
            first = found
            left = sorted(x for x in os.listdir(work) if LEFT.search(x))
            if left:
                faults.append("run %d left %d name(s) beside the results" % (n, len(left)))
        return faults, said_all
    finally:
        shutil.rmtree(work, ignore_errors=True)


def case_own_keep(p):
    """A NAME.keepPID of the run's own number beside every result (the
    program is started in the process that makes them), on a folder without
    the exchange of two names: replaced, status 0, the new results whole."""
    ref = reference(p)
    work = prepare(p)
    try:
        names = p["results"]

        def own_marks():
            for n in names:
                with open(os.path.join(work, "%s.keep%d" % (n, os.getpid())), "wb") as f:
                    f.write(b"left by an earlier process of this number\n")

        status, said = run(p, work, env=stand_in("no-exchange"), preexec_fn=own_marks)
        faults = [] if status == 0 else ["exit status %d, not 0" % status]
        faults += names_hold(p, work, [ref], earlier=False)
        left = sorted(n for n in os.listdir(work) if LEFT.search(n))
        # An earlier file the run did not replace may stay set aside, named.
        left = [n for n in left if not (".keep" in n and ("%s by a run that was stopped" % n) in said)]
        if left:
            faults.append("left: " + ", ".join(left))
        return faults, said
    finally:
        shutil.rmtree(work, ignore_errors=True)


def case_first_stop(p):
    """A first run (no earlier file) stopped at its first write to a file."""
    work = work_folder(p)
    log = work + ".raised"
    try:
        copy_example(p, work, quick(p))
        before = set(os.listdir(work))
        status, said = run(p, work, env=stand_in("disk", "fwrite 1 %d 0" % signal.SIGINT, log))
        faults = [] if os.path.exists(log) else ["the run ended before the signal"]
        if status != 1:
            faults.append("exit status %d, not 1" % status)
        if not any(l in said for l in FIRST_LINES):
            faults.append("no line says that nothing was written")
        if INTERRUPTED in said:
            faults.append("the console says the files of earlier runs are kept")
        made = [n for n in p["results"] if os.path.exists(os.path.join(work, n))]
        if made:
            faults.append("made: " + ", ".join(made))
        left = sorted(n for n in set(os.listdir(work)) - before if LEFT.search(n))
        if left:
            faults.append("left: " + ", ".join(left))
        return faults, said
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if os.path.exists(log):
            os.remove(log)


def cases():
    for p in PROGRAMS:
        n = p["name"]
        if n in CASE_FOLDED:
            for where in ("exfat", "stand-in"):
                yield n, "case-folded " + where, lambda p=p, w=where: case_folded(p, w)
        for which in ("all", "last"):
            yield n, "read-only %s" % which, lambda p=p, w=which: case_protected(p, w, False)
        yield n, "read-only as root", lambda p=p: case_protected(p, "all", True)
        yield n, "a person's names", lambda p=p: case_person_names(p)
        if n in LONG:
            for length in range(246, 251):
                yield n, "names of %d bytes" % length, lambda p=p, k=length: case_long(p, k)
        yield n, "own .keepPID", lambda p=p: case_own_keep(p)
        yield n, "first run stopped", lambda p=p: case_first_stop(p)


def main():
    for p in PROGRAMS:
        if not os.path.exists(os.path.join(BIN, p["bin"])):
            print("MISSING PROGRAM %s" % os.path.join(BIN, p["bin"]))
            return 1
    for lib in (sys.argv[3] if len(sys.argv) > 3 else "", FOLD):
        if not os.path.isfile(lib):
            print("MISSING STAND-IN %s" % lib)
            return 1
    exfat = exfat_folder()
    print("folder that folds case: " + ("an exFAT image and the stand-in" if exfat else
                                        "the stand-in only (no exFAT image: %s)" % exfat_folder.__defaults__[0][1]))
    only = os.environ.get("PERSON_TABLE_ONLY")
    todo = [(n, k, f) for n, k, f in cases() if not only or n == only]

    def one(case):
        n, k, f = case
        try:
            return n, k, f()
        except Exception as e:  # a case that cannot run is a failure, said
            return n, k, (["%s: %s" % (type(e).__name__, e)], "")

    failed = 0
    try:
        workers = int(os.environ.get("PERSON_TABLE_JOBS", "4"))
        with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
            for n, k, (faults, said) in pool.map(one, todo):
                if said == "skipped":
                    print("%-8s %-24s skipped" % (n, k))
                    continue
                failed += tell("%-8s %-24s" % (n, k), faults, said, "PERSON_TABLE_VERBOSE")
    finally:
        exfat_done()
        for d in NOBODY_BIN:
            shutil.rmtree(d, ignore_errors=True)
    print("%d case(s) failed" % failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
