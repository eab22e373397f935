#!/usr/bin/env bash
# Presentation graphics and hard copy on a real pattern: La2O3junio3.xy (3,046
# points of an X-ray scan) as a chart, written as PNG, SVG and PostScript.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../../../shared/data/realfiles/La2O3junio3.xy"
if [ ! -f "$data" ]; then
  echo "kit_chart: the real files are missing: expected $data (../shared beside the project)" >&2
  exit 1
fi
mkdir -p "$out/kit_chart"
export QT_QPA_PLATFORM=offscreen  # the demo leaves its files; on a screen the program shows the chart until closed
"$bin/kit_chart_demo" "$data" "$out/kit_chart/La2O3junio3"
