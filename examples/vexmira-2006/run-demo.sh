#!/usr/bin/env bash
# Vexmira-2006 off-screen: start-up with the suite folder of this example
# (QUORVEL, its settings file qelvo040.set) up to the main window with its
# banner, kept as start.png; then the 4,501-point pattern of Vexmira's example
# (examples/vexmira/si_demo.xys) put into the store and drawn in the 2D graph,
# kept as graph.png; then a generated two-phase profile file opened by File >
# Open Rietveld/profile file (prf.png), and a list file of two generated X Y
# scans read as File > Open Buffer file reads it (buf.png); last the profile file again,
# zoomed by a drag of the mouse (zoom.png), and that view printed to
# PostScript and saved as SVG with the program's stamp (zoom.ps, zoom.svg);
# last a series of eight runs on one grid as the stacked 3D view, the 3D
# surface and the 2D contour (stack.png, surface.png, contour.png); then
# the first run alone: its peaks found by the automatic search (peaks.png,
# and peak.aps beside them), the peak list as the dichotomy program's input
# (example.bxr04) and the hkl generator's markers of a cubic cell (hkl.png);
# last the OpenGL 3D model of a series of 24 runs (model3d.png).
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../vexmira/si_demo.xys"
dir="$out/vexmira-2006"
mkdir -p "$dir/suite"
# The example's editor is GNOME's; the first text editor of a desktop found
# on the path takes its place (its field is 200 characters wide).
editor=""
for e in gnome-text-editor gedit mousepad kate kwrite pluma xed; do
  if command -v "$e" >/dev/null 2>&1; then editor=$e; break; fi
done
if [ -n "$editor" ]; then
  awk -v e="$editor" 'NR == 6 { printf "%-200s\n", e; next } { print }' "$here/qelvo040.set" > "$dir/suite/qelvo040.set"
else
  cp "$here/qelvo040.set" "$dir/suite/"
fi
/usr/bin/python3 "$here/../../plotter/tests/prf_generator.py" "$dir" --example
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
(cd "$dir" && QUORVEL="$dir/suite" "$bin/vexmira2006_shot" "$dir/start.png" "$data" "$dir/graph.png" \
  "$dir/example.prf" "$dir/prf.png" "$dir/scans.buf" "$dir/buf.png" \
  "$dir/zoom.png" "$dir/zoom.ps" "$dir/zoom.svg" "$dir/stack.png" "$dir/surface.png" "$dir/contour.png" \
  "$dir/peaks.png" "$dir/example.bxr04" "$dir/hkl.png")
(cd "$dir" && "$bin/vexmira2006_model3d_shot" "$dir/model3d.png")
