#!/usr/bin/env bash
# Irvanta on MnP (Pnma, Mn on 4c, k = 0): the irreps of G_k and the site's representation.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out/irvanta"
cp "$here/mnp.smb" "$out/irvanta/"
cd "$out/irvanta"
"$bin/irvanta" mnp </dev/null >irvanta.console
tail -1 irvanta.console
echo "irvanta: listing in $out/irvanta/mnp.ivrs, block file $out/irvanta/mnp.zqp"
