"""The axis ticks side by side with matplotlib's MaxNLocator (steps 1, 2, 2.5,
5 x 10^n, at least five ticks on the axis) over a table of ranges."""
import math
import subprocess
import sys

from matplotlib.ticker import MaxNLocator

RANGES = [
    (10, 90), (0, 1000), (12.3, 87.1), (-3.2, 5), (0, 1.5), (2.5, 2.6), (0, 25),
    (5, 150), (0.1, 0.9), (-1000, -10), (1e-6, 5e-6), (0, 1e6), (3, 4), (0, 7),
    (0, 12), (0, 17), (0, 33), (0, 63), (1, 99), (20.5, 21.2), (-0.37, 0.41),
    (100, 35000), (0, 0.003), (4.2, 160), (7.5, 62.5), (-180, 180), (0, 360),
    (2, 120), (9.99, 10.01), (1234, 5678), (-5e4, 7.7e4), (0.8, 1.2), (15, 16.5),
]
TARGETS = [4, 5, 6, 7, 8, 9]


def matplotlib_ticks(a, b, target):
    loc = MaxNLocator(nbins=target, steps=[1, 2, 2.5, 5, 10], min_n_ticks=5)
    values = loc.tick_values(a, b)
    tol = 1e-9 * (b - a)
    return [v for v in values if a - tol <= v <= b + tol]


def agrees(ours, theirs, step):
    return len(ours) == len(theirs) and all(
        math.isclose(x, y, rel_tol=1e-9, abs_tol=1e-9 * step) for x, y in zip(ours, theirs))


def is_tie(a, b, target, ours, step):
    """Float rounding decides matplotlib's choice (2.6 - 2.5 > 0.1; a last tick
    computed a hair beyond the end): a range moved by a billionth of itself
    gives it ours, which takes the step the decimal numbers ask for."""
    d = 1e-9 * (b - a)
    tol = 1e-9 * (b - a)
    for lo, hi in ((a - d, b + d), (a + d, b - d), (a - d, b - d), (a + d, b + d)):
        theirs = [v for v in MaxNLocator(nbins=target, steps=[1, 2, 2.5, 5, 10], min_n_ticks=5).tick_values(lo, hi)
                  if a - tol <= v <= b + tol]
        if agrees(ours, theirs, step):
            return True
    return False


def main():
    dump = sys.argv[1]
    cases = [(a, b, t) for a, b in RANGES for t in TARGETS]
    text = "".join(f"{a!r} {b!r} {t}\n" for a, b, t in cases)
    out = subprocess.run([dump], input=text, capture_output=True, text=True, check=True).stdout.splitlines()
    assert len(out) == len(cases), (len(out), len(cases))
    faults = ties = 0
    for (a, b, t), line in zip(cases, out):
        numbers = [float(x) for x in line.split()]
        step, ours = numbers[0], numbers[1:]
        theirs = matplotlib_ticks(a, b, t)
        same = agrees(ours, theirs, step)
        if not 5 <= len(ours) <= 10:
            print(f"{a} .. {b} (target {t}): {len(ours)} ticks", file=sys.stderr)
            faults += 1
        if not same and is_tie(a, b, t, ours, step):
            ties += 1
        elif not same:
            print(f"{a} .. {b} (target {t}): ours {ours}, matplotlib {theirs}", file=sys.stderr)
            faults += 1
    print(f"{len(cases)} ranges compared, {ties} ties of float rounding, {faults} faults")
    if ties > len(cases) // 10:
        print("too many ties: the table no longer tests the choice", file=sys.stderr)
        faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
