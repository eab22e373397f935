#!/usr/bin/env bash
# Kelvarox, the window front end of the bond-valence program Kelvaro, driven
# off-screen on the cubic perovskite SrTiO3: Import CIF (srtio3_zkf.zkf is
# written and loaded), Save, Run. Kelvaro itself is an outside program that is
# not installed here, so Run ends with the box naming it. The job file and a
# picture of the main window stay in the demo folder.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -x "$bin/kelvarox_demo" ]; then
  echo "kelvarox: built without the Qt back end (SUITE_GUI off): no window demo"
  exit 0
fi
rm -rf "$out/kelvarox"
mkdir -p "$out/kelvarox"
cp "$here/srtio3.cif" "$out/kelvarox/"
cd "$out/kelvarox"
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM="offscreen:configfile=$here/../../kit/tests/screens/screen-1280x1024.json"
# No kelvaro on the path: the run shows its not-installed box.
PATH=/usr/bin:/bin "$bin/kelvarox_demo" srtio3.cif . >kelvarox.console 2>&1 || { cat kelvarox.console >&2; exit 1; }
for f in srtio3_zkf.zkf kelvarox_main.png; do
  [ -s "$f" ] || { echo "kelvarox: $f was not written" >&2; exit 1; }
done
grep -q "is not installed" kelvarox.console || { echo "kelvarox: the run gave no not-installed box" >&2; exit 1; }
cat kelvarox.console
echo "kelvarox: the job in $out/kelvarox/srtio3_zkf.zkf; picture kelvarox_main.png"
