#!/usr/bin/env bash
# Quorbar, the suite's tool bar, driven off-screen on the data-reduction job of
# examples/sorvane (p21n.red as the working file): the main window with the file
# kinds of the folder enabled, the settings dialog, About, Exit. The settings
# file is written into the demo folder (HOME points there). Pictures of the
# main window, of the settings dialog and of the About dialog stay there.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -x "$bin/quorbar_demo" ]; then
  echo "quorbar: built without the Qt back end (SUITE_GUI off): no window demo"
  exit 0
fi
job="$here/../sorvane"
rm -rf "$out/quorbar"
mkdir -p "$out/quorbar/job"
cp "$job/p21n.red" "$job/p21n.hkl" "$out/quorbar/job/"
cd "$out/quorbar"
export HOME="$out/quorbar"
unset QUORVEL
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM="offscreen:configfile=$here/../../kit/tests/screens/screen-1280x1024.json"
"$bin/quorbar_demo" job/p21n.red . >quorbar.console 2>&1 || { cat quorbar.console >&2; exit 1; }
for f in quorbar_main.png quorbar_settings.png quorbar_about.png .quorbar_set; do
  [ -s "$f" ] || { echo "quorbar: $f was not written" >&2; exit 1; }
done
cat quorbar.console
echo "quorbar: pictures quorbar_main.png, quorbar_settings.png and quorbar_about.png" \
     "and the settings file .quorbar_set in $out/quorbar"
