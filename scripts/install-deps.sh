#!/usr/bin/env bash
# Installs what the Vok build needs on Debian 12 and installs only what is
# missing, so running it again costs nothing.
#   scripts/install-deps.sh                everything: native, sanitizer and win32 builds
#   scripts/install-deps.sh --native-only  the native build and the demo only
set -euo pipefail

native_only=0
case "${1:-}" in
    "") ;;
    --native-only) native_only=1 ;;
    *) echo "usage: $0 [--native-only]" >&2; exit 2 ;;
esac

packages=(cmake g++ make file binutils locales
          googletest libgtest-dev libgmock-dev
          libpng-dev libjpeg62-turbo-dev libfreetype-dev fonts-dejavu-core
          libcpp-httplib-dev)
if [ "$native_only" = 0 ]; then
    # libc6-dbg: sanitizer reports (and their suppressions) name glibc's own functions.
    packages+=(libbenchmark-dev clang-format libc6-dbg
               gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix binutils-mingw-w64-i686
               wine wine64 wine32:i386
               # the browser test of vok serve
               chromium chromium-driver python3-selenium)
fi

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: all ${#packages[@]} packages present"
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" != 0 ]; then
    echo "install-deps: must run as root to install packages" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
# wine32 is an i386 package; dpkg only takes it once that architecture is known.
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' &&
    ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi
# apt's own output goes to a log, shown only if something fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { apt-get update -q && apt-get install -y -q "${missing[@]}"; } </dev/null >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "install-deps: apt-get failed" >&2
    exit 1
fi
echo "install-deps: done"
