#!/usr/bin/env bash
# Sorvane on a synthetic P 21/n data set: merges the equivalents, rejects the
# absences and marks one dubious group.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out/sorvane"
cp "$here/p21n.red" "$here/p21n.hkl" "$out/sorvane/"
cd "$out/sorvane"
"$bin/sorvane" p21n </dev/null >sorvane.console
grep -A7 " => Number of reflections read   " sorvane.console || true
echo "sorvane: results in $out/sorvane/p21n.out, p21n.int and p21n.rej, console text in $out/sorvane/sorvane.console"
