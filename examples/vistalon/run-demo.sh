#!/usr/bin/env bash
# Vistalon played on the scripted model: rutile with its Ti-O bonds and TiO6
# octahedra, and a magnetic scene with k = (1/2, 0, 0); each is read, turned by
# a drag, zoomed, and exported as a Windows bitmap.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out/vistalon/rutile" "$out/vistalon/magnetic"
export LIBGL_ALWAYS_SOFTWARE=1
for s in rutile magnetic; do
  cp "$here/$s.zvt" "$out/vistalon/$s/"
  "$bin/vistalon_demo" "$out/vistalon/$s/$s.zvt" "$out/vistalon/$s"
done
echo "vistalon: pictures $out/vistalon/rutile/vistalon.bmp and $out/vistalon/magnetic/vistalon.bmp"
