#!/usr/bin/env bash
# Bextral's console run on 25 lines of an orthorhombic cell (7.3018 x 6.1044 x 5.2031 A).
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out/bextral"
cp "$here/ortho.bxr" "$out/bextral/"
cd "$out/bextral"
"$bin/bextral_run" ortho.bxr >bextral.console
sed -n '7,$p' ortho.ucp | head -3
echo "bextral: listing in $out/bextral/ortho.ind, solutions in $out/bextral/ortho.ucp"
