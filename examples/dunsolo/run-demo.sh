#!/usr/bin/env bash
# Dunsolo, off-screen: a scripted person builds the rutile job of Dunsil's
# example in the input dialog (cell, P 42/m n m by its number, atoms from
# rutile.atm, reflections rutile.fou with h k l Fo Fc Phase, six peaks, the
# atoms and distances listed), saves it as rutile_job.inp, runs Dunsil on it
# and opens the plot window on its map: the first layer as contour lines,
# filled contours and a surface (dunsolo_layer_kind1.png to kind3, each with
# an SVG copy that keeps the texts), the layer as PostScript (dunsolo_layer.ps)
# and as an ASCII map (dunsolo_layer.asc); the map as an isosurface at 1.5
# sigmas, turned by a drag (dunsolo_isosurface.png and .svg). Then the
# listing; the main window's hard copy is dunsolo_window.svg.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out/dunsolo"
cp "$here/../dunsil/rutile.fou" "$here/../dunsil/rutile.atm" "$out/dunsolo/"
# HOME for the workbench's settings and directory files: the demo's own folder.
HOME="$out/dunsolo" "$bin/dunsolo_demo" "$out/dunsolo" >"$out/dunsolo/dunsolo.console"
cat "$out/dunsolo/dunsolo.console"
grep -A6 "Number of Peaks" "$out/dunsolo/rutile_job.pks" | sed -n 1,7p
echo "dunsolo: control file $out/dunsolo/rutile_job.inp, listing rutile_job.fout, layers dunsolo_layer_kind1.png .. kind3.png, dunsolo_layer.ps and .asc, isosurface dunsolo_isosurface.png, picture dunsolo_window.svg"
