#!/usr/bin/env python3
"""Runs a program on its example and compares the whole listing it writes with
a golden copy, so that any change to a listing line is seen and reviewed.

    golden_listing.py --program BIN --example DIR --listing NAME --golden FILE
                      [--mask REGEX ...] [--] [ARGS ...]

The files of the example folder (all but run-demo.sh) are copied to a fresh
scratch folder, the program runs there with ARGS and an empty standard input,
and the listing NAME it leaves is compared line by line with FILE. Lines that
match a --mask expression (a date, a time, a folder) are replaced by
"<masked>" on both sides. On a difference the test fails with a unified diff.

SUITE_WRITE_GOLDEN=1 writes the golden copy from the run instead (review the
change with git diff before committing it).
"""
import argparse
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile


def masked(lines, masks):
    return ["<masked>" if any(m.search(l) for m in masks) else l for l in lines]


def read_lines(path):
    with open(path, "rb") as f:
        return f.read().decode("latin-1").split("\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--example", required=True)
    ap.add_argument("--listing", required=True)
    ap.add_argument("--golden", required=True)
    ap.add_argument("--mask", action="append", default=[])
    ap.add_argument("args", nargs="*")
    a = ap.parse_args()
    masks = [re.compile(m) for m in a.mask]

    if not os.path.isdir(a.example):
        print(f"golden_listing: no example folder {a.example}")
        return 1
    with tempfile.TemporaryDirectory(prefix="golden_listing_") as tmp:
        for name in sorted(os.listdir(a.example)):
            src = os.path.join(a.example, name)
            if name != "run-demo.sh" and os.path.isfile(src):
                shutil.copy(src, tmp)
        r = subprocess.run([a.program] + a.args, cwd=tmp, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT)
        if r.returncode != 0:
            print(f"golden_listing: {a.program} {' '.join(a.args)} ended with status {r.returncode}")
            print(r.stdout.decode("latin-1")[-4000:])
            return 1
        listing = os.path.join(tmp, a.listing)
        if not os.path.isfile(listing):
            print(f"golden_listing: the run wrote no {a.listing}")
            return 1
        got = read_lines(listing)
        if os.environ.get("SUITE_WRITE_GOLDEN") == "1":
            os.makedirs(os.path.dirname(os.path.abspath(a.golden)), exist_ok=True)
            with open(a.golden, "wb") as f:
                f.write("\n".join(masked(got, masks)).encode("latin-1"))
            print(f"golden_listing: wrote {a.golden}")
            return 0
    if not os.path.isfile(a.golden):
        print(f"golden_listing: missing golden {a.golden} (SUITE_WRITE_GOLDEN=1 writes it)")
        return 1
    want = masked(read_lines(a.golden), masks)
    got = masked(got, masks)
    if got == want:
        print(f"golden_listing: {a.listing}: {len(got)} lines as in {a.golden}")
        return 0
    diff = list(difflib.unified_diff(want, got, a.golden, a.listing + " (this run)", lineterm="", n=2))
    print(f"golden_listing: {a.listing} differs from {a.golden} ({len(diff)} diff lines):")
    print("\n".join(diff[:300]))
    return 1


if __name__ == "__main__":
    sys.exit(main())
