#!/usr/bin/env bash
# Lumbrix on a small random P 21/c structure: reads the control file, reduces
# the reflections to the asymmetric unit, scales and normalises them, refines
# phase sets until one recycles to a solution, and writes the peaks.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out/lumbrix"
cp "$here/P21C.CDR" "$here/P21C.HKL" "$here/P21C.XYZ" "$out/lumbrix/"
cd "$out/lumbrix"
"$bin/lumbrix" P21C </dev/null >lumbrix.console
grep -A2 " SCALE FACTOR:" P21C.LPT || true
grep -A3 "SOLUTION N." P21C.LPT || echo "lumbrix: no set reached R below RVMIN"
echo "peaks (type x y z occupancy height):"
cat P21C.PKS
echo "true atoms:"
cat P21C.XYZ
echo "lumbrix: listing in $out/lumbrix/P21C.LPT, peaks in P21C.PKS, scene in P21C.ZVT, console text in lumbrix.console"
