#!/usr/bin/env bash
# The GL surface on a small scene: two lit atoms and a bond, drawn with
# OpenGL 1.1 and GLU into the main window and read back as a PNG. Without a
# display it runs on a virtual X server (xvfb-run).
set -euo pipefail
bin=$1 out=$2
mkdir -p "$out/kit_gl"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$bin/kit_gl_demo" "$out/kit_gl/two_atoms.png"
fi
"$bin/kit_gl_demo" "$out/kit_gl/two_atoms.png"
