#!/usr/bin/env bash
# The drawing layer on a real pattern: the 4,000-point sample xy_text.txt drawn
# into a window (off-screen when there is no display) and written as a PNG.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../../../shared/data/samples/xy_text.txt"
if [ ! -f "$data" ]; then
  echo "kit_draw: the sample data are missing: expected $data (../shared beside the project)" >&2
  exit 1
fi
mkdir -p "$out/kit_draw"
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
"$bin/kit_draw_demo" "$data" "$out/kit_draw/xy_text.png"
