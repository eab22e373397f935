"""Every console program's control file as a person may hand it over: with a
misspelt keyword, with tabs where the example has blanks, saved with a UTF-8
byte-order mark, and cut at each byte of its last record (a transfer that
stopped, a file saved while being written).

- A keyword the format does not know is said on the console, naming the file
  and its line; the run goes on and ends with status 2 (input left out), or,
  in a format that refuses such a line, stops with status 1 naming the line.
- Tabs between the words (or, in a format read by columns, tabs at the
  columns an editor shows) and a byte-order mark read as the example does:
  the same exit status, no warning.
- A file cut inside its last record is refused (status 1) or read with the
  warning that its last line has no line end and that it may be cut there,
  naming the file and the line: never a silent run on a shorter record.

usage: control_file_table.py <source dir> <bin dir>
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE, BIN = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
EXAMPLES = os.path.join(SOURCE, "examples")
BOM = b"\xef\xbb\xbf"
CUT_WORDS = "has no line end: the file may be cut short inside it"


def misspelt(line, old, new, want):
    """Line (1-based) of the control file with the keyword old written new;
    want: the exit status (2 said and passed over, 1 refused)."""
    return dict(line=line, old=old, new=new, want=want)


# name: the program, its example files, its arguments, the control file, the
# misspelt keywords (none for a format of numbers alone) and how tabs stand in
# it (blanks: between words; columns: at the columns of eight).
PROGRAMS = [
    dict(name="zandrel", bin="zandrel", files=["mnwo4.sat"], args=["mnwo4.sat"], control="mnwo4.sat",
         bom=(1, "MNWO4 MAGNETIC"),
         # (CWTL for CWTOL searches at the default wavelength for minutes: the
         # reader's own test has it)
         misspelt=[misspelt(6, "NSOL", "NSL", 2), misspelt(7, "SHORT-OUTPUT", "SHORT-OUTPT", 2)]),
    dict(name="irvanta", bin="irvanta", files=["mnp.smb"], args=["mnp"], control="mnp.smb", bom=(0, "MnP, Pnma"),
         misspelt=[misspelt(4, "BASIR", "BASR", 2)]),
    dict(name="sorvane", bin="sorvane", files=["p21n.red", "p21n.hkl"], args=["p21n"], control="p21n.red",
         bom=(0, "Random P 21/n structure"),
         misspelt=[misspelt(9, "WARN", "WRN", 2), misspelt(8, "HKL_T", "HKLT", 2)]),
    dict(name="trelisk", bin="trelisk", files=["rigid_bodies.zkf"], args=["rigid_bodies.zkf"],
         control="rigid_bodies.zkf", bom=(2, "7.512"), misspelt=[misspelt(4, "Spgr", "Spg", 2)]),
    # an unknown directive is refused by the format itself, naming its line
    dict(name="dunsil", bin="dunsil", files=["rutile.inp", "rutile.fou", "rutile.atm"], args=["rutile.inp"],
         control="rutile.inp", bom=(0, "rutile tio2"), misspelt=[misspelt(9, "SCAN", "SCN", 1)]),
    # a misspelt keyword leaves its block unread: said, and the run refused
    dict(name="lumbrix", bin="lumbrix", files=["P21C.CDR", "P21C.HKL", "P21C.XYZ"], args=["P21C"],
         control="P21C.CDR", bom=(0, "p21c: random"), misspelt=[misspelt(4, "LATT", "LAT", 1)]),
    dict(name="bextral", bin="bextral_run", files=["ortho.bxr"], args=["ortho.bxr"], control="ortho.bxr",
         bom=(0, "Orthorhombic cell"), misspelt=[]),
    dict(name="plinnar", bin="plinnar_run", files=["tP_2_errors.inp"], args=["tP_2_errors.inp"],
         control="tP_2_errors.inp", bom=(0, "tP_2_errors  tP"), misspelt=[misspelt(28, "CHOICE", "CHOISE", 1)]),
    dict(name="seraphy", bin="seraphy_run", files=["SERAPHY_INP.DAT"], args=["."], control="SERAPHY_INP.DAT",
         bom=(0, "tP_2_errors  tP"), misspelt=[], tabs="columns"),
    dict(name="muldex", bin="muldex_run", files=["kvector_mono.sat"], args=["kvector_mono.sat"],
         control="kvector_mono.sat", bom=(0, "Magnetic satellites of k"), misspelt=[]),
]


def tabs_between_words(data):
    """Every run of blanks between two words of a line made one tab."""
    out = []
    for line in data.split(b"\n"):
        out.append(re.sub(rb"(?<=\S) +(?=\S)", b"\t", line))
    return b"\n".join(out)


def tabs_at_columns(data):
    """Blanks that reach a column of eight made a tab, as an editor that keeps
    tabs saves the same picture of the cards."""
    out = []
    for line in data.split(b"\n"):
        s = b""
        for start in range(0, len(line), 8):
            piece = line[start:start + 8]
            stripped = piece.rstrip(b" ")
            s += stripped + b"\t" if len(piece) == 8 and len(piece) - len(stripped) >= 2 else piece
        out.append(s)
    return b"\n".join(out)


def last_record(data):
    """Start and end (without its line end) of the file's last line of text."""
    end = len(data.rstrip(b"\r\n"))
    start = data.rfind(b"\n", 0, end) + 1
    return start, end


def run(p, control_bytes):
    """Runs the program on its example with the control file given (the
    example's own when None): the exit status, the console and every byte the
    run wrote (the console and each file it left, its inputs apart)."""
    work = tempfile.mkdtemp(prefix="control_table_%s_" % p["name"])
    try:
        for f in p["files"]:
            shutil.copy(os.path.join(EXAMPLES, p["name"], f), work)
        if control_bytes is not None:
            with open(os.path.join(work, p["control"]), "wb") as f:
                f.write(control_bytes)
        r = subprocess.run([os.path.join(BIN, p["bin"])] + p["args"], cwd=work, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
        written = r.stdout
        for f in sorted(os.listdir(work)):
            q = os.path.join(work, f)
            if f not in p["files"] and os.path.isfile(q):
                with open(q, "rb") as g:
                    written += g.read()
        return r.returncode, r.stdout.decode("latin-1"), written
    finally:
        shutil.rmtree(work, ignore_errors=True)


def names_line(said, control, line):
    return control in said and re.search(r"(line|card)s?\s+%d\b" % line, said, re.I) is not None


def cases_of(p):
    """(row, control bytes, reference control bytes, judge) for every case of
    a program; judge(run, reference run) returns the faults, each run its
    (status, console, bytes written). The reference is the example itself
    unless the case names a file of its own."""
    with open(os.path.join(EXAMPLES, p["name"], p["control"]), "rb") as f:
        data = f.read()
    control = p["control"]
    out = []

    def same_as_reference(got, ref):
        faults = []
        if got[0] != ref[0]:
            faults.append("exit status %d, not %d as the file without it" % (got[0], ref[0]))
        if re.search(r"no keyword of the file|" + re.escape(CUT_WORDS), got[1]):
            faults.append("a warning of a file that has none to have")
        return faults

    for m in p["misspelt"]:
        lines = data.split(b"\n")
        old = lines[m["line"] - 1]
        assert m["old"].encode() in old, (p["name"], old)
        lines[m["line"] - 1] = old.replace(m["old"].encode(), m["new"].encode(), 1)

        def judge(got, ref, m=m):
            status, said = got[0], got[1]
            faults = []
            if status != m["want"]:
                faults.append("exit status %d, not %d" % (status, m["want"]))
            if not names_line(said, control, m["line"]):
                faults.append("the console does not name %s, line %d" % (control, m["line"]))
            if m["want"] == 2 and m["new"] not in said:
                faults.append("the console does not say the word " + m["new"])
            return faults

        out.append(("misspelt %s" % m["new"], b"\n".join(lines), None, judge))
    tabbed = tabs_at_columns(data) if p.get("tabs") == "columns" else tabs_between_words(data)
    assert tabbed != data
    out.append(("tabs", tabbed, None, same_as_reference))
    # The mark before the file's first line (after the lines dropped, so that
    # a line that counts comes first); a text of the file's head that the run
    # writes must be written as without the mark.
    drop, mark = p["bom"]
    plain = b"\n".join(data.split(b"\n")[drop:])
    assert mark.lower().encode() in plain[:200].lower(), (p["name"], mark)

    def judge_bom(got, ref, mark=mark.lower().encode()):
        faults = same_as_reference(got, ref)
        if BOM in got[2]:
            faults.append("the byte-order mark is in what the run wrote")
        if ref[2].lower().count(mark) == 0:
            faults.append("the run without the mark writes no %r: a fixture to mend" % mark)
        elif got[2].lower().count(mark) != ref[2].lower().count(mark):
            faults.append("%r written %d times, not %d" % (mark, got[2].lower().count(mark), ref[2].lower().count(mark)))
        return faults

    out.append(("byte-order mark", BOM + plain, plain, judge_bom))
    start, end = last_record(data)
    for at in range(start + 1, end + 1):
        def judge(got, ref, line=data[:at].count(b"\n") + 1):
            status, said = got[0], got[1]
            if status == 1:
                return [] if control in said else ["refused without naming " + control]
            if CUT_WORDS not in said or not names_line(said, control, line):
                return ["exit status %d without the warning of a cut at %s, line %d" % (status, control, line)]
            return []

        out.append(("cut at byte %d of %d" % (at, len(data)), data[:at], None, judge))
    return out


def main():
    failed = 0
    for p in PROGRAMS:
        if not os.path.exists(os.path.join(BIN, p["bin"])):
            print("MISSING PROGRAM %s" % os.path.join(BIN, p["bin"]))
            failed += 1
    if failed:
        return 1
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        bases = {p["name"]: pool.submit(run, p, None) for p in PROGRAMS}
        jobs = []
        for p in PROGRAMS:
            for row, control, reference, judge in cases_of(p):
                ref = bases[p["name"]] if reference is None else pool.submit(run, p, reference)
                jobs.append((p, row, pool.submit(run, p, control), ref, judge))
        for p in PROGRAMS:
            status, said, _ = bases[p["name"]].result()
            if status != 0:
                print("%-8s %-24s FAIL the example itself ends %d" % (p["name"], "example", status))
                if os.environ.get("CONTROL_TABLE_VERBOSE"):
                    print(said[-3000:])
                failed += 1
        for p, row, job, ref, judge in jobs:
            got = job.result()
            faults = judge(got, ref.result())
            print("%-8s %-24s %s %s" % (p["name"], row, "ok" if not faults else "FAIL", "; ".join(faults)))
            if faults:
                failed += 1
                if os.environ.get("CONTROL_TABLE_VERBOSE"):
                    print(got[1][-3000:])
    print("%d case(s) failed" % failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
