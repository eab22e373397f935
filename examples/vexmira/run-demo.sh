#!/usr/bin/env bash
# Vexmira's start-up off-screen with the settings of this folder: paths from
# VEXMIRA, the dimensions and settings read, the main window built with its
# menus, tool bar and status bar; its start screen is kept as start.png, and
# the log that start-up writes as vexmira.log.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
inst="$out/vexmira/installation"
mkdir -p "$inst"
cp "$here/vexmira.set" "$inst/"
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
(cd "$out/vexmira" && VEXMIRA="$inst" "$bin/vexmira_start_shot" "$out/vexmira/start.png")
cp "$inst/vexmira.log" "$out/vexmira/vexmira.log"
grep -m1 "graphic tool" "$out/vexmira/vexmira.log"
