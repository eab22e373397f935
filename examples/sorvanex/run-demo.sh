#!/usr/bin/env bash
# Sorvanex, the window front end of the data reduction, driven off-screen on the
# synthetic P 21/n job of examples/sorvane: Open p21n.red, Run (Sorvane merges the
# data), the listing p21n.out in the viewer, About, Exit. Pictures of the main
# window, of the viewer and of the About dialog stay in the demo folder.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -x "$bin/sorvanex_demo" ]; then
  echo "sorvanex: built without the Qt back end (SUITE_GUI off): no window demo"
  exit 0
fi
job="$here/../sorvane"
rm -rf "$out/sorvanex"
mkdir -p "$out/sorvanex"
cp "$job/p21n.red" "$job/p21n.hkl" "$out/sorvanex/"
cd "$out/sorvanex"
# Off-screen: a screen of 1280 x 1024, where the whole dialog fits.
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM="offscreen:configfile=$here/../../kit/tests/screens/screen-1280x1024.json"
"$bin/sorvanex_demo" p21n.red . >sorvanex.console 2>&1 || { cat sorvanex.console >&2; exit 1; }
for f in p21n.out p21n.int p21n.rej sorvanex_main.png sorvanex_listing.png sorvanex_about.png; do
  [ -s "$f" ] || { echo "sorvanex: $f was not written" >&2; exit 1; }
done
grep -A7 " => Number of reflections read   " p21n.out || true
echo "sorvanex: results in $out/sorvanex/p21n.out, p21n.int and p21n.rej;" \
     "pictures sorvanex_main.png, sorvanex_listing.png and sorvanex_about.png"
