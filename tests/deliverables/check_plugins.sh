#!/usr/bin/env bash
# Checks the built plug-in libraries as a host sees them: each one exports
# exactly REALPluginMain and depends on nothing but the system.
#   check_plugins.sh elf NM READELF [--any-needed] LIBRARY...
#   check_plugins.sh pe OBJDUMP LIBRARY...
# --any-needed skips the dependency check (the sanitizer runtimes are shared).
# Prints one line per problem and exits 1 if there is any.
set -euo pipefail

format=$1
shift
case "$format" in
    elf) nm=$1 readelf=$2; shift 2 ;;
    pe) objdump=$1; shift ;;
    *) echo "usage: $0 elf NM READELF [--any-needed] LIB... | pe OBJDUMP LIB..." >&2; exit 2 ;;
esac
check_needed=1
if [ "${1:-}" = --any-needed ]; then
    check_needed=0
    shift
fi
if [ $# -eq 0 ]; then
    echo "no plug-in libraries to check" >&2
    exit 1
fi

# The C library (with the parts that used to be separate), libm, and our Win32 layer.
elf_allowed='^(libc\.so\.6|libm\.so\.6|libvokplatform\.so|libpthread\.so\.0|libdl\.so\.2|ld-linux[-a-z0-9_.]*\.so\.[0-9]+)$'
# Windows system DLLs only; never the mingw runtimes (libstdc++-6, libgcc_s_*, libwinpthread-1).
pe_allowed='^(kernel32|user32|gdi32|advapi32|msvcrt)\.dll$|^api-ms-win-.*\.dll$'

problems=0
problem() {
    echo "$1: $2"
    problems=$((problems + 1))
}

for lib in "$@"; do
    name=$(basename "$lib")
    if [ ! -f "$lib" ]; then
        problem "$name" "missing (expected at $lib)"
        continue
    fi
    if [ "$format" = elf ]; then
        exports=$("$nm" -D --defined-only --format=posix "$lib" | awk '{ sub(/@.*/, "", $1); print $1 }' | sort -u)
        needed=$("$readelf" -d -W "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
        allowed=$elf_allowed
    else
        dump=$("$objdump" -p "$lib")
        if ! grep -q 'file format pei-i386' <<<"$dump"; then
            problem "$name" "not a 32-bit Windows library"
            continue
        fi
        # Names follow the "[Ordinal/Name Pointer] Table" heading, one "[ n] name" per line.
        exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
                       on && /^\t\[ *[0-9]+\] / { print $NF; next }
                       on { on = 0 }' <<<"$dump" | sort -u)
        needed=$(sed -n 's/^\tDLL Name: //p' <<<"$dump")
        allowed=$pe_allowed
    fi

    if [ "$exports" != REALPluginMain ]; then
        problem "$name" "exports [$(echo $exports)], expected exactly [REALPluginMain]"
    fi
    if [ "$check_needed" = 1 ]; then
        for dep in $needed; do
            # Windows file names are case-blind; the ELF names are lower case anyway.
            if ! tr '[:upper:]' '[:lower:]' <<<"$dep" | grep -Eq "$allowed"; then
                problem "$name" "depends on $dep"
            fi
        done
    fi
    echo "$name: exports [$(echo $exports)], depends on [$(echo $needed)]"
done

if [ "$problems" -ne 0 ]; then
    echo "$problems problem(s) in $# plug-in libraries"
    exit 1
fi
if [ "$check_needed" = 1 ]; then
    echo "all $# plug-in libraries export only REALPluginMain and depend only on the system"
else
    echo "all $# plug-in libraries export only REALPluginMain (dependencies not checked)"
fi
