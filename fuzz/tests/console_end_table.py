"""Every console program (and Muldex's console run) on its example, with the
results of an earlier run beside it, ended or disturbed as a person's machine
ends runs: a closed terminal (SIGHUP), Ctrl-backslash (SIGQUIT) and a kill
that cannot be caught (SIGKILL) in the middle of a long run, a closed pipe
(SIGPIPE), a file-size limit at the signal's default (SIGXFSZ), a file system
without hard links, two runs of one job started together, a result that is a
symbolic link, a device (/dev/zero) and a named pipe given as the input, two
jobs writing the same result names, Ctrl-C at the closing prompt, and the run
after a killed one. Further: SIGHUP, SIGINT and SIGQUIT the run was started
with ignored (nohup, a script's background) and sent while it works (it goes
on to its end); a signal at each rename and at each unlink of the commit, on
the disk and on a file system without the exchange of two names (and one
whose chmod answers ENOSYS), each judged by what stands at every result name
against the status and the line; Dunsil stopped while it writes its listing
after its commit; and leftovers beside a result whose process number a live
sleep holds, one of them an earlier file set aside, older than the result.

Each case checks every result name byte for byte (the earlier file, or the
new one whole: as a run alone writes it, times, dates and the folder masked),
that no temporary, copy or lock file is left once a run has ended (after a
kill: once the next run has ended, which names what it removed), the exit
status and the console's line.

The file system without hard links is a FAT image mounted for the case when
mkfs.vfat is there and this process may mount one; else a stand-in loaded
before the program (its third argument) makes link() fail and refuses to
exchange two names, as FAT and exFAT do (the first line says which). The
commit cases always use the stand-in, which also sends the signals.

usage: console_end_table.py <source dir> <bin dir> <no_hard_links.so>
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
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_exit_table import EARLIER, tell  # noqa: E402
from console_fault_table import MOUNT, PROGRAMS  # noqa: E402

SOURCE, BIN = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
SHIM = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else ""
EXAMPLES = os.path.join(SOURCE, "examples")
BY_NAME = {p["name"]: p for p in PROGRAMS}
INTERRUPTED = " => Run interrupted: the files of earlier runs are kept"

# A smaller search for the runs that must end whole (the example's own grid
# takes seconds under the checked build).
QUICK = {"zandrel": ("mnwo4.sat", lambda t: "K_DIV 40 40 40\n" + t)}
# The closing prompt of the programs that have one.
PROMPT = {"zandrel": "Press <enter> to finish", "sorvane": "Press <cr> to finish",
          "lumbrix": "Press <CR> to finish"}
# The inputs given as a device and as a named pipe.
INPUTS = {p["name"]: [p["files"][0]] for p in PROGRAMS}
INPUTS["sorvane"].append("p21n.hkl")
# Two jobs of Dunsil that write the same result names: a Fourier map of the
# observed amplitudes and a Patterson map, both on a finer grid.
DUNSIL_JOBS = {
    "rutile.a.inp": lambda t: t.replace("SCAN 6", "SCAN 6\nGRID 128 128 96"),
    "rutile.b.inp": lambda t: t.replace("SCAN 6", "SCAN 6\nGRID 128 128 96").replace("FOURIER FOBS",
                                                                                       "FOURIER PATT FOSQ"),
}

LEFT = re.compile(r"\.(tmp|keep|back)\d*(\..*)?$|\.new$|\.LCK$", re.I)


def normalised(data, work):
    """The bytes with what differs between two whole runs masked: the run's
    folder, dates and clock times, and the seconds, minutes and hours of the
    time report (Zandrel's CPU-minutes change in their last digit with the
    machine's load)."""
    text = data.decode("latin-1").replace(os.path.realpath(work), "<work>").replace(work, "<work>")
    text = re.sub(r"\d\d/\d\d/\d\d(\d\d)? +\d\d:\d\d:\d\d", "<when>", text)
    text = re.sub(r"(?m)^(.*(?:seconds|minutes|hours).*?)[\d.]+\s*$", r"\1<s>", text)
    return text


def copy_example(p, work, edits=()):
    for f in p["files"]:
        shutil.copy(os.path.join(EXAMPLES, p["name"], f), work)
    for file, edit in edits:
        path = os.path.join(work, file)
        text = open(path, encoding="latin-1").read() if os.path.exists(path) else ""
        open(path, "w", encoding="latin-1").write(edit(text))


def quick(p):
    return [QUICK[p["name"]]] if p["name"] in QUICK else []


def put_earlier(p, work):
    for o in p["results"] + p["listings"]:
        with open(os.path.join(work, o), "wb") as f:
            f.write(EARLIER)


def command(p, args=None):
    return [os.path.join(BIN, p["bin"])] + (p["args"] if args is None else args)


def run(p, work, args=None, **kw):
    r = subprocess.run(command(p, args), cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, timeout=kw.pop("timeout", 600), **kw)
    return r.returncode, r.stdout.decode("latin-1")


REFERENCE = {}


def reference(p, args=None, edits=None):
    """The result files of a whole run alone, masked."""
    key = (p["name"], tuple(args or ()))
    if key not in REFERENCE:
        work = tempfile.mkdtemp(prefix="end_table_ref_%s_" % p["name"])
        try:
            copy_example(p, work, quick(p) if edits is None else edits)
            status, said = run(p, work, args)
            if status != 0:
                raise RuntimeError("%s: the run alone ends %d\n%s" % (p["name"], status, said[-2000:]))
            REFERENCE[key] = {o: normalised(open(os.path.join(work, o), "rb").read(), work)
                              for o in p["results"] if os.path.isfile(os.path.join(work, o))}
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return REFERENCE[key]


def names_hold(p, work, refs, earlier=True, new=True, where=None):
    """Faults of the result names: each must hold the earlier file whole (when
    earlier) or one of the references whole (when new)."""
    faults = []
    for o in p["results"]:
        q = os.path.join(where or work, o)
        if not os.path.isfile(q):
            if new and all(o not in r for r in refs):
                continue  # a result this job does not write
            faults.append(o + " is gone")
            continue
        data = open(q, "rb").read()
        if earlier and data == EARLIER:
            continue
        if new and any(o in r and normalised(data, work) == r[o] for r in refs):
            continue
        what = "the earlier file" if earlier and not new else "the new one" if new and not earlier else \
            "the earlier file or a new one"
        faults.append("%s is not %s whole (%d bytes)" % (o, what, len(data)))
    return faults


def left_beside(work, before=()):
    return sorted(n for n in os.listdir(work) if LEFT.search(n) and n not in before)


def nothing_left(*folders):
    left = [n for f in folders for n in left_beside(f)]
    return ["left beside the results: " + ", ".join(left)] if left else []


def prepare(p, edits=None):
    work = tempfile.mkdtemp(prefix="end_table_%s_" % p["name"])
    copy_example(p, work, quick(p) if edits is None else edits)
    put_earlier(p, work)
    return work


def popen(p, work, args=None, stdin=subprocess.DEVNULL, **kw):
    return subprocess.Popen(command(p, args), cwd=work, stdin=stdin, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, start_new_session=True, **kw)


class Console:
    """What a running program says, read as it comes."""

    def __init__(self, proc):
        self.proc, self.text, self.lock = proc, "", threading.Lock()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        for chunk in iter(lambda: self.proc.stdout.read1(4096), b""):
            with self.lock:
                self.text += chunk.decode("latin-1")

    def wait_for(self, words, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end and self.proc.poll() is None:
            with self.lock:
                if words in self.text:
                    return True
            time.sleep(0.02)
        with self.lock:
            return words in self.text

    def finish(self, seconds=300):
        status = self.proc.wait(timeout=seconds)
        self.thread.join(timeout=30)
        return status, self.text


def begun(con, work, seconds=120):
    """Waits until the run has begun its work: it has said something, or a
    file of its own has appeared beside the results."""
    before = set(os.listdir(work))
    end = time.monotonic() + seconds
    while time.monotonic() < end and con.proc.poll() is None:
        with con.lock:
            if con.text:
                return
        if set(os.listdir(work)) - before:
            return
        time.sleep(0.02)


def next_run(p, work, faults, ref):
    """The run after a killed one: it ends whole and names what it removed."""
    left = [n for n in left_beside(work) if n not in p["work"]]
    for f in p["files"]:
        os.remove(os.path.join(work, f))
    copy_example(p, work, quick(p))
    status, said = run(p, work)
    if status != 0:
        faults.append("the next run ends %d, not 0" % status)
    faults += ["next run: " + f for f in names_hold(p, work, [ref], earlier=False)]
    for n in left:
        if n not in said:
            faults.append("the next run does not name %s, which the killed one left" % n)
    still = left_beside(work)
    if still:
        faults.append("left after the next run: " + ", ".join(still))
    return said


def case_signal(p, sig):
    ref = reference(p)
    work = prepare(p, [p["long"][:2]])
    try:
        proc = popen(p, work)
        con = Console(proc)
        begun(con, work)
        time.sleep(p["long"][2])
        running = proc.poll() is None
        if running:
            os.killpg(proc.pid, sig)
        status, said = con.finish()
        faults = [] if running else ["the run ended before the signal"]
        faults += names_hold(p, work, [ref], new=False)
        if sig == signal.SIGKILL:
            if status != -signal.SIGKILL:
                faults.append("exit status %d, not killed" % status)
            said += "\n--- next run ---\n" + next_run(p, work, faults, ref)
        else:
            if status != 1:
                faults.append("exit status %d, not 1" % status)
            if INTERRUPTED not in said:
                faults.append("no line says the run was interrupted and the earlier files kept")
            faults += nothing_left(work)
        return faults, said
    finally:
        shutil.rmtree(work, ignore_errors=True)


def case_pipe(p):
    """The console a closed pipe (prog | head -c0): the first line written ends the run."""
    work = prepare(p)
    try:
        proc = subprocess.Popen(command(p), cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, start_new_session=True)
        proc.stdout.close()
        err = proc.stderr.read().decode("latin-1")
        status = proc.wait(timeout=300)
        if status == 0:
            # A run that says nothing on its console until its end (Dunsil
            # writes its listing instead) is not ended by the closed pipe.
            faults = names_hold(p, work, [reference(p)], earlier=False)
        else:
            faults = names_hold(p, work, [], new=False)
            if status != 1:
                faults.append("exit status %d, not 1" % status)
            if INTERRUPTED.strip() not in err:
                faults.append("the error stream does not say the run was interrupted and the earlier files kept")
        faults += nothing_left(work)
        return faults, err
    finally:
        shutil.rmtree(work, ignore_errors=True)


def limit_file_size():
    import resource
    resource.setrlimit(resource.RLIMIT_FSIZE, (1024, 1024))  # SIGXFSZ at its default (restored by subprocess)


def case_file_size(p):
    ref = reference(p)
    work = prepare(p)
    try:
        status, said = run(p, work, preexec_fn=limit_file_size)
        faults = []
        if status == 0:
            faults += names_hold(p, work, [ref], earlier=False)
        else:
            if status != 1:
                faults.append("exit status %d, not 1 (or 0 with the results whole)" % status)
            if "File too large" not in said:
                faults.append("the console does not say File too large")
            faults += names_hold(p, work, [], new=False)
        faults += nothing_left(work)
        return faults, said
    finally:
        shutil.rmtree(work, ignore_errors=True)


def fat_image():
    return shutil.which("mkfs.vfat") is not None and MOUNT and not os.environ.get("END_TABLE_NO_FAT")


def fat_mounts(cache=[]):
    """True when a FAT image can be made and mounted here (tried once)."""
    if not cache:
        ok = False
        if fat_image():
            work = tempfile.mkdtemp(prefix="end_table_fat_probe_")
            image = work + ".img"
            try:
                subprocess.run(["truncate", "-s", "8M", image], check=True)
                subprocess.run(["mkfs.vfat", image], check=True, stdout=subprocess.DEVNULL)
                ok = subprocess.run(["mount", "-o", "loop", image, work], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL).returncode == 0
                if ok:
                    subprocess.run(["umount", "-l", work])
            except (OSError, subprocess.CalledProcessError):
                ok = False
            finally:
                if os.path.exists(image):
                    os.remove(image)
                os.rmdir(work)
        cache.append(ok)
    return cache[0]


def case_no_links(p, mode="no-exchange"):
    """Two runs in a row where no hard link can be made (and, in mode
    no-chmod, no permission changed: chmod answers ENOSYS): each replaces the
    set."""
    ref = reference(p)
    work = tempfile.mkdtemp(prefix="end_table_%s_nolink_" % p["name"])
    mounted, image, env = False, None, dict(os.environ)
    try:
        if mode == "no-exchange" and fat_mounts():
            image = work + ".img"
            subprocess.run(["truncate", "-s", "64M", image], check=True)
            subprocess.run(["mkfs.vfat", image], check=True, stdout=subprocess.DEVNULL)
            mounted = subprocess.run(["mount", "-o", "loop", image, work]).returncode == 0
        if not mounted:
            if not SHIM or not os.path.isfile(SHIM):
                return ["no FAT image and no stand-in library (%s)" % SHIM], ""
            env = stand_in(mode)
        copy_example(p, work, quick(p))
        put_earlier(p, work)
        faults, said = [], ""
        for k in (1, 2):
            status, s = run(p, work, env=env)
            said += s
            if status != 0:
                faults.append("run %d ends %d, not 0" % (k, status))
            faults += ["run %d: %s" % (k, f) for f in names_hold(p, work, [ref], earlier=False)]
        faults += nothing_left(work)
        return faults, ("FAT image\n" if mounted else "stand-in without hard links (%s)\n" % mode) + said
    finally:
        if mounted:
            subprocess.run(["umount", "-l", work])
        if image:
            os.remove(image)
        shutil.rmtree(work, ignore_errors=True)


def case_twice(p):
    """Two runs of one job in one folder started together: each ends 0 with the
    results whole, or is refused at once naming the other's process."""
    ref = reference(p)
    work = prepare(p)
    try:
        procs = [popen(p, work) for _ in range(2)]
        cons = [Console(q) for q in procs]
        ends = [c.finish() for c in cons]
        faults, said = [], "\n--- second run ---\n".join(s for _, s in ends)
        for k, (status, s) in enumerate(ends):
            other = procs[1 - k].pid
            if status == 0:
                continue
            if status == 1 and ("process %d" % other) in s:
                continue  # refused, naming the run at work
            faults.append("run %d ends %d without naming the other run (process %d)" % (k + 1, status, other))
        if all(status != 0 for status, _ in ends):
            faults.append("neither run did the job")
        faults += names_hold(p, work, [ref], earlier=False)
        faults += nothing_left(work)
        return faults, said
    finally:
        shutil.rmtree(work, ignore_errors=True)


def case_link(p):
    """The first result a symbolic link into another folder: it stays a link,
    its target gets the new result."""
    ref = reference(p)
    work = prepare(p)
    shared = tempfile.mkdtemp(prefix="end_table_%s_shared_" % p["name"])
    try:
        o = p["results"][0]
        target = os.path.join(shared, o)
        os.rename(os.path.join(work, o), target)
        os.symlink(target, os.path.join(work, o))
        status, said = run(p, work)
        faults = [] if status == 0 else ["exit status %d, not 0" % status]
        if not os.path.islink(os.path.join(work, o)):
            faults.append(o + " is no longer a link")
        if normalised(open(target, "rb").read(), work) != ref[o]:
            faults.append("the link's target does not hold the new " + o)
        faults += names_hold(p, work, [ref], earlier=False)
        faults += nothing_left(work, shared)
        return faults, said
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(shared, ignore_errors=True)


def case_input(p, file, kind):
    """The input a device or a named pipe without a writer: refused at once,
    naming it and what it is."""
    work = prepare(p)
    try:
        path = os.path.join(work, file)
        os.remove(path)
        if kind == "device":
            os.symlink("/dev/zero", path)
        else:
            os.mkfifo(path)
        try:
            status, said = run(p, work, timeout=60)
        except subprocess.TimeoutExpired:
            return ["still waiting (or reading) after 60 s"], ""
        faults = [] if status == 1 else ["exit status %d, not 1" % status]
        what = "device" if kind == "device" else "named pipe"
        line = [l for l in said.split("\n") if file in l and what in l]
        if not line:
            faults.append("no console line names %s and says it is a %s" % (file, what))
        faults += names_hold(p, work, [], new=False)
        faults += nothing_left(work)
        return faults, said
    finally:
        shutil.rmtree(work, ignore_errors=True)


def case_same_names():
    """Two Dunsil jobs writing the same result names, started together: one
    runs, the other runs after it or is refused at once naming it (status 1,
    nothing written); each result is one job's whole file."""
    p = BY_NAME["dunsil"]
    refs = [reference(p, [job], [(job, lambda t, e=edit: e(open(os.path.join(EXAMPLES, "dunsil", "rutile.inp"),
                                                               encoding="latin-1").read()))])
            for job, edit in DUNSIL_JOBS.items()]
    if refs[0].get("rutile.bin") == refs[1].get("rutile.bin"):
        return ["the two jobs write the same map: no test"], ""
    faults, said = [], ""
    for attempt in range(3):
        work = prepare(p, [])
        try:
            base = open(os.path.join(work, "rutile.inp"), encoding="latin-1").read()
            for job, edit in DUNSIL_JOBS.items():
                open(os.path.join(work, job), "w", encoding="latin-1").write(edit(base))
            procs = [popen(p, work, [job]) for job in DUNSIL_JOBS]
            cons = [Console(q) for q in procs]
            ends = [c.finish() for c in cons]
            said = "\n--- b ---\n".join(s for _, s in ends)
            refused = 0
            for (status, text), job in zip(ends, DUNSIL_JOBS):
                if status == 1 and "is going in this folder" in text:
                    refused += 1
                elif status != 0:
                    faults.append("try %d: %s ends %d" % (attempt + 1, job, status))
            if refused > 1:
                faults.append("try %d: both jobs refused" % (attempt + 1))
            for o in p["results"]:
                data = normalised(open(os.path.join(work, o), "rb").read(), work)
                if not any(r.get(o) == data for r in refs):
                    faults.append("try %d: %s is neither job's whole file" % (attempt + 1, o))
            faults += nothing_left(work)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return faults, said


def case_prompt(p):
    """Ctrl-C at the closing prompt of a whole run: status 0, no line of an
    interrupted run, the results in place."""
    ref = reference(p)
    work = prepare(p)
    try:
        proc = popen(p, work, stdin=subprocess.PIPE)
        con = Console(proc)
        at_prompt = con.wait_for(PROMPT[p["name"]], 300)
        if at_prompt:
            time.sleep(0.1)  # the prompt's read begun
            os.killpg(proc.pid, signal.SIGINT)
        else:
            proc.stdin.close()
        status, said = con.finish()
        faults = [] if at_prompt else ["no closing prompt"]
        if status != 0:
            faults.append("exit status %d, not 0" % status)
        if "Run interrupted" in said:
            faults.append("the console says the run was interrupted")
        faults += names_hold(p, work, [ref], earlier=False)
        faults += nothing_left(work)
        return faults, said
    finally:
        shutil.rmtree(work, ignore_errors=True)


AFTER = " => Run interrupted after its results were written: the new results are in place"
# The signals a person's machine sends, taken in turn by the cases that sweep.
SIGNALS = (signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM)
# The file systems of the commit cases: the disk (the stand-in lets the
# exchange of two names through), one without the exchange, and one without
# it whose chmod answers ENOSYS (a FUSE FAT mount).
FILE_SYSTEMS = {"disk": {"STAND_IN_EXCHANGE": "1"}, "no-exchange": {},
                "no-chmod": {"STAND_IN_CHMOD": "ENOSYS"}}


def stand_in(fs, raise_spec=None, log=None):
    """The environment of a run under the stand-in on file system fs, sending
    itself a signal as raise_spec says ("CALL N SIG [R]")."""
    env = dict(os.environ)
    env["LD_PRELOAD"] = SHIM
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0").lstrip(":")
    env.update(FILE_SYSTEMS[fs])
    if raise_spec:
        env["STAND_IN_RAISE"], env["STAND_IN_LOG"] = raise_spec, log
    return env


NO_AFTER_LINE = "no line says the run was stopped after its results were written"


def what_stands(p, work, ref, status, said, said_after):
    """A run that took a signal judged by what stands at every result name:
    the new results whole with status 0 and no line of kept files (the line
    that the stop came after them when said_after), or every earlier file
    with status 1 and the kept line."""
    if not names_hold(p, work, [ref], earlier=False):
        faults = [] if status == 0 else ["the new results are in place, but the status is %d, not 0" % status]
        if INTERRUPTED in said:
            faults.append("the console says the earlier files are kept beside the new ones")
        if said_after and AFTER not in said:
            faults.append(NO_AFTER_LINE)
        return faults
    if not names_hold(p, work, [], new=False):
        faults = [] if status == 1 else ["the earlier files are kept, but the status is %d, not 1" % status]
        if INTERRUPTED not in said:
            faults.append("no line says the run was interrupted and the earlier files kept")
        return faults
    return ["neither the new set nor the earlier one: " + "; ".join(names_hold(p, work, [ref]))]


def case_ignored(p, sig):
    """A run started with sig ignored (nohup, the background of a script),
    sent sig while it writes its first result file (the stand-in ignores it
    before the program starts and sends it then: the quick examples end
    within milliseconds, before a signal from outside could be timed): it
    goes on to its end."""
    ref = reference(p)
    work = prepare(p)
    log = work + ".raised"
    try:
        env = stand_in("disk", "fwrite 1 %d 0" % sig, log)
        env["STAND_IN_IGNORE"] = "%d" % sig
        status, said = run(p, work, env=env)
        faults = [] if os.path.exists(log) else ["the run ended before the signal"]
        if status != 0:
            faults.append("exit status %d, not 0" % status)
        if "Run interrupted" in said:
            faults.append("the console says the run was interrupted")
        faults += names_hold(p, work, [ref], earlier=False)
        faults += nothing_left(work)
        return faults, said
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if os.path.exists(log):
            os.remove(log)


def case_commit(p, fs, call):
    """A signal at each rename (or each unlink of the commit) of a run whose
    earlier results lie beside it, on file system fs, until the run makes no
    further such call: each judged by what stands at every name."""
    ref = reference(p)
    if not SHIM or not os.path.isfile(SHIM):
        return ["no stand-in library (%s)" % SHIM], ""
    faults, said_all = [], ""
    n, again = 0, False
    while n < 59 or again:
        if not again:
            n += 1
        work = prepare(p)
        log = work + ".raised"
        try:
            sig = SIGNALS[n % len(SIGNALS)]
            status, said = run(p, work, env=stand_in(fs, "%s %d %d" % (call, n, sig), log))
            raised = os.path.exists(log)
            said_all += "--- %s %d (%s) ---\n%s" % (call, n, signal.Signals(sig).name if raised else "none", said)
            if not raised:
                if n == 1:
                    faults.append("the run makes no %s" % call)
                if status != 0:
                    faults.append("%s %d: a run without a signal ends %d" % (call, n, status))
                faults += ["%s %d: %s" % (call, n, f) for f in names_hold(p, work, [ref], earlier=False)]
                break
            found = what_stands(p, work, ref, status, said, call == "rename") + nothing_left(work)
            # A signal a worker thread took in the instant the set went in can
            # be acted on only after the run has settled its status: the run
            # ends 0, its results whole, without the line. Such a case is run
            # once more; a line that is never said fails both times.
            if not again and found == [NO_AFTER_LINE]:
                again = True
                continue
            again = False
            faults += ["%s %d (%s): %s" % (call, n, signal.Signals(sig).name, f) for f in found]
        finally:
            shutil.rmtree(work, ignore_errors=True)
            if os.path.exists(log):
                os.remove(log)
    return faults, said_all


def case_after_commit():
    """Dunsil stopped while it writes its listing after the map and the
    peaks are in place: status 0, the new results, and a line that says the
    stop came after them and that the listing may end short."""
    p = BY_NAME["dunsil"]
    ref = reference(p)
    faults, said_all = [], ""
    for fs in ("disk", "no-exchange"):
        for n, sig in ((1, signal.SIGHUP), (3, signal.SIGINT), (6, signal.SIGTERM)):
            work = prepare(p)
            log = work + ".raised"
            try:
                status, said = run(p, work, env=stand_in(fs, "fwrite %d %d 1" % (n, sig), log))
                said_all += "--- %s, write %d ---\n%s" % (fs, n, said)
                row = "%s, write %d after the commit: " % (fs, n)
                if not os.path.exists(log):
                    faults.append(row + "the run writes no listing after its commit")
                    continue
                faults += [row + f for f in what_stands(p, work, ref, status, said, True) + nothing_left(work)]
                if "the listing may end short" not in said:
                    faults.append(row + "no line says the listing may end short")
            finally:
                shutil.rmtree(work, ignore_errors=True)
                if os.path.exists(log):
                    os.remove(log)
    return faults, said_all


def case_leftovers(p):
    """Beside the first result, a temporary and an earlier file set aside
    whose process number a live sleep holds (numbers come round again), the
    set-aside one older than the result at its name: the temporary is
    removed with its line, the set-aside file is named and left, and never
    renamed over the newer file."""
    ref = reference(p)
    work = prepare(p)
    sleeper = subprocess.Popen(["sleep", "300"])
    try:
        o = p["results"][0]
        tmp, aside = "%s.tmp%d" % (o, sleeper.pid), "%s.keep%d" % (o, sleeper.pid)
        for name, text in ((tmp, b"half of a stopped run\n"), (aside, b"older than the result\n")):
            with open(os.path.join(work, name), "wb") as f:
                f.write(text)
        status, said = run(p, work)
        faults = [] if status == 0 else ["exit status %d, not 0" % status]
        if os.path.exists(os.path.join(work, tmp)):
            faults.append(tmp + " is left, held by a sleep")
        elif not re.search(r"Removed \S*%s, left by a run that was stopped" % re.escape(tmp), said):
            faults.append("no line names the removed " + tmp)
        if not os.path.isfile(os.path.join(work, aside)):
            faults.append(aside + " is gone")
        elif open(os.path.join(work, aside), "rb").read() != b"older than the result\n":
            faults.append(aside + " was changed")
        if not re.search(r"%s by a run that was stopped \(process %d\) is left there" % (re.escape(aside),
                                                                                         sleeper.pid), said):
            faults.append("no line names " + aside + ", left beside the newer " + o)
        faults += names_hold(p, work, [ref], earlier=False)
        left = [n for n in left_beside(work) if n != aside]
        if left:
            faults.append("left beside the results: " + ", ".join(left))
        return faults, said
    finally:
        sleeper.kill()
        sleeper.wait()
        shutil.rmtree(work, ignore_errors=True)


def case_after_whole_run(how):
    """Lumbrix run whole once, then again on changed data (a longer search)
    and stopped while it refines its sets: by a signal (to its process
    group, once it has said that its first set began), by a closed pipe (the
    console's reader gone at that moment), or by a file-size limit that a
    write of the reflection work files (1024 bytes) or of the E-map (64000
    bytes) meets. Status 1, the line of kept files, and the results and the
    reflection work files of the whole run byte for byte. After a kill that
    cannot be caught, the next run, on a reflection file it refuses, takes
    over the lock and removes what the killed run left, naming each, and
    keeps the files of the whole run as they were too."""
    p = BY_NAME["lumbrix"]
    work = tempfile.mkdtemp(prefix="end_table_lumbrix_again_")
    try:
        copy_example(p, work)
        status, said = run(p, work)
        if status != 0:
            return ["the whole run ends %d" % status], said
        kept = {o: open(os.path.join(work, o), "rb").read() for o in p["results"] + p["work"]}
        before = set(os.listdir(work))
        # the long search, on fewer reflections: new work files would differ from the earlier ones
        copy_example(p, work, [p["long"][:2], ("P21C.HKL", lambda t: "\n".join(t.split("\n")[:-40]) + "\n")])
        if how.startswith("fsize"):
            size = int(how.split()[1])

            def limit():
                import resource
                resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))

            status, said = run(p, work, preexec_fn=limit)
            faults = [] if "File too large" in said else ["the console does not say File too large"]
            told = said
        else:
            proc = subprocess.Popen(command(p), cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, start_new_session=True)
            said = b""
            while b" SET NUMBER =" not in said:
                line = proc.stdout.readline()
                if not line:
                    break
                said += line
            running = proc.poll() is None
            if how == "SIGPIPE":
                proc.stdout.close()
            elif running:
                os.killpg(proc.pid, getattr(signal, how))
            rest = b"" if how == "SIGPIPE" else proc.stdout.read()
            err = proc.stderr.read()
            status = proc.wait(timeout=300)
            said = (said + rest + err).decode("latin-1")
            told = err.decode("latin-1") if how == "SIGPIPE" else said
            faults = [] if running else ["the run ended before it was stopped"]
            if how == "SIGKILL":
                if status != -signal.SIGKILL:
                    faults.append("exit status %d, not killed" % status)
                left = sorted(n for n in set(os.listdir(work)) - before if LEFT.search(n) or n.endswith(".TMP"))
                copy_example(p, work, [("P21C.HKL", lambda t: t.replace("12.62", "12.x2", 1))])
                status, told = run(p, work)
                said += "\n--- next run ---\n" + told
                for n in left:
                    if n not in told:
                        faults.append("the next run does not name %s, which the killed one left" % n)
                told = INTERRUPTED
        if status != 1:
            faults.append("exit status %d, not 1" % status)
        if INTERRUPTED.strip() not in told and not how.startswith("fsize"):
            faults.append("no line says the run was interrupted and the earlier files kept")
        for o, data in kept.items():
            q = os.path.join(work, o)
            if not os.path.isfile(q):
                faults.append(o + " of the whole run is gone")
            elif open(q, "rb").read() != data:
                faults.append(o + " of the whole run was changed")
        left = sorted(set(os.listdir(work)) - before)
        if left:
            faults.append("left beside the results: " + ", ".join(left))
        return faults, said
    finally:
        shutil.rmtree(work, ignore_errors=True)


def cases():
    for p in PROGRAMS:
        n = p["name"]
        if p["long"]:
            for sig in ("SIGHUP", "SIGQUIT", "SIGKILL"):
                yield n, sig, lambda p=p, s=getattr(signal, sig): case_signal(p, s)
        yield n, "sigpipe", lambda p=p: case_pipe(p)
        yield n, "xfsz", lambda p=p: case_file_size(p)
        yield n, "no-links", lambda p=p: case_no_links(p)
        yield n, "twice", lambda p=p: case_twice(p)
        yield n, "link", lambda p=p: case_link(p)
        for f in INPUTS[n]:
            for kind in ("device", "fifo"):
                yield n, "%s %s" % (kind, f), lambda p=p, f=f, k=kind: case_input(p, f, k)
        if n in PROMPT:
            yield n, "prompt", lambda p=p: case_prompt(p)
        for sig in ("SIGHUP", "SIGINT", "SIGQUIT"):
            yield n, "ignored " + sig, lambda p=p, s=getattr(signal, sig): case_ignored(p, s)
        for fs in FILE_SYSTEMS:
            for call in ("rename", "unlink") if fs != "no-chmod" else ("rename",):
                yield n, "%s at each %s" % (fs, call), lambda p=p, f=fs, c=call: case_commit(p, f, c)
        yield n, "no-links no-chmod", lambda p=p: case_no_links(p, "no-chmod")
        yield n, "leftovers of a sleep", lambda p=p: case_leftovers(p)
    for how in ("SIGTERM", "SIGHUP", "SIGQUIT", "SIGINT", "SIGPIPE", "SIGKILL", "fsize 1024", "fsize 64000"):
        yield "lumbrix", "after a whole run, " + how, lambda h=how: case_after_whole_run(h)
    yield "dunsil", "same-names", case_same_names
    yield "dunsil", "after the commit", case_after_commit


def main():
    print("file system without hard links: " + ("a FAT image" if fat_mounts() else "the stand-in " + SHIM))
    only = os.environ.get("END_TABLE_ONLY")
    rows = os.environ.get("END_TABLE_ROWS")  # the rows whose name holds this text
    todo = [(n, k, f) for n, k, f in cases() if (not only or n == only) and (not rows or rows in k)]
    for p in PROGRAMS:
        if not os.path.exists(os.path.join(BIN, p["bin"])):
            print("MISSING PROGRAM %s" % os.path.join(BIN, p["bin"]))
            return 1

    def one(case):
        n, k, f = case
        try:
            return n, k, f()
        except Exception as e:  # a case that cannot run is a failure, said
            return n, k, (["%s: %s" % (type(e).__name__, e)], "")

    failed = 0
    workers = int(os.environ.get("END_TABLE_JOBS", "4"))
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        for n, k, (faults, said) in pool.map(one, todo):
            failed += tell("%-8s %-24s" % (n, k), faults, said, "END_TABLE_VERBOSE")
    print("%d case(s) failed" % failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
