#!/usr/bin/env bash
# Lumbrix on a small random P 21/c structure: reads the control file, reduces
# the reflections to the asymmetric unit, scales them (B about 3 A^2, scale
# about 2.5) and normalises them to E values.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out/lumbrix"
cp "$here/P21C.CDR" "$here/P21C.HKL" "$out/lumbrix/"
cd "$out/lumbrix"
"$bin/lumbrix" P21C </dev/null >lumbrix.console
grep -A2 " SCALE FACTOR:" P21C.LPT || true
echo "lumbrix: listing in $out/lumbrix/P21C.LPT, console text in $out/lumbrix/lumbrix.console"
