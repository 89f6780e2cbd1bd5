#!/usr/bin/env bash
# Installs what the native build needs, builds it, and runs `vok demo`, which
# calls every plug-in method on a sample picture and writes a gallery.
#   scripts/demo.sh [OUT_DIR]     default: demo-out
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-demo-out}

bash scripts/install-deps.sh --native-only
echo "== native: configure"
cmake --preset native
echo "== native: build"
cmake --build --preset native -j "$(nproc)"

vok=build/native/bin/vok
if [ ! -x "$vok" ]; then
    echo "demo: $vok was not built (is cli/ part of the tree?)" >&2
    exit 1
fi
echo "== $vok demo --out $out"
"$vok" demo --out "$out"
if [ ! -f "$out/index.html" ]; then
    echo "demo: $vok finished but wrote no $out/index.html" >&2
    exit 1
fi
echo "== gallery: $PWD/$out/index.html"
