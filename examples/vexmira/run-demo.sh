#!/usr/bin/env bash
# Vexmira's start-up off-screen with the settings of this folder: paths from
# VEXMIRA, the dimensions and settings read, the main window built with its
# menus, tool bar and status bar; its start screen is kept as start.png, and
# the log that start-up writes as vexmira.log. Then the pattern of this folder
# (si_demo.xys, written by tools/gen_vexmira_demo_pattern.py: 2theta, counts,
# sigma) is read and drawn: plot.png is the main window, plot.ps the same
# redraw as a PostScript page, zoom.png the plot after a box dragged with the
# mouse around the strongest peak; treated.png the derivative in d space;
# profile.png a Rietveld profile (below); plot.EPS, plot.HGL and plot.BMP the
# File menu's exports (at the end).
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
inst="$out/vexmira/installation"
mkdir -p "$inst"
cp "$here/vexmira.set" "$inst/"
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM="offscreen:configfile=$here/../../kit/tests/screens/screen-1280x1024.json"
(cd "$out/vexmira" && VEXMIRA="$inst" "$bin/vexmira_start_shot" "$out/vexmira/start.png")
cp "$inst/vexmira.log" "$out/vexmira/vexmira.log"
grep -m1 "graphic tool" "$out/vexmira/vexmira.log"
(cd "$out/vexmira" && VEXMIRA="$inst" "$bin/vexmira_plot_shot" "$here/si_demo.xys" \
   "$out/vexmira/plot.png" "$out/vexmira/plot.ps" "$out/vexmira/zoom.png")
(cd "$out/vexmira" && VEXMIRA="$inst" "$bin/vexmira_treatment_shot" "$here/si_demo.xys" "$out/vexmira/treated.png")
# A Rietveld profile: si_refined.prf (written by tools/gen_vexmira_demo_profile.py:
# a calculated pattern of silicon with Cu K-alpha1 and K-alpha2 in the .prf
# layout 3 of a refinement program), read and drawn with the difference curve,
# one row of reflection ticks and the (hkl) labels: profile.png.
(cd "$out/vexmira" && VEXMIRA="$inst" "$bin/vexmira_profile_shot" "$here/si_refined.prf" "$out/vexmira/profile.png")
# Files: the command file of this folder (demo.cmd) run by the program without
# a window writes the pattern as an X,Y file (si_demo_xys.XY) and as a
# constant-step INSTRM_0 file (si_demo_INSTRM0.dat); the plot drawn is then
# saved as the plot description file of the quit (last.vzf), read again and
# kept as plot.vzf.
cp "$here/si_demo.xys" "$here/demo.cmd" "$out/vexmira/"
(cd "$out/vexmira" && VEXMIRA="$inst" "$bin/vexmira" demo.cmd)
ls "$out/vexmira/si_demo_xys.XY" "$out/vexmira/si_demo_INSTRM0.dat"
(cd "$out/vexmira" && VEXMIRA="$inst" "$bin/vexmira_files_shot" "$here/si_demo.xys")
cp "$inst/last.vzf" "$out/vexmira/plot.vzf"
# A profile fit from a command file: the strongest line of the pattern (27.8
# to 29.1 degrees of si_demo.xys) is fitted as a single peak (fit.cmd); the
# fit's files are kept: si_peak_PF.new (the refined job, a peak-list input),
# si_peak_PF.OSZ (observed and calculated), si_peak_PF.OUT (the listing).
awk 'NR == 1 || ($1 >= 27.8 && $1 <= 29.1)' "$here/si_demo.xys" > "$out/vexmira/si_peak.xys"
cp "$here/fit.cmd" "$out/vexmira/"
(cd "$out/vexmira" && VEXMIRA="$inst" "$bin/vexmira" fit.cmd)
grep -A1 "Bragg_Pos_1" "$out/vexmira/si_peak_PF.OUT" | head -2 || true
ls "$out/vexmira/si_peak_PF.new" "$out/vexmira/si_peak_PF.OSZ" "$out/vexmira/si_peak_PF.OUT"
# The same kind of fit as a person makes it on the plot: the strongest peak of
# si_demo.xys clicked (background, top, half height), the right button, OK in
# the parameter dialog; fitted.png is the final plot (observed points, the
# calculated profile, the difference and the position).
# The fit writes its files beside the pattern: the copy in the output folder.
(cd "$out/vexmira" && VEXMIRA="$inst" "$bin/vexmira_fit_person" "$out/vexmira/si_demo.xys" "$out/vexmira/fitted.png")
# The exports of the File menu as a user gives them (the orientation box, the
# chooser, the report, No to the viewer): plot.EPS (PostScript, portrait half
# page), plot.HGL (HP-GL) and plot.BMP (the screen drawing on a bitmap of
# 1024 frame-width / frame-height x 768 pixels).
(cd "$out/vexmira" && VEXMIRA="$inst" "$bin/vexmira_export_shot" "$here/si_demo.xys" "$out/vexmira")
