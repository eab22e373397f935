#!/usr/bin/env bash
# Zandrel on the MnWO4 satellites: finds k = (-0.214, 1/2, 0.457) or an equivalent.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out/zandrel"
cp "$here/mnwo4.sat" "$out/zandrel/"
cd "$out/zandrel"
"$bin/zandrel" mnwo4.sat </dev/null >zandrel.console
grep -A3 " => List of the best" mnwo4.kup || true
echo "zandrel: listing in $out/zandrel/mnwo4.kup, console text in $out/zandrel/zandrel.console"
