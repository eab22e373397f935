#!/usr/bin/env bash
# Bextral's console run on 25 lines of an orthorhombic cell (7.3018 x 6.1044 x 5.2031 A)
# and the triclinic search alone on 20 lines of a triclinic cell.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out/bextral"
cp "$here/ortho.bxr" "$here/tricl.bxr" "$out/bextral/"
cd "$out/bextral"
"$bin/bextral_run" ortho.bxr >bextral.console
sed -n '7,$p' ortho.ucp | sed -n 1,3p
"$bin/bextral_run" tricl.bxr >>bextral.console
sed -n '7,$p' tricl.ucp | sed -n 1,1p
echo "bextral: listings in $out/bextral/ortho.ind and tricl.ind, solutions in ortho.ucp and tricl.ucp"
