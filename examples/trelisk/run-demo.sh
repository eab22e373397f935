#!/usr/bin/env bash
# Trelisk on a sulfate ion (fractional coordinates) and a benzene molecule
# (Z-matrix) in a monoclinic cell: three rigid-body blocks for each.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out/trelisk"
cp "$here/rigid_bodies.zkf" "$out/trelisk/"
cd "$out/trelisk"
"$bin/trelisk" rigid_bodies.zkf </dev/null >trelisk.console
grep -A6 " => Cartesian internal coordinates" rigid_bodies.tpcr | sed -n 1,7p || true
echo "trelisk: blocks in $out/trelisk/rigid_bodies.tpcr, console text in $out/trelisk/trelisk.console"
