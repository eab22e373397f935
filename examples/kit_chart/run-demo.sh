#!/usr/bin/env bash
# Presentation graphics and hard copy on a powder pattern: the project's own
# Vexmira example si_demo.xys (4,501 points of a diamond-lattice pattern, 2theta,
# counts and sigma) as a chart, written as PNG, SVG and PostScript.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../vexmira/si_demo.xys"
mkdir -p "$out/kit_chart"
export QT_QPA_PLATFORM=offscreen  # the demo leaves its files; on a screen the program shows the chart until closed
"$bin/kit_chart_demo" "$data" "$out/kit_chart/si_demo"
