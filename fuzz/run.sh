#!/usr/bin/env bash
# Builds the fuzz targets as libFuzzer binaries with clang (installed when
# missing) in build/fuzz and runs each for a while.
#   fuzz/run.sh [SECONDS] [TARGET...]   default: 300 s; picture_file text_values
#                                       picture_methods date_dictionary calendar_control
# VOK_FUZZ_BUILD names another build folder (default build/fuzz), VOK_FUZZ_LOGS
# the folder of the logs (default the build folder), VOK_FUZZ_JOBS the build's
# parallel jobs (default 6).
# Everything in the tree is built with address and undefined-behaviour
# instrumentation; coverage instrumentation leaves out the substitute host
# (coverage.ignore): its drawing loops are not what is searched, and their
# comparisons cost more than the plug-ins' own work. New inputs go to
# build/fuzz/corpus/TARGET (seeded from fuzz/corpus/TARGET), crashes to
# build/fuzz/artifacts/TARGET/. A crash that is kept becomes a named file in
# fuzz/crashers/TARGET/, which the replay tests run in every native build.
#
# Processes: each target runs under libFuzzer's -fork with VOK_FUZZ_PROCS
# workers (default 1; VOK_FUZZ_PROCS_TARGET, e.g. VOK_FUZZ_PROCS_picture_file,
# for one target), which keep going past a crash (-ignore_crashes) so that a
# long run collects every crasher. picture_methods runs one such group per
# host kind in VOK_HOSTS (see kVersions and kMissingServices in
# picture_methods_fuzzer.cpp: kind = version index + 6 x service-set index),
# since a process keeps its one host.
# date_dictionary and calendar_control keep one host across inputs, whose
# record of every object it made grows with each input: libFuzzer's leak
# check would take that for a leak and rerun every input under LeakSanitizer,
# so they run with -detect_leaks=0 (their own audit finds objects left alive).
# Other settings of the targets pass through the environment, e.g.
# VOK_FUZZ_YEARS for calendar_control (see README.md).
#
# Figures: at the end, a run of at least VOK_FUZZ_FIGURES_MIN seconds
# (default 600; 0 for every run) rewrites the rows of the targets it ran in
# the table of fuzz/README.md between its two marker lines (executions summed
# over every process of the target, wall seconds, executions a second, corpus
# files, crash inputs found); the other rows and the rest of the README stay.
set -euo pipefail
# The whole script is one block, read before it runs: a run takes hours, and
# bash would otherwise read an edited script from the middle.
{
cd "$(dirname "$0")/.."
root=$PWD

seconds=${1:-300}
[ $# -gt 0 ] && shift
all_targets=(picture_file text_values picture_methods date_dictionary calendar_control)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")
hosts=${VOK_HOSTS:-"0 1 2 3 4 5 6 10 12 22"}

if ! command -v clang++ >/dev/null; then
    apt-get update -qq && apt-get install -y -qq clang >/dev/null
fi

# The host's invoker calls plug-in entry points through one generic pointer
# type by design, which -fsanitize=function would report on every call.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
flags+=" -fsanitize-coverage-ignorelist=$root/fuzz/coverage.ignore"
build=${VOK_FUZZ_BUILD:-$root/build/fuzz}
logs=${VOK_FUZZ_LOGS:-$build}
mkdir -p "$logs"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVOK_BUILD_TESTS=ON -DVOK_FUZZ=ON \
    "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
    -DCMAKE_SHARED_LINKER_FLAGS=-shared-libasan -DCMAKE_MODULE_LINKER_FLAGS=-shared-libasan \
    -DCMAKE_EXE_LINKER_FLAGS=-shared-libasan >/dev/null
# VOK_FUZZ_SKIP_BUILD=1 runs the binaries as they are built (while someone's
# half-made change elsewhere in the tree breaks the build).
[ "${VOK_FUZZ_SKIP_BUILD:-0}" = 1 ] ||
    cmake --build "$build" -j "${VOK_FUZZ_JOBS:-6}" --target "${targets[@]/#/fuzz_}"

# One sanitizer runtime for the fuzzer and the plug-ins it loads; given to
# the fuzzers alone (the tools this script runs would report their own leaks).
asan_runtime=$(clang++ -print-file-name=libclang_rt.asan-x86_64.so)
# The plug-ins carry their own static C++ runtime, whose emergency exception
# pool is never freed when a host unloads them.
export LSAN_OPTIONS=suppressions=$root/fuzz/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1
# The host-based targets allocate on nearly every service call, and the
# address sanitizer records the stack of every allocation: two frames instead
# of thirty make them a fifth faster. A report then names only the two
# innermost frames of where a block was made and freed; the replay drivers of
# the asan build show the whole stacks of a kept crasher.
host_targets_asan=malloc_context_size=2
# calendar_control also keeps a smaller quarantine of freed heap memory:
# 16 MiB, against the sanitizer's 256. Its inputs free some 15 to 30 KiB of
# heap each, so a block freed in an input stays unusable for some five
# hundred inputs after it, and any use of it in that time is still reported.
# What the 256 MiB guarded beyond that is covered otherwise: handles that
# plug-ins keep are refused through the host's records (dead ones by id,
# forgotten ones as unknown) and their blocks sit in the host's own poisoned
# quarantine, as do the pictures' memory blocks that GlobalAlloc keeps. With
# the whole quarantine every allocation came from memory untouched for some
# eight thousand inputs (twice the page faults, every line a cache miss):
# 12000 executions from the corpus (one seed) took 4.6 s of processor time
# against 4.0 s with 16 MiB (medians of seven). date_dictionary, whose inputs
# paint nothing, ran as fast with either (30000 executions 7.5 and 7.7 s), so
# it keeps the whole.
calendar_control_asan=$host_targets_asan:quarantine_size_mb=16

started=$(date +%s)
pids=()
# Each fuzzer runs in a process group of its own (job control), so that a
# TERM or INT to this script ends every fuzzer with its -fork workers; the
# figures of what ran so far are still reported and written.
set -m
trap 'for pid in "${pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done' TERM INT
for target in "${targets[@]}"; do
    corpus=$build/corpus/$target
    artifacts=$build/artifacts/$target
    mkdir -p "$corpus" "$artifacts" "$root/fuzz/crashers/$target"
    cp -n "$root/fuzz/corpus/$target/"* "$corpus/" 2>/dev/null || true
    ls "$artifacts" >"$logs/$target.artifacts-before"
    kinds=(none)
    [ "$target" != picture_methods ] || kinds=($hosts)
    procs_var=VOK_FUZZ_PROCS_$target
    procs=${!procs_var:-${VOK_FUZZ_PROCS:-1}}
    echo $((procs * ${#kinds[@]})) >"$logs/$target.processes"
    options=()
    case $target in
        date_dictionary | calendar_control) options=(-detect_leaks=0) ;;
    esac
    for kind in "${kinds[@]}"; do
        log=$logs/$target-$kind.log
        label=$target
        [ "$kind" = none ] || label="$target, host kind $kind"
        echo "== $label for $seconds s, $procs processes (log $log)"
        (
            [ "$kind" = none ] || export VOK_FUZZ_HOST=$kind
            case $target in
                picture_methods | date_dictionary)
                    export ASAN_OPTIONS=${ASAN_OPTIONS:-$host_targets_asan} ;;
                calendar_control)
                    export ASAN_OPTIONS=${ASAN_OPTIONS:-$calendar_control_asan} ;;
            esac
            cd "$artifacts"
            LD_PRELOAD=$asan_runtime exec "$build/bin/fuzz_$target" -fork="$procs" -ignore_crashes=1 -ignore_timeouts=1 \
                -ignore_ooms=1 -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 \
                -artifact_prefix="$artifacts/" "${options[@]}" \
                "$corpus" "$root/fuzz/crashers/$target" \
                >"$log" 2>&1
        ) &
        pids+=($!)
    done
done
status=0
for pid in "${pids[@]}"; do
    rc=0
    wait "$pid" || rc=$?
    # A trapped signal ends `wait` early (a status above 128): wait again.
    while [ $rc -gt 128 ] && kill -0 "$pid" 2>/dev/null; do
        rc=0
        wait "$pid" || rc=$?
    done
    [ $rc -eq 0 ] || status=1
done
elapsed=$(($(date +%s) - started))

# The fork parent's last status line counts the executions of all its workers:
# "#EXECUTIONS: cov: ... exec/s: ... oom/timeout/crash: O/T/C time: Ns ...".
executions_of() {
    local target=$1 total=0 n log
    for log in "$logs/$target"-*.log; do
        n=$(grep -aoE '^#[0-9]+: cov:' "$log" | tail -1 | tr -dc '0-9')
        total=$((total + ${n:-0}))
    done
    echo "$total"
}

echo "== done in $elapsed s"
rows=()
for target in "${targets[@]}"; do
    artifacts=$build/artifacts/$target
    corpus_size=$(ls "$build/corpus/$target" | wc -l)
    found=$(ls "$artifacts" | grep -cvxFf "$logs/$target.artifacts-before" || true)
    crashes=$(ls "$artifacts" | grep -E '^(crash|leak|oom|timeout)-' |
        grep -cvxFf "$logs/$target.artifacts-before" || true)
    executions=$(executions_of "$target")
    processes=$(cat "$logs/$target.processes")
    rate=$((elapsed > 0 ? executions / elapsed : 0))
    echo "$target: $executions executions in $elapsed s ($rate a second, $processes processes), $corpus_size inputs in the corpus, $found new crash or slow inputs in $artifacts"
    rows+=("| \`$target\` | $(date -u +%Y-%m-%d) | $processes | $executions | $elapsed | $rate | $((rate / processes)) | $corpus_size | $crashes |")
done

readme=$root/fuzz/README.md
begin='<!-- run.sh figures: begin -->'
end='<!-- run.sh figures: end -->'
if [ "$elapsed" -ge "${VOK_FUZZ_FIGURES_MIN:-600}" ] && grep -qxF "$begin" "$readme" &&
    grep -qxF "$end" "$readme"; then
    # The rows of this run replace those of its targets; the others stay, in
    # the order of all_targets.
    old=$(sed -n "/^$begin\$/,/^$end\$/p" "$readme")
    table="$begin"$'\n'
    table+='| Target | Date (UTC) | Processes | Executions | Seconds | Executions a second | A second per process | Corpus | Crashes |'$'\n'
    table+='|---|---|---|---|---|---|---|---|---|'$'\n'
    for target in "${all_targets[@]}"; do
        row=""
        for r in "${rows[@]}"; do
            [[ $r == "| \`$target\` |"* ]] && row=$r
        done
        [ -n "$row" ] || row=$(grep -F "| \`$target\` |" <<<"$old" || true)
        [ -z "$row" ] || table+="$row"$'\n'
    done
    table+="$end"
    awk -v begin="$begin" -v end="$end" -v table="$table" '
        $0 == begin { print table; skipping = 1; next }
        $0 == end { skipping = 0; next }
        !skipping { print }' "$readme" >"$readme.new"
    mv "$readme.new" "$readme"
    echo "== figures written to $readme"
fi
exit $status
}
