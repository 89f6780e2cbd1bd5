#!/usr/bin/env bash
# Installs what is missing, then configures, builds and runs every test in the
# native, sanitizer and 32-bit Windows (under wine) builds. Every build is
# tried even after one fails; the exit status is non-zero if any step failed.
#   scripts/test-all.sh [PRESET...]     default: native asan win32
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(native asan win32)
jobs=$(nproc)

bash scripts/install-deps.sh

# wine: a prefix of our own, quiet, and never offering to fetch Mono or Gecko.
export WINEPREFIX=$root/build/wine-prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine_running=0
stop_wine() {
    if [ "$wine_running" = 1 ]; then
        wineserver -k >/dev/null 2>&1 || true
        wine_running=0
    fi
}
trap stop_wine EXIT
trap 'exit 1' INT TERM HUP

# A persistent server makes each wine start cheap. The first wine program also
# starts wine's background services, which keep the output they were given
# open for as long as the server lives: started here on /dev/null, they cannot
# hold a test's output pipe open (ctest would wait for it forever).
start_wine() {
    echo "== starting wine (prefix $WINEPREFIX)"
    mkdir -p "$WINEPREFIX"
    local start=$SECONDS
    wineserver -p </dev/null >/dev/null 2>&1 || return 1
    wine_running=1
    wine wineboot </dev/null >/dev/null 2>&1 || return 1
    echo "== wine ready in $((SECONDS - start)) s"
}

summary=()
failed=0
for preset in "${presets[@]}"; do
    echo "== $preset: configure"
    if ! cmake --preset "$preset"; then
        summary+=("$preset: configure FAILED"); failed=1; continue
    fi
    echo "== $preset: build"
    if ! cmake --build --preset "$preset" -j "$jobs"; then
        summary+=("$preset: build FAILED"); failed=1; continue
    fi
    if [ "$preset" = win32 ] && ! start_wine; then
        summary+=("$preset: wine does not start"); failed=1; stop_wine; continue
    fi
    echo "== $preset: test"
    log=$root/build/$preset/ctest.log
    status=0
    ctest --preset "$preset" --output-on-failure --no-tests=error --timeout 1200 -j "$jobs" \
        </dev/null 2>&1 | tee "$log" || status=$?
    [ "$preset" != win32 ] || stop_wine
    result=$(grep -E 'tests passed|No tests were found' "$log" | tail -1 || true)
    if [ "$status" != 0 ]; then
        summary+=("$preset: ${result:-ctest FAILED}")
        failed=1
    else
        summary+=("$preset: $result")
    fi
done

echo "== summary"
printf '%s\n' "${summary[@]}"
if [ "$failed" != 0 ]; then
    echo "== FAILED"
    exit 1
fi
echo "== all passed"
