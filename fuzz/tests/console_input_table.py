"""Every console program (and the console runs of Bextral, Plinnar, Seraphy
and Muldex) on its example, with an input named as one of its results, and
with an input that is no file.

An input named as a result: each result and listing name made a symbolic link
to each input file, or another name (a hard link) of the main input, and the
jobs that name their own input files (Sorvane's INPFIL, Dunsil's FILE FOU and
FILE ATOM) naming a result, and a Lumbrix job whose code makes its reflection
file the name of a work file the run writes. Each case wants status 1, the console's line
naming the result and the input, the input byte for byte as it was (and still
the file the link points to), every other result name holding its earlier
file, and nothing of the run left beside them.

An input that is no file: the main input (and Sorvane's reflection file) a
named pipe, a link to /dev/zero or a folder. Each case wants status 1, one
line saying what the input is, and no line saying that it does not exist or
was not found (the whole console is judged).

usage: console_input_table.py <source dir> <bin dir>
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_exit_table import EARLIER, tell  # noqa: E402
from console_fault_table import PROGRAMS  # noqa: E402

SOURCE, BIN = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
EXAMPLES = os.path.join(SOURCE, "examples")
BY_NAME = {p["name"]: p for p in PROGRAMS}
LEFT = re.compile(r"\.(tmp|keep|back)\d*(\..*)?$|\.new$|\.LCK$|\.kept\d*$", re.I)
# What a program says of a file it looked for and did not find: never said of
# an input that is there but is no file.
MISSING = re.compile(r"not exist|not found|DOES THIS FILE EXIST|no such file|cannot be found", re.I)
WHAT = re.compile(r"folder|directory|FIFO|named pipe|device", re.I)

# The inputs read by each program whose example holds several.
INPUTS = {p["name"]: list(p["files"]) for p in PROGRAMS}
INPUTS["bextral"] = ["ortho.bxr"]  # tricl.bxr is no input of the ortho job
INPUTS["lumbrix"] = ["P21C.CDR", "P21C.HKL"]  # the job holds its model: no .XYZ is read


def result_names(p):
    return p["results"] + p["listings"]


def clash_case(p, how, result, inp, edit=None):
    """how: 'link' (result -> input), 'hard' (result another name of input),
    'named' (the job names result as its input: edit = (file, old, new))."""
    return dict(p=p, how=how, result=result, input=inp, edit=edit)


CASES = []
for p in PROGRAMS:
    for inp in INPUTS[p["name"]]:
        for r in result_names(p):
            CASES.append(clash_case(p, "link", r, inp))
    for r in result_names(p):
        CASES.append(clash_case(p, "hard", r, p["files"][0]))
# The jobs that name their input files: the reflection file of Sorvane and the
# map and atom files of Dunsil given a result's name (the file renamed to it).
for r in ["p21n.int", "p21n.out", "p21n.rej"]:
    CASES.append(clash_case(BY_NAME["sorvane"], "named", r, "p21n.hkl", ("p21n.red", "INPFIL p21n.hkl", "INPFIL " + r)))
for r, inp, key in [("rutile.pks", "rutile.fou", "FILE FOU"), ("rutile.bin", "rutile.atm", "FILE ATOM"),
                    ("rutile.fout", "rutile.fou", "FILE FOU")]:
    CASES.append(clash_case(BY_NAME["dunsil"], "named", r, inp, ("rutile.inp", key + " " + inp, key + " " + r)))


# A job code that names a work file of the run: Lumbrix's job LUMXASI, whose
# reflection file LUMXASI.HKL is the name of its reflection work file.
CASES.append(clash_case(dict(BY_NAME["lumbrix"], args=["LUMXASI"]), "job", "LUMXASI.HKL", "LUMXASI.HKL",
                        ("P21C", "LUMXASI")))


def run(p, work):
    r = subprocess.run([os.path.join(BIN, p["bin"])] + p["args"], cwd=work, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    return r.returncode, r.stdout.decode("latin-1")


def copy_example(p, work):
    for f in p["files"]:
        shutil.copy(os.path.join(EXAMPLES, p["name"], f), work)


def run_clash(c):
    p = c["p"]
    work = tempfile.mkdtemp(prefix="input_table_%s_" % p["name"])
    try:
        copy_example(p, work)
        others = [o for o in result_names(p) if o != c["result"] and o not in p["files"]]
        for o in others:
            with open(os.path.join(work, o), "wb") as f:
                f.write(EARLIER)
        res, inp = os.path.join(work, c["result"]), os.path.join(work, c["input"])
        if c["how"] == "link":
            os.symlink(c["input"], res)
        elif c["how"] == "hard":
            os.link(inp, res)
        elif c["how"] == "job":
            old, new = c["edit"]  # the example's job code, the one given
            for f in p["files"]:
                os.rename(os.path.join(work, f), os.path.join(work, f.replace(old, new)))
        else:
            file, old, new = c["edit"]
            path = os.path.join(work, file)
            text = open(path, encoding="latin-1").read()
            assert old in text, (file, old)
            open(path, "w", encoding="latin-1").write(text.replace(old, new))
            os.rename(inp, res)
            inp = res
        before = open(inp, "rb").read()
        status, said = run(p, work)
        faults = []
        if status != 1:
            faults.append("exit status %d, not 1" % status)
        shown_input = c["result"] if c["how"] in ("named", "job") else c["input"]
        want = r"The result (\S*/)?%s is the same file as the input (\S*/)?%s\b" % (
            re.escape(c["result"]), re.escape(shown_input))
        if c["how"] == "hard":
            # either name may be the one read first
            want = r"The result (\S*/)?(%s|%s) is the same file as the input (\S*/)?(%s|%s)\b" % (
                re.escape(c["result"]), re.escape(c["input"]), re.escape(c["result"]), re.escape(c["input"]))
        if not re.search(want, said):
            faults.append("the console does not name the result and the input")
        if not os.path.isfile(inp) or open(inp, "rb").read() != before:
            faults.append("the input " + os.path.basename(inp) + (" changed" if os.path.isfile(inp) else " removed"))
        if c["how"] == "link" and (not os.path.islink(res) or os.readlink(res) != c["input"]):
            faults.append(c["result"] + " is no longer the link to " + c["input"])
        for o in others:
            q = os.path.join(work, o)
            if not os.path.isfile(q) or open(q, "rb").read() != EARLIER:
                faults.append(o + " of the earlier run " + ("removed" if not os.path.isfile(q) else "changed"))
        left = [n for n in os.listdir(work) if LEFT.search(n)]
        if left:
            faults.append("left: " + ", ".join(sorted(left)))
        return faults, said
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run_no_file(p, inp, kind):
    work = tempfile.mkdtemp(prefix="input_table_%s_" % p["name"])
    try:
        copy_example(p, work)
        path = os.path.join(work, inp)
        os.remove(path)
        if kind == "fifo":
            os.mkfifo(path)
        elif kind == "device":
            os.symlink("/dev/zero", path)
        else:
            os.mkdir(path)
        status, said = run(p, work)
        faults = []
        if status != 1:
            faults.append("exit status %d, not 1" % status)
        told = [l for l in said.splitlines() if WHAT.search(l) and inp.lower() in l.lower()]
        if len(told) != 1:
            faults.append("%d lines say what %s is, not one" % (len(told), inp))
        for l in said.splitlines():
            if MISSING.search(l):
                faults.append("said: " + l.strip())
        return faults, said
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    failed = 0
    for p in PROGRAMS:
        if not os.path.exists(os.path.join(BIN, p["bin"])):
            print("MISSING PROGRAM %s" % os.path.join(BIN, p["bin"]))
            failed += 1
    if failed:
        return 1
    for c in CASES:
        faults, said = run_clash(c)
        failed += tell("%-8s %-6s %-28s %-18s" % (c["p"]["name"], c["how"], c["result"], c["input"]), faults, said,
                       "INPUT_TABLE_VERBOSE")
    for p in PROGRAMS:
        inputs = [p["files"][0]] + (["p21n.hkl"] if p["name"] == "sorvane" else [])
        for inp in inputs:
            for kind in ("fifo", "device", "folder"):
                faults, said = run_no_file(p, inp, kind)
                failed += tell("%-8s %-6s %-28s" % (p["name"], kind, inp), faults, said, "INPUT_TABLE_VERBOSE")
    print("%d case(s) failed" % failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
