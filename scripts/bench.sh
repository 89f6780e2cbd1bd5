#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks natively (the `bench`
# preset) and for 32-bit Windows (build/bench-win32), and runs them, one
# thread each:
#   1. vok_bench: every picture method at 32 and 24 bits on 2048 x 2048 and
#      4096 x 4096 pictures -- the kernel (row routine alone), the whole call
#      through the host, memcpy of the result's bytes, fresh memory, pixman
#      and OpenCV, each timed in turn with the kernel or memcpy so that every
#      ratio is taken at one moment -- repeated, medians, then a table of ms
#      and ratios;
#   2. vok_kernel_timing natively, the Windows build under wine serving it
#      its samples in turn with its own: the same kernels in turn with
#      memcpy, the two builds side by side.
#
#   scripts/bench.sh [--sizes=2048,4096] [--no-win32] [vok_bench options]
#       e.g. --sizes=1024 --benchmark_filter=Rotate
# REPETITIONS (default 5) and MIN_TIME (seconds per repetition, default 0.1)
# steer vok_bench; SAMPLES (default 7) the kernel timing; JOBS the build
# parallelism (default: every core). Tables are also kept in build/bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

sizes=2048,4096
win32=1
bench_args=()
for a in "$@"; do
    case "$a" in
        --sizes=*) sizes=${a#--sizes=} ;;
        --no-win32) win32=0 ;;
        *) bench_args+=("$a") ;;
    esac
done

if [ "$win32" = 1 ]; then bash scripts/install-deps.sh; else bash scripts/install-deps.sh --native-only; fi
# The peers: pixman and OpenCV, and Google Benchmark for the harness. OpenCV
# is needed here only, never by the other builds.
missing=()
for p in libbenchmark-dev libpixman-1-dev pkg-config libopencv-dev; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "bench: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

jobs=${JOBS:-$(nproc)}
echo "== bench: configure and build (native)"
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$jobs" --target vok_bench vok_kernel_timing
if [ "$win32" = 1 ]; then
    echo "== bench: configure and build (win32)"
    cmake -S . -B build/bench-win32 --toolchain cmake/toolchain-mingw-i686.cmake \
        -DCMAKE_BUILD_TYPE=Release -DVOK_BUILD_TESTS=OFF -DVOK_BUILD_CLI=OFF \
        -DVOK_BUILD_BENCH=ON >/dev/null
    cmake --build build/bench-win32 -j "$jobs" --target vok_kernel_timing
fi

echo "== bench: vok_bench (sizes $sizes)"
build/bench/bin/vok_bench --sizes="$sizes" \
    --benchmark_repetitions="${REPETITIONS:-5}" --benchmark_report_aggregates_only=true \
    --benchmark_min_time="${MIN_TIME:-0.1}" "${bench_args[@]}" | tee build/bench/vok_bench.txt

partner=()
if [ "$win32" = 1 ]; then
    # wine: a prefix of our own, quiet, never offering to fetch Mono or Gecko,
    # with a persistent server (it must not hold this script's output open).
    export WINEPREFIX=$root/build/bench-wine
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1
    wine wineboot </dev/null >/dev/null 2>&1
    # The Windows build serves its samples to the native one, which asks for
    # one after each of its own: the two builds are timed in turn.
    partner=(--partner="cd '$root/build/bench-win32' && exec wine bin/vok_kernel_timing.exe --serve 2>/dev/null")
    echo "== bench: vok_kernel_timing, native and the win32 build under wine in turn"
else
    echo "== bench: vok_kernel_timing, native"
fi
build/bench/bin/vok_kernel_timing --sizes="$sizes" --samples="${SAMPLES:-7}" "${partner[@]}" \
    2>/dev/null | tee build/bench/kernels-native.txt
if [ "$win32" = 1 ]; then
    wineserver -k >/dev/null 2>&1 || true
    trap - EXIT
fi
