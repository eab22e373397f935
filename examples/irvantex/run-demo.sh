#!/usr/bin/env bash
# Irvantex, the window front end of the representation analysis, driven
# off-screen on MnP (examples/irvanta): Open mnp.smb, Run (it saves the dialog
# and Irvanta analyses it), the listing mnp.ivrs in the editor window, Exit.
# Pictures of the main window and of the listing's window stay in the demo folder.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -x "$bin/irvantex_demo" ]; then
  echo "irvantex: built without the Qt back end (SUITE_GUI off): no window demo"
  exit 0
fi
rm -rf "$out/irvantex"
mkdir -p "$out/irvantex"
cp "$here/../irvanta/mnp.smb" "$out/irvantex/"
cd "$out/irvantex"
# Off-screen: a screen of 1280 x 1024, where the whole dialog fits.
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM="offscreen:configfile=$here/../../kit/tests/screens/screen-1280x1024.json"
"$bin/irvantex_demo" mnp.smb . >irvantex.console 2>&1 || { cat irvantex.console >&2; exit 1; }
for f in mnp.ivrs mnp.zqp irvantex_main.png irvantex_listing.png; do
  [ -s "$f" ] || { echo "irvantex: $f was not written" >&2; exit 1; }
done
grep -E -e '-> GAMMA\(Magnetic\)' mnp.ivrs | sed 's/ *$//' || true
echo "irvantex: listing in $out/irvantex/mnp.ivrs, block file mnp.zqp;" \
     "pictures irvantex_main.png and irvantex_listing.png"
