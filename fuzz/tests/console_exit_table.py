"""Every console program on a broken copy of its example, one kind of break at
a time, on its main file and on its second files (or the second part of a
one-file input): a missing file, a file cut in the middle of a line, a letter
in a number, a count the file does not hold, an empty file, a folder (or a FIFO)
given as the file. Each case checks the exit status (0 the whole job done, 2 finished
with input lost and said, 1 an error), that the console alone names the file
(and the line where there is one), that a run ended by its input (status 1)
leaves every result file of an earlier run byte for byte as it was, and that
no listing was emptied.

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
EARLIER = b"earlier result, not to be touched\n"


def lines_of(path):
    with open(path, "rb") as f:
        return f.read().decode("latin-1").split("\n")


def put_letter(line):
    """The line with the first decimal of its first real (or, in a line of
    integers, the last digit of its first number) turned into a letter."""
    m = re.search(r"\d\.(\d)", line) or re.search(r"\d(\d)(?!\d)", line) or re.search(r"(\d)", line)
    assert m, line
    return line[: m.start(1)] + "x" + line[m.end(1):]


def brk(file, want, letter_line=None, count=None, cut_line=None, count_names=None):
    """One file (or part of a file) to break. want: the status of each kind;
    letter_line: the line (1-based) that gets a letter; count: the line whose
    count is raised and the edit; cut_line: the line cut in its middle (the
    file's middle when None); count_names: the line a count error names (the
    count's own line by default)."""
    return dict(file=file, want=want, letter_line=letter_line, count=count, cut_line=cut_line,
                count_names=count_names)


def short_by_one(line):
    """A list line without its last number."""
    return line.rstrip().rsplit(" ", 1)[0]


ALL1 = dict(missing=1, cut=1, letter=1, empty=1, folder=1)

# name: the program, its example files, its arguments, the result files (kept
# byte for byte by a run that stops on its input), the listings (which may
# report the error but are never emptied), the breaks, and the words of a
# normal end that a run ending in error must not say.
PROGRAMS = [
    dict(name="zandrel", bin="zandrel", files=["mnwo4.sat"], args=["mnwo4.sat"],
         results=[], listings=["mnwo4.kup"],
         breaks=[brk("mnwo4.sat", dict(ALL1, count=1), letter_line=10,
                     count=(8, lambda l: l.replace("9", "12"))),
                 brk("mnwo4.sat", dict(cut=1), cut_line=4)]),
    dict(name="trelisk", bin="trelisk", files=["rigid_bodies.zkf"], args=["rigid_bodies.zkf"],
         results=["rigid_bodies.tpcr"], listings=[],
         # the middle cut falls inside a comment line: what is left is a whole file
         breaks=[brk("rigid_bodies.zkf", dict(ALL1, cut=0, count=1), letter_line=10,
                     count=(8, lambda l: l.replace("MOLE 5", "MOLE 6"))),
                 brk("rigid_bodies.zkf", dict(cut=1), cut_line=11)]),
    dict(name="sorvane", bin="sorvane", files=["p21n.red", "p21n.hkl"], args=["p21n"],
         results=["p21n.int", "p21n.rej"], listings=["p21n.out"],
         breaks=[brk("p21n.hkl", ALL1, letter_line=100),
                 # a cell short by one number; bytes that are no text
                 brk("p21n.red", dict(ALL1, count=1, binary=1), letter_line=5, cut_line=5,
                     count=(5, short_by_one))]),
    dict(name="irvanta", bin="irvanta", files=["mnp.smb"], args=["mnp"], normal_end="Normal End",
         results=["mnp.zqp"], listings=["mnp.ivrs"],
         breaks=[brk("mnp.smb", dict(ALL1, count=1), letter_line=5,
                     count=(5, lambda l: "SUBL Mn 3\n   0.00490  0.25000  0.19650\n   0.50490  0.25000  0.30350"))]),
    dict(name="dunsil", bin="dunsil", files=["rutile.inp", "rutile.fou", "rutile.atm"], args=["rutile.inp"],
         results=["rutile.pks", "rutile.bin"], listings=["rutile.fout"],
         breaks=[brk("rutile.fou", dict(ALL1, cut=2, letter=2), letter_line=20),
                 brk("rutile.inp", dict(ALL1, count=1), letter_line=3, cut_line=3, count=(3, short_by_one)),
                 # an empty atom file leaves the atom listing asked by LIST ATOM out
                 brk("rutile.atm", dict(ALL1, empty=2), letter_line=2, cut_line=2)]),
    dict(name="lumbrix", bin="lumbrix", files=["P21C.CDR", "P21C.HKL", "P21C.XYZ"], args=["P21C"],
         results=["P21C.PKS"], listings=["P21C.LPT"],
         breaks=[brk("P21C.HKL", ALL1, letter_line=30),
                 # five cell numbers where six are due
                 brk("P21C.CDR", dict(ALL1, count=1), letter_line=3, cut_line=3,
                     count=(3, short_by_one))]),
    dict(name="bextral", bin="bextral_run", files=["ortho.bxr"], args=["ortho.bxr"],
         results=["ortho.ucp"], listings=["ortho.ind"],
         # a line count larger than the list: every line is read, with a warning
         breaks=[brk("ortho.bxr", dict(ALL1, count=0), letter_line=12,
                     count=(2, lambda l: "2000000000" + l[2:])),
                 brk("ortho.bxr", dict(cut=1, letter=1), letter_line=2, cut_line=2)]),
    dict(name="plinnar", bin="plinnar_run", files=["tP_2_errors.inp"], args=["tP_2_errors.inp"],
         normal_end="Normal end of Plinnar",
         results=["tP_2_errors_plinnar.cry"], listings=["tP_2_errors.out", "tP_2_errors.cnd"],
         breaks=[brk("tP_2_errors.inp", dict(missing=1, cut=1, empty=1, folder=1)),
                 # the keyword cards
                 brk("tP_2_errors.inp", dict(cut=1, letter=1), letter_line=28, cut_line=29)]),
    dict(name="seraphy", bin="seraphy_run", files=["SERAPHY_INP.DAT"], args=["."],
         results=["SERAPHY_SUM.LST"], listings=["SERAPHY_OUT.LST", "SERAPHY_DOC.LST"],
         breaks=[brk("SERAPHY_INP.DAT", ALL1, letter_line=4),
                 # the parameter card: its line count and its wavelength
                 brk("SERAPHY_INP.DAT", dict(cut=1, letter=1), letter_line=2, cut_line=2)]),
]

# Values that read but that no search can use, refused at the line of their
# record; a FIFO given as the input, told for what it is without its opening
# (nothing writes into it: an open would wait for ever).
PROGRAMS += [
    dict(name="zandrel", bin="zandrel", files=["mnwo4.sat"], args=["mnwo4.sat"],
         results=[], listings=["mnwo4.kup"],
         breaks=[brk("mnwo4.sat", dict(count=1), count=(4, lambda l: l.replace("4.830", "-4.830"))),
                 brk("mnwo4.sat", dict(count=1), count=(5, lambda l: l.replace("2.4000", "-2.4000"))),
                 brk("mnwo4.sat", dict(fifo=1))]),
]

# ---- Misspelt keywords and records cut short of their fields ----
# edit: a line changed by hand (a misspelt keyword), the line the console must
# name; a cut inside a record's last line, which reads as a shorter record.
def edited(file, want, line, edit, names=None, words=()):
    b = brk(file, dict(edit=want))
    b["edit"] = (line, edit)
    b["edit_names"] = line if names is None else names  # 0: a message of the whole file, no line
    b["words"] = words  # words the console must say besides the file and the line
    return b


PROGRAMS += [
    dict(name="trelisk", bin="trelisk", files=["rigid_bodies.zkf"], args=["rigid_bodies.zkf"],
         results=["rigid_bodies.tpcr"], listings=[],
         breaks=[
             # the second block's header misspelt: one molecule of two, said (2)
             edited("rigid_bodies.zkf", 2, 19, lambda l: l.replace("MOLEX", "MOL")),
             # an atom line misspelt as a keyword line of no program
             edited("rigid_bodies.zkf", 2, 4, lambda l: l.replace("Spgr", "Spg")),
             # the file cut inside the first block's last atom line: two coordinates
             # of three, refused (no atom at z = 0)
             brk("rigid_bodies.zkf", dict(cut=1), cut_line=13)]),
    dict(name="sorvane", bin="sorvane", files=["p21n.red", "p21n.hkl"], args=["p21n"],
         results=["p21n.int", "p21n.rej"], listings=["p21n.out"],
         # no space group: the SPGR line blank, or gone (Sorvanex refuses both alike)
         breaks=[edited("p21n.red", 1, 7, lambda l: "SPGR", names=0),
                 edited("p21n.red", 1, 7, lambda l: "! " + l, names=0)]),
]

# Cards read by their columns with a value moved out of its field, by blanks
# typed before it or by tabs (which go on to the next column of eight):
# refused naming the card and the fields, never read as the part inside.
PROGRAMS += [
    dict(name="seraphy", bin="seraphy_run", files=["SERAPHY_INP.DAT"], args=["."],
         results=["SERAPHY_SUM.LST"], listings=["SERAPHY_OUT.LST", "SERAPHY_DOC.LST"],
         breaks=[edited("SERAPHY_INP.DAT", 1, 2, lambda l: l.replace("1.540598", " " * 6 + "1.540598"),
                        words=("WAVEL", "LINCO")),
                 edited("SERAPHY_INP.DAT", 1, 2, lambda l: l.replace(" " * 21 + "1.540598", "\t\t\t1.540598"),
                        words=("WAVEL", "LINCO", "TAB")),
                 # a line card typed four columns on: its first value across two fields
                 edited("SERAPHY_INP.DAT", 1, 4, lambda l: "    " + l, words=("VALUE 1", "VALUE 2")),
                 # an eighth value that runs past column 80
                 edited("SERAPHY_INP.DAT", 1, 5, lambda l: l + "1", words=("COLUMN 80",))]),
]

# Cases whose behaviour is still to be mended: run and shown, not failed.
OPEN = set()


def cut_file(path, cut_line):
    """Cuts the file in the middle of a line; returns the 1-based line cut."""
    with open(path, "rb") as f:
        data = f.read()
    if cut_line is None:
        at = len(data) // 2
        while at < len(data) and data[at:at + 1] in (b"\n", b" "):
            at += 1
        at += 1
    else:
        start = 0
        for _ in range(cut_line - 1):
            start = data.index(b"\n", start) + 1
        end = data.find(b"\n", start)
        end = len(data) if end < 0 else end
        body = data[start:end].rstrip()
        first = len(body) - len(body.lstrip())
        at = start + first + max(1, (len(body) - first) // 2)
    with open(path, "wb") as f:
        f.write(data[:at])
    return data[:at].count(b"\n") + 1


def run_case(p, b, kind):
    work = tempfile.mkdtemp(prefix="exit_table_%s_%s_" % (p["name"], kind))
    try:
        for f in p["files"]:
            shutil.copy(os.path.join(EXAMPLES, p["name"], f), work)
        for o in p["results"] + p["listings"]:
            with open(os.path.join(work, o), "wb") as f:
                f.write(EARLIER)
        main = os.path.join(work, b["file"])
        line = None
        text = lines_of(main)
        if kind == "missing":
            os.remove(main)
        elif kind == "empty":
            open(main, "w").close()
        elif kind == "binary":
            with open(main, "wb") as f:
                f.write(bytes(range(256)) * 4)
        elif kind == "folder":
            os.remove(main)
            os.mkdir(main)
        elif kind == "fifo":
            os.remove(main)
            os.mkfifo(main)
        elif kind == "cut":
            line = cut_file(main, b["cut_line"])
        elif kind == "letter":
            line = b["letter_line"]
            text[line - 1] = put_letter(text[line - 1])
            with open(main, "wb") as f:
                f.write("\n".join(text).encode("latin-1"))
        elif kind in ("count", "edit"):
            line, edit = b[kind]
            text[line - 1] = edit(text[line - 1])
            line = (b["edit_names"] or None) if kind == "edit" else (b["count_names"] or line)
            with open(main, "wb") as f:
                f.write("\n".join(text).encode("latin-1"))
        r = subprocess.run([os.path.join(BIN, p["bin"])] + p["args"], cwd=work, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
        said = r.stdout.decode("latin-1")
        want = b["want"][kind]
        faults = []
        if r.returncode != want:
            faults.append("exit status %d, not %d" % (r.returncode, want))
        # a warning of a count that the file does not hold names them too
        told = r.returncode != 0 or kind in ("count", "edit")
        if told and b["file"] not in said:
            faults.append("the console does not name " + b["file"])
        if told and line is not None and not re.search(r"(line|card)s?\s+%d\b" % line, said, re.I):
            faults.append("the console does not name line %d" % line)
        for w in b.get("words", ()) if kind == "edit" else ():
            if w not in said:
                faults.append("the console does not say " + w)
        if kind == "fifo" and "FIFO" not in said:
            faults.append("the console does not say the file is a FIFO")
        if r.returncode == 1 and p.get("normal_end") and re.search(p["normal_end"], said):
            faults.append("a normal end said on status 1")
        if re.search(r"[\x00-\x08\x0e-\x1f\x7f-\x9f]", said):
            faults.append("control characters on the console")
        for o in p["results"]:
            q = os.path.join(work, o)
            if r.returncode == 1 and (not os.path.isfile(q) or open(q, "rb").read() != EARLIER):
                faults.append(o + " of the earlier run " + ("removed" if not os.path.isfile(q) else "changed"))
        for o in p["listings"]:
            q = os.path.join(work, o)
            if os.path.isfile(q) and os.path.getsize(q) == 0:
                faults.append(o + " emptied")
        return faults, said
    finally:
        shutil.rmtree(work, ignore_errors=True)


def tell(row, faults, said, verbose_env, open_case=False):
    """Prints a case's row and its faults; 1 when it failed (its console shown
    when the environment variable verbose_env is set), else 0."""
    state = "ok" if not faults else ("OPEN" if open_case else "FAIL")
    print("%s %s %s" % (row, state, "; ".join(faults)))
    if not faults or open_case:
        return 0
    if os.environ.get(verbose_env):
        print(said[-3000:])
    return 1


def main():
    failed = 0
    for p in PROGRAMS:
        if not os.path.exists(os.path.join(BIN, p["bin"])):
            print("MISSING PROGRAM %s" % os.path.join(BIN, p["bin"]))
            failed += 1
            continue
        for b in p["breaks"]:
            for kind in b["want"]:
                faults, said = run_case(p, b, kind)
                failed += tell("%-8s %-16s %-8s" % (p["name"], b["file"], kind), faults, said, "EXIT_TABLE_VERBOSE",
                               (p["name"], b["file"], kind) in OPEN)
    print("%d case(s) failed" % failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
