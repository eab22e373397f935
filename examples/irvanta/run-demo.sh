#!/usr/bin/env bash
# Irvanta on MnP (Pnma, Mn on 4c, k = 0): the irreps of G_k, the decomposition of the
# site's representation and its basis functions, in the listing and the block file.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out/irvanta"
cp "$here/mnp.smb" "$out/irvanta/"
cd "$out/irvanta"
"$bin/irvanta" mnp </dev/null >irvanta.console
tail -1 irvanta.console
grep -E -e '-> GAMMA\(Magnetic\)' -e '^ => Basis functions of Representation' -e '^ +Sk\([0-9]+\):' mnp.ivrs | sed 's/ *$//'
sed -n '/Block-of-lines/,/End-of-block/p' mnp.zqp | sed -n 1,20p
echo "irvanta: listing in $out/irvanta/mnp.ivrs, block file $out/irvanta/mnp.zqp"
