#!/usr/bin/env bash
# Builds the fuzz targets as libFuzzer binaries with clang (installed when
# missing) in build/fuzz and runs each for a while.
#   fuzz/run.sh [SECONDS] [TARGET...]   default: 300 s; picture_file text_values
#                                       picture_methods date_dictionary calendar_control
# VOK_FUZZ_BUILD names another build folder (default build/fuzz).
# Everything in the tree is built with coverage, address and undefined-
# behaviour instrumentation. New inputs go to build/fuzz/corpus/TARGET (seeded
# from fuzz/corpus/TARGET), crashes to build/fuzz/artifacts/TARGET/. A crash
# that is kept becomes a named file in fuzz/crashers/TARGET/, which the replay
# tests run in every native build.
# picture_methods runs one process per host kind in VOK_HOSTS (see
# kVersions and kMissingServices in picture_methods_fuzzer.cpp: kind =
# version index + 6 x service-set index).
# date_dictionary and calendar_control keep one host across inputs, whose
# record of every object it made grows with each input: libFuzzer's leak
# check would take that for a leak and rerun every input under LeakSanitizer,
# so they run with -detect_leaks=0 (their own audit finds objects left alive).
# Other settings of the targets pass through the environment, e.g.
# VOK_FUZZ_YEARS for calendar_control (see README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=${1:-300}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(picture_file text_values picture_methods date_dictionary calendar_control)
hosts=${VOK_HOSTS:-"0 1 2 3 4 5 6 10 12 22"}

if ! command -v clang++ >/dev/null; then
    apt-get update -qq && apt-get install -y -qq clang >/dev/null
fi

# The host's invoker calls plug-in entry points through one generic pointer
# type by design, which -fsanitize=function would report on every call.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
build=${VOK_FUZZ_BUILD:-$root/build/fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVOK_BUILD_TESTS=ON -DVOK_FUZZ=ON \
    "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
    -DCMAKE_SHARED_LINKER_FLAGS=-shared-libasan -DCMAKE_MODULE_LINKER_FLAGS=-shared-libasan \
    -DCMAKE_EXE_LINKER_FLAGS=-shared-libasan >/dev/null
cmake --build "$build" -j 8 --target "${targets[@]/#/fuzz_}"

# One sanitizer runtime for the fuzzer and the plug-ins it loads.
export LD_PRELOAD=$(clang++ -print-file-name=libclang_rt.asan-x86_64.so)
# The plug-ins carry their own static C++ runtime, whose emergency exception
# pool is never freed when a host unloads them.
export LSAN_OPTIONS=suppressions=$root/fuzz/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1

pids=()
for target in "${targets[@]}"; do
    corpus=$build/corpus/$target
    artifacts=$build/artifacts/$target
    mkdir -p "$corpus" "$artifacts"
    cp -n "$root/fuzz/corpus/$target/"* "$corpus/" 2>/dev/null || true
    kinds=(none)
    [ "$target" != picture_methods ] || kinds=($hosts)
    options=()
    case $target in
        date_dictionary | calendar_control) options=(-detect_leaks=0) ;;
    esac
    for kind in "${kinds[@]}"; do
        log=$build/$target-$kind.log
        label=$target
        [ "$kind" = none ] || label="$target, host kind $kind"
        echo "== $label for $seconds s (log $log)"
        (
            [ "$kind" = none ] || export VOK_FUZZ_HOST=$kind
            cd "$artifacts"
            "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
                -print_final_stats=1 -artifact_prefix="$artifacts/" "${options[@]}" \
                "$corpus" "$root/fuzz/crashers/$target" \
                >"$log" 2>&1
        ) &
        pids+=($!)
    done
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

echo "== done"
for target in "${targets[@]}"; do
    found=$(ls "$build/artifacts/$target" 2>/dev/null | wc -l)
    echo "$target: $(ls "$build/corpus/$target" | wc -l) inputs in the corpus, $found crash or slow inputs in build/fuzz/artifacts/$target"
done
exit $status
