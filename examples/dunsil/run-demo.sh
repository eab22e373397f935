#!/usr/bin/env bash
# Dunsil on rutile (TiO2, P 42/m n m): the Fobs map from the structure factors
# that tools/make_dunsil_example.py computed with cctbx; the peak search finds
# Ti at (0, 0, 0) and O at (0.305, 0.305, 0).
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out/dunsil"
cp "$here/rutile.inp" "$here/rutile.fou" "$here/rutile.atm" "$out/dunsil/"
cd "$out/dunsil"
"$bin/dunsil" rutile.inp >dunsil.console
grep -A6 "Number of Peaks" rutile.pks | sed -n 1,7p
echo "dunsil: listing in $out/dunsil/rutile.fout, peaks in rutile.pks, map in rutile.bin"
