#!/usr/bin/env bash
# Installs what is missing, builds the `bench` preset and runs vok_bench: every
# picture method on a 2048 x 2048 32-bit picture, with memcpy of the result's
# bytes and pixman (or a plain loop) measured side by side, then a table of
# the ratios.
#   scripts/bench.sh [vok_bench options]   e.g. --size=1024 --benchmark_filter=Rotate
# JOBS sets the build parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --native-only
missing=()
for p in libbenchmark-dev libpixman-1-dev pkg-config; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "bench: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

echo "== bench: configure"
cmake --preset bench
echo "== bench: build"
cmake --build --preset bench -j "${JOBS:-$(nproc)}"
echo "== bench: run"
exec build/bench/bin/vok_bench "$@"
