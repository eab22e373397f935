#!/usr/bin/env bash
# Spagorn on a made-up P 21/c crystal (927 reflections in the Shelx layout,
# written with cctbx by tools/make_spagorn_example.py): the control file presets
# the dialog, Run is pressed off-screen, and the monoclinic groups that the
# absences allow come out ranked, P 1 21/c 1 first. Leaves the report p21c.spg
# and pictures of the dialog and of the Info Window.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out/spagorn"
cp "$here/p21c.zkf" "$here/p21c.hkl" "$out/spagorn/"
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
"$bin/spagorn_demo" "$out/spagorn/p21c.zkf" "$out/spagorn" >"$out/spagorn/spagorn.console" 2>&1
sed -n '/LIST OF POSSIBLE SPACE GROUPS/,$p' "$out/spagorn/p21c.spg" | head -8
echo "spagorn: report in $out/spagorn/p21c.spg, pictures spagorn_dialog.png and spagorn_info.png"
