"""Every console program on a broken copy of its example, one kind of break at
a time: a missing file, a file cut in the middle of a line, a letter in a
number, a count the file does not hold, an empty file, a folder given as the
file. Each case checks the exit status (0 the whole job done, 2 finished with
input lost and said, 1 an error), that the message names the file (and the
line where there is one), and that no earlier output file of the same name
was emptied.

usage: console_exit_table.py <source dir> <bin dir>
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE, BIN = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
EXAMPLES = os.path.join(SOURCE, "examples")


def lines_of(path):
    with open(path, "rb") as f:
        return f.read().decode("latin-1").split("\n")


def put_letter(line):
    """The line with its last digit of its first number after a blank turned into a letter."""
    m = re.search(r"\d\.(\d)", line)
    assert m, line
    return line[: m.start(1)] + "x" + line[m.end(1):]


# name: the program, its example files, the file broken, its arguments, the
# result files, the line (1-based) that gets a letter, the line whose count
# is raised (with the edit), and the expected status of each kind.
PROGRAMS = [
    dict(name="zandrel", bin="zandrel", files=["mnwo4.sat"], main="mnwo4.sat", args=["mnwo4.sat"],
         outputs=["mnwo4.kup"], letter_line=10,
         count=(8, lambda l: l.replace("9", "12")),
         want=dict(missing=1, cut=1, letter=1, count=1, empty=1, folder=1)),
    dict(name="trelisk", bin="trelisk", files=["rigid_bodies.zkf"], main="rigid_bodies.zkf",
         args=["rigid_bodies.zkf"], outputs=["rigid_bodies.tpcr"], letter_line=10,
         count=(8, lambda l: l.replace("MOLE 5", "MOLE 6")),
         # the cut falls inside a comment line: what is left is a whole file
         want=dict(missing=1, cut=0, letter=1, count=1, empty=1, folder=1)),
    dict(name="sorvane", bin="sorvane", files=["p21n.red", "p21n.hkl"], main="p21n.hkl", args=["p21n"],
         outputs=["p21n.out", "p21n.int", "p21n.rej"], letter_line=100, count=None,
         want=dict(missing=1, cut=1, letter=1, empty=1, folder=1)),
    dict(name="irvanta", bin="irvanta", files=["mnp.smb"], main="mnp.smb", args=["mnp"],
         outputs=["mnp.ivrs", "mnp.zqp"], letter_line=5, count=None,
         want=dict(missing=1, cut=1, letter=1, empty=1, folder=1)),
    dict(name="dunsil", bin="dunsil", files=["rutile.inp", "rutile.fou", "rutile.atm"], main="rutile.fou",
         args=["rutile.inp"], outputs=["rutile.fout", "rutile.pks"], letter_line=20, count=None,
         want=dict(missing=1, cut=2, letter=2, empty=1, folder=1)),
    dict(name="lumbrix", bin="lumbrix", files=["P21C.CDR", "P21C.HKL", "P21C.XYZ"], main="P21C.HKL",
         args=["P21C"], outputs=["P21C.LPT", "P21C.PKS"], letter_line=30, count=None,
         want=dict(missing=1, cut=1, letter=1, empty=1, folder=1)),
    dict(name="bextral", bin="bextral_run", files=["ortho.bxr"], main="ortho.bxr", args=["ortho.bxr"],
         outputs=["ortho.ind", "ortho.ucp"], letter_line=12,
         count=(2, lambda l: "40" + l[2:]),
         want=dict(missing=1, cut=1, letter=1, count=0, empty=1, folder=1)),
    dict(name="plinnar", bin="plinnar_run", files=["tP_2_errors.inp"], main="tP_2_errors.inp",
         args=["tP_2_errors.inp"], outputs=["tP_2_errors.out", "tP_2_errors.cnd"], letter_line=None, count=None,
         want=dict(missing=1, cut=1, empty=1, folder=1)),
    dict(name="seraphy", bin="seraphy_run", files=["SERAPHY_INP.DAT"], main="SERAPHY_INP.DAT", args=["."],
         outputs=["SERAPHY_OUT.LST", "SERAPHY_SUM.LST", "SERAPHY_DOC.LST"], letter_line=4, count=None,
         want=dict(missing=1, cut=1, letter=1, empty=1, folder=1)),
]

# Cases whose behaviour is still to be mended: run and shown, not failed.
OPEN = set()


def run_case(p, kind):
    work = tempfile.mkdtemp(prefix="exit_table_%s_%s_" % (p["name"], kind))
    try:
        for f in p["files"]:
            shutil.copy(os.path.join(EXAMPLES, p["name"], f), work)
        for o in p["outputs"]:
            with open(os.path.join(work, o), "w") as f:
                f.write("earlier result\n")
        main = os.path.join(work, p["main"])
        line = None
        text = lines_of(main)
        if kind == "missing":
            os.remove(main)
        elif kind == "empty":
            open(main, "w").close()
        elif kind == "folder":
            os.remove(main)
            os.mkdir(main)
        elif kind == "cut":
            with open(main, "rb") as f:
                data = f.read()
            at = len(data) // 2
            while at < len(data) and data[at:at + 1] in (b"\n", b" "):
                at += 1
            at += 1
            with open(main, "wb") as f:
                f.write(data[:at])
        elif kind == "letter":
            line = p["letter_line"]
            text[line - 1] = put_letter(text[line - 1])
            with open(main, "wb") as f:
                f.write("\n".join(text).encode("latin-1"))
        elif kind == "count":
            line, edit = p["count"]
            text[line - 1] = edit(text[line - 1])
            with open(main, "wb") as f:
                f.write("\n".join(text).encode("latin-1"))
        r = subprocess.run([os.path.join(BIN, p["bin"])] + p["args"], cwd=work, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
        said = r.stdout.decode("latin-1")
        for o in p["outputs"]:
            q = os.path.join(work, o)
            if os.path.isfile(q):
                said += "\n" + open(q, "rb").read().decode("latin-1")
        faults = []
        if r.returncode != p["want"][kind]:
            faults.append("exit status %d, not %d" % (r.returncode, p["want"][kind]))
        if r.returncode != 0 and p["main"] not in said:
            faults.append("no message names " + p["main"])
        if r.returncode != 0 and line is not None and kind == "letter" and not re.search(
                r"(line|card)\s+%d\b" % line, said, re.I):
            faults.append("no message names line %d" % line)
        for o in p["outputs"]:
            q = os.path.join(work, o)
            if os.path.isfile(q) and os.path.getsize(q) == 0:
                faults.append(o + " emptied")
        return faults, said
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    failed = 0
    for p in PROGRAMS:
        if not os.path.exists(os.path.join(BIN, p["bin"])):
            print("MISSING PROGRAM %s" % os.path.join(BIN, p["bin"]))
            failed += 1
            continue
        for kind in p["want"]:
            faults, said = run_case(p, kind)
            key = (p["name"], kind)
            state = "ok" if not faults else ("OPEN" if key in OPEN else "FAIL")
            print("%-8s %-8s %s %s" % (p["name"], kind, state, "; ".join(faults)))
            if faults and key not in OPEN:
                failed += 1
                if os.environ.get("EXIT_TABLE_VERBOSE"):
                    print(said[-3000:])
    print("%d case(s) failed" % failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
