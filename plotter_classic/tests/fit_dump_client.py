"""The request-line client of the fit dumps (fit_cw_dump, fit_tof_dump) that
the oracle and fit checks share: one request a line in, its rows of numbers
out."""
import subprocess

import numpy as np


def fmt(v):
    return " ".join("%.9g" % float(e) for e in np.ravel(v))


class Dump:
    def __init__(self, path):
        self.p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def ask(self, line, lines=1):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()
        out = [self.p.stdout.readline() for _ in range(lines)]
        if any(not o for o in out):
            raise SystemExit("dump ended on: " + line[:80])
        rows = [np.array([float(w) for w in o.split()]) for o in out]
        return rows[0] if lines == 1 else rows

    def fit(self, head, bkg_pos, p, codes, cycles, x, y, w, lines=3):
        """A fit of the job "head nbkg bkg_pos... np values... codes...":
        chi2 and converged, values, sigmas (and what the dump adds)."""
        return self.ask("fit %s %d %s %d %s %s %d %d %s %s %s" % (
            head, len(bkg_pos), fmt(bkg_pos), len(p), fmt(p), " ".join(str(c) for c in codes), cycles, len(x),
            fmt(x), fmt(y), fmt(w)), lines)

    def close(self):
        self.p.stdin.close()
        self.p.wait()
