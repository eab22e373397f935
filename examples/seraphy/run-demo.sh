#!/usr/bin/env bash
# Seraphy's console run on 30 lines of a tetragonal cell (6.881 x 6.881 x 9.1204 A)
# with 2-theta errors; tools/make_seraphy_example.py writes the input from the
# suite's peak-list set. The symmetry tests find the tetragonal lattice.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out/seraphy"
cp "$here/SERAPHY_INP.DAT" "$out/seraphy/"
"$bin/seraphy_run" "$out/seraphy" >"$out/seraphy/seraphy.console"
grep -A2 " TETRAGONAL INDEXING" "$out/seraphy/SERAPHY_SUM.LST" | sed -n 1,3p
echo "seraphy: listings in $out/seraphy (SERAPHY_SUM.LST, SERAPHY_OUT.LST, SERAPHY_DOC.LST)"
