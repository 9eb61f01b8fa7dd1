#!/usr/bin/env bash
# Runs a Windows console program under Wine in a prefix of its own, made afresh and removed
# after, and ends with the program's status. Usage: winerun.sh PROGRAM.exe [ARGUMENTS...]
set -euo pipefail

prefix=$(mktemp -d)
export WINEPREFIX="$prefix/wine" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
# No display: the program has no window, and Wine need not look for one.
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
}
trap cleanup EXIT
status=0
wine "$@" || status=$?
exit "$status"
