#!/usr/bin/env bash
# Muldex on two jobs that tools/make_muldex_examples.py writes from cctbx:
# the superstructure peaks of a 2a x b x 3c multiple of an orthorhombic cell
# (the F.O.M.-best of the multiples up to 4 x 4 x 4 is 2 x 1 x 3), and the
# magnetic satellites of k = (0.225, 1/2, 0.45) of a monoclinic cell (the k
# search on a given grid finds it, with its equivalent (0.775, 1/2, 0.55)).
# The console runs leave the window lines in .console files; the window run,
# off-screen without a display, leaves a picture of the window.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out/muldex"
cp "$here/supercell_213.sat" "$here/kvector_mono.sat" "$out/muldex/"
cd "$out/muldex"
"$bin/muldex_run" supercell_213 </dev/null >supercell_213.console
grep -A2 " => Best solution for  F.O.M" supercell_213.sup | sed -n 1,3p
"$bin/muldex_run" kvector_mono </dev/null >kvector_mono.console
grep -A3 " => List of the best" kvector_mono.sup | sed -n 1,5p
if [ -x "$bin/muldex_demo" ]; then
  [ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
  "$bin/muldex_demo" supercell_213 muldex_window.png 2>/dev/null
  "$bin/muldex_demo" kvector_mono muldex_kvector_window.png 2>/dev/null
  echo "muldex: the window in $out/muldex/muldex_window.png and muldex_kvector_window.png"
fi
echo "muldex: results in $out/muldex/supercell_213.sup and kvector_mono.sup, window lines in the .console files"
