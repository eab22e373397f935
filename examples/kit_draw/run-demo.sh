#!/usr/bin/env bash
# The drawing layer on a powder pattern: the project's own Vexmira example
# si_demo.xys (4,501 points) drawn into a window (off-screen when there is no
# display) and written as a PNG.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../vexmira/si_demo.xys"
mkdir -p "$out/kit_draw"
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
"$bin/kit_draw_demo" "$data" "$out/kit_draw/si_demo.png"
