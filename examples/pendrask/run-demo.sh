#!/usr/bin/env bash
# Pendrask off-screen on rutile refined on two patterns (X-ray and neutron):
# the editor opens rutile.pcr as at start-up, saves the job as rutile_copy.pcr
# through its Write steps and leaves a picture of its main window.
# tools/make_pendrask_example.py writes the job and the two data files.
set -euo pipefail
bin=$(cd "$1" && pwd) out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out/pendrask"
cp "$here/rutile.pcr" "$here/rutile_xray.dat" "$here/rutile_neutron.dat" "$out/pendrask/"
cd "$out/pendrask"
rm -f rutile_copy.pcr pendrask.png
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
# A box the editor shows (a file it cannot read) waits for a click no one gives.
timeout 120 "$bin/pendrask_demo" rutile.pcr rutile_copy.pcr pendrask.png 2>pendrask.console
# What the Save changed: the job as the editor writes it (Aut 1, the codes numbered).
diff rutile.pcr rutile_copy.pcr >rutile_copy.diff || true
echo "pendrask: the saved copy differs from the file read in $(grep -c '^<' rutile_copy.diff || true) line(s) (rutile_copy.diff)"
echo "pendrask: the copy in $out/pendrask/rutile_copy.pcr, the main window in $out/pendrask/pendrask.png"
