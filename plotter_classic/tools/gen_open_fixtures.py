#!/usr/bin/python3
"""Writes one small file of each format that the open tests read from the
command line and that no real file of the shared data stands for: INSTRM 0
and 14, CPI, the Rigaku text and ASC files, JCP, the older Philips scans, the
raw detector files 51 to 55, the plotter's own .OSZ fit file and the
microstructure files (.MIC, .WHP, .ASS), in the layouts their readers take.

    gen_open_fixtures.py OUT

Every file is written whole and then renamed, so a test never meets half of
one. The point counts of the first pattern each file gives are in the open
tests' table (plotter_classic/CMakeLists.txt); the reader tests hold the
values."""
import math
import os
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def write(name, text):
    path = os.path.join(out, name)
    with open(path + ".part", "w", newline="\n") as f:
        f.write(text)
    os.replace(path + ".part", path)


def counts(i):
    """A profile of one peak over a flat background."""
    return int(100 + 900 * math.exp(-0.5 * ((i - 60) / 6.0) ** 2))


def lines_of(values, per, fmt):
    rows = [values[k:k + per] for k in range(0, len(values), per)]
    return "".join("".join(fmt % v for v in row) + "\n" for row in rows)


# INSTRM 0: the range line (start step end title), the counts free, 7 a line.
write("instrm0.dat", "10.0 0.05 20.0 quartz, free counts\n" + lines_of([counts(i) for i in range(201)], 7, " %d"))

# INSTRM 14: a title, a comment, banks of X Y sigma lines under their BANK line.
isis = "ISIS file\n# two banks\n"
for bank, n, x0, dx in ((1, 120, 1000.0, 10.0), (2, 90, 2000.0, 5.0)):
    isis += "BANK %d\n" % bank
    isis += "".join("%g %d %g\n" % (x0 + dx * i, counts(i), math.sqrt(counts(i))) for i in range(n))
write("instrm14.dat", isis)

# CPI: start, end, step, anode, wavelength, a line, SCANDATA, one count a line.
write("scan.cpi", "Sietronics CPI\n10\n80\n0.02\nCu\n1.54439\nmeasured\nSCANDATA\n" +
      "".join("%d\n" % counts(i % 120) for i in range(3501)))

# Rigaku: tab-separated keys, then X and Y pairs; ASC: keys "*NAME\t= value",
# the counts by commas, *END.
write("scan.txt", "Sample\tquartz\nStart\t5.00\nStep\t0.02\n" +
      "".join("%.2f\t%d\n" % (5.0 + 0.02 * i, counts(i)) for i in range(151)))
asc = "*SAMPLE\t= corundum\n*WAVE_LENGTH1\t= 1.5444\n*START\t= 10.0\n*STOP\t= 15.0\n*STEP\t= 0.05\n*COUNT\t= 101\n"
asc += lines_of([counts(i) for i in range(101)], 8, "%d, ").replace(", \n", "\n") + "*END\n"
write("scan.asc", asc)

# JCAMP: "## KEY= value" records, X++(Y..Y) records of five counts.
jcp = "## TITLE= jcp sample\n## FIRSTX= 10\n## LASTX= 16\n## DELTAX= 0.1\n## NPOINTS= 61\n## XYDATA= X++<Y..Y>\n"
for r in range(0, 61, 5):
    jcp += "%9.3f " % (10.0 + 0.1 * r) + "".join("%11.3f" % counts(i) for i in range(r, min(r + 5, 61))) + "\n"
write("scan.jcp", jcp + "## END=\n")

# Older Philips (no extension): per scan its number of steps, the scan's
# number, monitor, start and end in tenths of a degree, then steps + 1 counts
# a line each; the name ends in its dot.
philips = ""
for scan, steps, start, end in ((1, 30, 100, 400), (2, 10, 200, 300)):
    philips += "%d\n%d\n1000\n%d\n%d\n" % (steps, scan, start, end)
    philips += "".join("%d\n" % counts(i) for i in range(steps + 1))
write("philips.", philips)

# ESRF analysers: X, three items, ten analysers' counts, two integers.
esrf = "# scan 12\n"
for i in range(81):
    esrf += "%.3f 1 0.5 2" % (10.0 + 0.05 * i) + "".join(" %d" % (counts(i) + 10 * k) for k in range(10)) + " 7 8\n"
write("analysers.dat", esrf)

# 8R5: title (with the wavelength), two lines, the counters' factors and
# shifts, seven lines, then 2theta, twenty counts and the monitor a line.
h8 = "8R5 run 4711\ntitle   lambda : 2.4189  more text\nline 3\n" + " 1.0" * 20 + "\n"
h8 += "".join(" %.2f" % (0.5 * k) for k in range(20)) + "\n"
h8 += "alpha\nmonitor\nomega\ntemperature\nowner\n-----\n2Theta_#1\n"
h8 += "".join("%.2f" % (20.0 + 0.1 * i) + "".join(" %d" % counts(i + k) for k in range(20)) + " 0.25\n"
              for i in range(40))
write("run.8r5", h8)

# QKD: seven header lines, then per step its number, monitor and the seven
# groups' angles, and the seventy counts ten a line.
qkd = "".join("header %d\n" % (k + 1) for k in range(7))
for step in range(30):
    qkd += "%d 1.5" % (step + 1) + "".join(" %.2f" % (10.0 + 20.0 * g + 0.05 * step) for g in range(7)) + "\n"
    qkd += lines_of([counts(step + k) for k in range(70)], 10, " %d")
write("run.qkd", qkd)

# H73/H53: seven header lines (the start in columns 19 to 25 of line 7),
# then 50 lines of a line number and eight counts: 400 points.
h73 = "  H73 sample title  \n2\n3\n4\n5\nline 6\n" + " " * 18 + "23957.0 rest\n"
h73 += "".join("%3d" % (l + 1) + "".join("%9.0f" % counts(8 * l + k) for k in range(8)) + "\n" for l in range(50))
write("scan.00", h73)

# 2R7: header lines down to the FILE line and after it, then angle in
# hundredths of a degree, three items and the count a line.
r7 = "instrument 2R7\nFILE 0042\na\nb\nc\nd\ne\nf\n"
r7 += "".join("%d 1 2 3 %d\n" % (1050 + 10 * i, counts(i)) for i in range(120))
write("scan.2r7", r7)


# The plotter's own fit file: header, counts, columns, peak fields on the
# lines of a peak.
def osz_row(t, yo, yc, bg, peak=None):
    r = "%10.4f%10.2f%10.2f%10.2f%10.2f" % (t, yo, yc, yo - yc, bg)
    if peak:
        r += "%10.4f%10.2f %10.2f%8.4f%8.4f" % peak
    return r + "\n"


osz = "Si fit\n data: si.dat\n format: 1\n wave: 1.5406\n Number of points: 50\n Number of peaks : 2\n"
osz += "    2Theta     Yobs     Ycalc  Yobs-Ycal    Backg    Bragg     Posr  Intensity   FWHM    Eta\n"
for i in range(50):
    peak = {0: (28.4423, 98.5, 1520.25, 0.0812, 0.4512), 1: (47.3021, 60.25, 980.5, 0.0934, 0.5123)}.get(i)
    osz += osz_row(28.0 + 0.02 * i, counts(i), counts(i) - 3, 100.0, peak)
write("si.osz", osz)


# .MIC records: d*, eight fields (beta* the seventh), two more, h k l; d* = 0 ends.
def mic_record(dstar, beta, hkl):
    r = "%10.4f" % dstar + "".join("%10.4f" % (beta if f == 7 else 0.5 * f) for f in range(1, 9))
    return r + "%10.2f%10.4f%6d%6d%6d\n" % ((12.5, 0.25) + hkl)


reflections = [((1, 1, 1), 0.3), ((2, 2, 0), 0.5), ((3, 1, 1), 0.58), ((4, 0, 0), 0.71), ((3, 3, 1), 0.77)]
write("sample.mic", "! from the refinement\n" +
      "".join(mic_record(d, 0.002 + 0.003 * d, hkl) for hkl, d in reflections) + mic_record(0, 0, (0, 0, 0)))
whp = "! data file: sample.mic\n! beta_star (A-1) = f[d_star(A-1)]\n!" + "-" * 64 + "\n"
whp += "".join("%14.5f%14.5f%8d%3d%3d\n" % ((d, 2.0 + 3.0 * d) + hkl) for hkl, d in reflections)
write("sample.whp", whp)
ass = "! data file: sample.mic\n! (beta_star / d_star)**2) = f[beta_star / (d_star**2)]\n!" + "-" * 64 + "\n"
ass += "".join("%14.5f%14.5f%8d%3d%3d\n" % ((0.02 / d, 0.0004 / d) + hkl) for hkl, d in reflections)
write("sample.ass", ass)
