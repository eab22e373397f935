"""Every console program (and Muldex's console run) on its example, with the
results of an earlier run beside it, as the system gets in the way: a full
disk, a folder that cannot be written, a result path (or a work file's) that is a folder, Ctrl-C
in the middle of a run; and a letter in each numeric keyword line of its
input. Each case checks the exit status, that the console names the file and
the system's reason (or the line of the input), that every result of the
earlier run is byte for byte as it was, and that no temporary, work or lock
file is left beside them.

The full disk and the read-only folder are small file systems mounted for the
case (tmpfs, remounted read-only) when this process may mount them; else the
full disk is a file-size limit (SIGXFSZ ignored) and the read-only folder a
folder of mode 555, which only a user other than root is kept out of (as root
without mounts that case is reported as skipped).

usage: console_fault_table.py <source dir> <bin dir>
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_exit_table import EARLIER, lines_of, put_letter, tell  # noqa: E402

SOURCE, BIN = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
EXAMPLES = os.path.join(SOURCE, "examples")


def edit_line(n, edit):
    """An edit of the text: line n (1-based) replaced by edit(line)."""
    def apply(text):
        lines = text.split("\n")
        lines[n - 1] = edit(lines[n - 1])
        return "\n".join(lines)
    return apply


# name: the program, its example files, its arguments, the result files (a
# set kept byte for byte by a run that fails), the listings (which may be
# rewritten to say why a run stopped), the work files a run that got far may
# leave (never after Ctrl-C), the edit that makes the run long enough to be
# interrupted and when to interrupt it, and the numeric keyword lines.
PROGRAMS = [
    dict(name="zandrel", bin="zandrel", files=["mnwo4.sat"], args=["mnwo4.sat"],
         results=["mnwo4.kup"], listings=[], work=[],
         long=("mnwo4.sat", lambda t: "K_DIV 400 400 400\n" + t, 0.6),
         keywords=[("mnwo4.sat", n) for n in (4, 5, 6)]),
    dict(name="muldex", bin="muldex_run", files=["kvector_mono.sat"], args=["kvector_mono.sat"],
         results=["kvector_mono.sup"], listings=[], work=[],
         long=("kvector_mono.sat", edit_line(28, lambda l: "   200 200 200"), 1.0),
         keywords=[("kvector_mono.sat", n) for n in (3, 5, 26, 28, 30)]),
    dict(name="trelisk", bin="trelisk", files=["rigid_bodies.zkf"], args=["rigid_bodies.zkf"],
         results=["rigid_bodies.tpcr"], listings=[], work=[], long=None,
         keywords=[("rigid_bodies.zkf", n) for n in (3, 8, 15, 19, 20, 21)]),
    dict(name="sorvane", bin="sorvane", files=["p21n.red", "p21n.hkl"], args=["p21n"],
         results=["p21n.int", "p21n.rej", "p21n.out"], listings=[], work=[], long=None,
         keywords=[("p21n.red", n) for n in (5, 6, 8, 9)]),
    dict(name="irvanta", bin="irvanta", files=["mnp.smb"], args=["mnp"],
         results=["mnp.zqp"], listings=["mnp.ivrs"], work=[], long=None,
         keywords=[("mnp.smb", n) for n in (3, 5)]),
    dict(name="dunsil", bin="dunsil", files=["rutile.inp", "rutile.fou", "rutile.atm"], args=["rutile.inp"],
         results=["rutile.pks", "rutile.bin"], listings=["rutile.fout"], work=[],
         long=("rutile.inp", edit_line(9, lambda l: l + "\nGRID 384 384 256"), 0.5),
         keywords=[("rutile.inp", n) for n in (3, 9, 11)]),
    dict(name="lumbrix", bin="lumbrix", files=["P21C.CDR", "P21C.HKL", "P21C.XYZ"], args=["P21C"],
         results=["P21C.PKS", "P21C.FAS", "P21C.MAP", "P21C.ZVT"], listings=["P21C.LPT"],
         work=["LUMXASI.HKL", "LUMXEXT.HKL"], lock="LUMBRIX.LCK",
         long=("P21C.CDR", edit_line(13, lambda l: "&CONTROL NSET=3000, RVMIN=0.01 /"), 1.0),
         keywords=[("P21C.CDR", n) for n in (3, 5, 10)]),
    dict(name="bextral", bin="bextral_run", files=["ortho.bxr", "tricl.bxr"], args=["ortho.bxr"],
         results=["ortho.ucp", "ortho_1.cry", "ortho_2.cry", "ortho_bextral_cell.sum"], listings=["ortho.ind"],
         work=[],
         # a triclinic search that asks a figure of merit no cell reaches
         long=("ortho.bxr", lambda t: open(os.path.join(EXAMPLES, "bextral", "tricl.bxr")).read().replace(
             "0.03 10 ! eps", "0.06 1000 ! eps"), 1.0),
         keywords=[("ortho.bxr", n) for n in (2, 3, 4, 5)]),
    dict(name="plinnar", bin="plinnar_run", files=["tP_2_errors.inp"], args=["tP_2_errors.inp"],
         results=["tP_2_errors_plinnar.cry", "tP_2_errors_plinnar_cell.sum"],
         listings=["tP_2_errors.out", "tP_2_errors.cnd"], work=[],
         # the problem two hundred times over, each with the triclinic test (CONTINUE=1 runs the next)
         long=("tP_2_errors.inp", lambda t: t.replace("END*", "TRIC=1,CONTINUE=1,END*") * 200 + t, 0.5),
         keywords=[("tP_2_errors.inp", n) for n in (28, 29)]),
    dict(name="seraphy", bin="seraphy_run", files=["SERAPHY_INP.DAT"], args=["."],
         results=["SERAPHY_SUM.LST"], listings=["SERAPHY_OUT.LST", "SERAPHY_DOC.LST"], work=[], long=None,
         keywords=[("SERAPHY_INP.DAT", 2)]),
]

# Cases of one program alone: a line edited, the status wanted and the line
# the console must name.
SPECIAL = [
    # an SPGR symbol that gives no group
    ("irvanta", "spgr", "mnp.smb", 2, lambda l: l.replace("P n m a", "P n x a"), 1),
    # a reflection whose amplitude is no number: skipped as a line that does not read
    ("dunsil", "nan", "rutile.fou", 20, lambda l: re.sub(r"^(\s*-?\d+\s+-?\d+\s+-?\d+\s+)\S+", r"\1nan", l), 2),
]

REASONS = dict(full=("No space left on device", "File too large"),
               readonly=("Read-only file system", "Permission denied"),
               folder=("Is a directory",), workfolder=("Is a directory",))


def can_mount():
    d = tempfile.mkdtemp(prefix="fault_table_probe_")
    try:
        ok = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", d],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
        if ok:
            subprocess.run(["umount", d])
        return ok
    except OSError:
        return False
    finally:
        os.rmdir(d)


MOUNT = not os.environ.get("FAULT_TABLE_NO_MOUNT") and can_mount()


def fill(folder):
    """Fills the file system of folder to its last byte."""
    with open(os.path.join(folder, "zz_filler"), "wb", buffering=0) as f:
        for size in (1 << 16, 4096, 512, 1):
            try:
                while True:
                    f.write(b"\0" * size)
            except OSError:
                pass


def limit_file_size():
    import resource
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (1024, 1024))


def listing(folder):
    return {n: (os.path.isdir(os.path.join(folder, n)) or open(os.path.join(folder, n), "rb").read())
            for n in os.listdir(folder)}


def run_case(p, kind, line_no=None, edit=None, want=1, file=None):
    work = tempfile.mkdtemp(prefix="fault_table_%s_%s_" % (p["name"], kind))
    mounted = False
    preexec = None
    try:
        if kind in ("full", "readonly") and MOUNT:
            mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16m", "tmpfs", work]).returncode == 0
        for f in p["files"]:
            shutil.copy(os.path.join(EXAMPLES, p["name"], f), work)
        for o in p["results"] + p["listings"]:
            with open(os.path.join(work, o), "wb") as f:
                f.write(EARLIER)
        folder_result = None
        if kind == "folder":
            folder_result = p["results"][-1]
            os.remove(os.path.join(work, folder_result))
            os.mkdir(os.path.join(work, folder_result))
        if kind == "workfolder":
            # a folder of the person's, with a file in it, at the name of a work file
            folder_result = p["work"][0]
            os.mkdir(os.path.join(work, folder_result))
            with open(os.path.join(work, folder_result, "notes"), "wb") as f:
                f.write(EARLIER)
        if kind == "sigint":
            path = os.path.join(work, p["long"][0])
            text = p["long"][1](open(path, encoding="latin-1").read())
            open(path, "w", encoding="latin-1").write(text)
        if edit is not None:
            path = os.path.join(work, file)
            text = lines_of(path)
            text[line_no - 1] = edit(text[line_no - 1])
            with open(path, "wb") as f:
                f.write("\n".join(text).encode("latin-1"))
        if kind == "full":
            if mounted:
                fill(work)
            else:
                preexec = limit_file_size
        if kind == "readonly":
            if mounted:
                subprocess.run(["mount", "-o", "remount,ro", work], check=True)
            elif os.geteuid() != 0:
                os.chmod(work, 0o555)
            else:
                return None, "root ignores a folder's mode and no file system can be mounted here"
        before = listing(work)
        cmd = [os.path.join(BIN, p["bin"])] + p["args"]
        if kind == "sigint":
            proc = subprocess.Popen(cmd, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, start_new_session=True)
            time.sleep(p["long"][2])
            running = proc.poll() is None
            if running:
                os.killpg(proc.pid, signal.SIGINT)  # as Ctrl-C sends it: to the run's process group
            out, _ = proc.communicate(timeout=120)
            status = proc.returncode
        else:
            r = subprocess.run(cmd, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, timeout=600, preexec_fn=preexec)
            out, status = r.stdout, r.returncode
        said = out.decode("latin-1")
        faults = []
        if kind == "sigint" and not running:
            faults.append("the run ended before the interrupt")
        if kind == "sigint":
            if status != 1:
                faults.append("exit status %d, not 1" % status)
            if " => Run interrupted: the files of earlier runs are kept" not in said:
                faults.append("no line says the run was interrupted and the earlier files kept")
        elif status != want:
            faults.append("exit status %d, not %d" % (status, want))
        if kind in REASONS:
            if not any(r in said for r in REASONS[kind]):
                faults.append("the console gives no reason (%s)" % " / ".join(REASONS[kind]))
            # the file that could not be written: a result, a listing, a work or lock file
            named = [o for o in p["results"] + p["listings"] + p["work"] + [p.get("lock", "")] if o and o in said]
            if kind in ("folder", "workfolder") and folder_result not in said:
                faults.append("the console does not name " + folder_result)
            elif not named:
                faults.append("the console names no result file")
        if file is not None:
            if file not in said:
                faults.append("the console does not name " + file)
            if not re.search(r"(line|card)s?\s+%d\b" % line_no, said, re.I):
                faults.append("the console does not name line %d" % line_no)
        if status != 0 and want != 2:
            for o in p["results"]:
                q = os.path.join(work, o)
                if o == folder_result:
                    if not os.path.isdir(q):
                        faults.append(o + ": the folder was replaced")
                elif not os.path.isfile(q) or open(q, "rb").read() != EARLIER:
                    faults.append(o + " of the earlier run " + ("removed" if not os.path.isfile(q) else "changed"))
        if kind == "workfolder":
            notes = os.path.join(work, folder_result, "notes")
            if not os.path.isfile(notes) or open(notes, "rb").read() != EARLIER:
                faults.append("the folder " + folder_result + " was changed")
        after = set(os.listdir(work))
        allowed = set(before) | set(p["listings"]) | (set() if kind == "sigint" else set(p["work"]))
        left = sorted(after - allowed)
        if left:
            faults.append("left beside the results: " + ", ".join(left))
        return faults, said
    finally:
        if mounted:
            subprocess.run(["umount", "-l", work])
        if os.path.isdir(work):
            os.chmod(work, 0o755)
        shutil.rmtree(work, ignore_errors=True)


def cases():
    for p in PROGRAMS:
        for kind in ("full", "readonly", "folder") + (("workfolder",) if p["work"] else ()):
            yield p, kind, {}
        if p["long"]:
            yield p, "sigint", {}
        for file, n in p["keywords"]:
            yield p, "letter", dict(file=file, line_no=n, edit=put_letter)
    by_name = {p["name"]: p for p in PROGRAMS}
    for name, kind, file, n, edit, want in SPECIAL:
        yield by_name[name], kind, dict(file=file, line_no=n, edit=edit, want=want)


def main():
    print("full disk and read-only folder: " + ("mounted tmpfs" if MOUNT else
          "file-size limit and a folder of mode 555"))
    failed = 0
    only = os.environ.get("FAULT_TABLE_ONLY")
    for p, kind, extra in cases():
        if only and p["name"] != only:
            continue
        if not os.path.exists(os.path.join(BIN, p["bin"])):
            print("MISSING PROGRAM %s" % os.path.join(BIN, p["bin"]))
            failed += 1
            continue
        faults, said = run_case(p, kind, **extra)
        where = "%s:%d" % (extra["file"], extra["line_no"]) if "file" in extra else ""
        if faults is None:
            print("%-8s %-8s %-20s SKIPPED (%s)" % (p["name"], kind, where, said))
            continue
        failed += tell("%-8s %-8s %-20s" % (p["name"], kind, where), faults, said, "FAULT_TABLE_VERBOSE")
    print("%d case(s) failed" % failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
