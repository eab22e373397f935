#!/usr/bin/env bash
# Plinnar's console run on 25 lines of a tetragonal cell (6.881 x 6.881 x 9.1204 A)
# with 2-theta errors; tools/make_plinnar_example.py writes the input from the
# suite's peak-list set. The tetragonal test finds the cell, refined with all lines.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out/plinnar"
cp "$here/tP_2_errors.inp" "$out/plinnar/"
(cd "$out/plinnar" && "$bin/plinnar_run" tP_2_errors.inp >plinnar.console)
grep -A5 "NUMBER OF SINGLE INDEXED LINES" "$out/plinnar/tP_2_errors.cnd" | tail -4
echo "plinnar: listings in $out/plinnar (tP_2_errors.cnd, tP_2_errors.out), solution in tP_2_errors_plinnar.cry"
