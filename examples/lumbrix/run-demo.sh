#!/usr/bin/env bash
# Lumbrix on a small random P 21/c structure: reads the control file, reduces
# the reflections to the asymmetric unit, scales and normalises them, refines
# phase sets until one recycles to a solution, and writes the peaks. Then the
# powder job of a random I 41/a structure: its overlap groups (the hkl/khl
# pairs of 4/m marked as systematic), the Wilson plot, the four reflection
# classes and the powder phase refinement to a solution.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out/lumbrix"
cp "$here/P21C.CDR" "$here/P21C.HKL" "$here/P21C.XYZ" "$here/I41APOW.CDR" "$here/I41APOW.POW" \
  "$here/I41APOW.XYZ" "$out/lumbrix/"
cd "$out/lumbrix"
"$bin/lumbrix" P21C </dev/null >lumbrix.console
grep -A2 " SCALE FACTOR:" P21C.LPT || true
grep -A3 "SOLUTION N." P21C.LPT || echo "lumbrix: no set reached R below RVMIN"
echo "peaks (type x y z occupancy height):"
cat P21C.PKS
echo "true atoms:"
cat P21C.XYZ
echo "lumbrix: listing in $out/lumbrix/P21C.LPT, peaks in P21C.PKS, scene in P21C.ZVT, console text in lumbrix.console"
"$bin/lumbrix" I41APOW </dev/null >lumbrix-powder.console
grep "SYSTEMATIC OVERLAP" I41APOW.LPT || true
grep -E "LARGE REFLECTIONS|WEAK REFLECTIONS|OVERLAPPED REFL" I41APOW.LPT || true
grep -A3 "SOLUTION N." I41APOW.LPT || echo "lumbrix: no powder set reached R below RVMIN"
echo "powder peaks (type x y z occupancy height):"
cat I41APOW.PKS 2>/dev/null || true
echo "true atoms:"
cat I41APOW.XYZ
echo "lumbrix: powder listing in $out/lumbrix/I41APOW.LPT, peaks in I41APOW.PKS, console text in lumbrix-powder.console"
