#!/usr/bin/env bash
# Checks a built executable for the distribution's hardening, as hardening-check does: a
# position-independent executable, stack protection and a read-only relocation table bound at
# start-up. Fortified libc calls are shown on a probe built with the same flags, which writes
# past a fixed buffer: fortify must stop it.
# Usage: hardeningcheck.sh EXECUTABLE [FORTIFY_PROBE]
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

binary=$1
probe=${2:-}

# Whole outputs first: grep -q stops reading early, which pipefail would take for a failure.
header=$(readelf -hW "$binary")
segments=$(readelf -lW "$binary")
dynamic=$(readelf -dW "$binary")
symbols=$(readelf --dyn-syms -W "$binary")
grep -Eq 'Type:[[:space:]]+DYN' <<<"$header" || fail "$binary is no PIE (not ET_DYN)"
grep -q 'INTERP' <<<"$segments" || fail "$binary has no interpreter: a library, not a PIE"
grep -q 'GNU_RELRO' <<<"$segments" || fail "$binary has no RELRO segment"
grep -Eq 'BIND_NOW|FLAGS_1\).*NOW' <<<"$dynamic" || fail "$binary is not bound now"
grep -q '__stack_chk_fail' <<<"$symbols" || fail "$binary calls no stack protector"
echo "$binary: PIE, full RELRO, stack protector"

if [ -n "$probe" ]; then
    grep -Eq '__[a-z]+_chk@' <<<"$(readelf --dyn-syms -W "$probe")" ||
        fail "$probe calls no fortified function"
    status=0
    output=$("$probe" 'far more than eight bytes' 2>&1) || status=$?
    [ "$status" -ne 0 ] && [[ "$output" == *"buffer overflow detected"* ]] ||
        fail "fortify did not stop an overflow (status $status: $output)"
    echo "$probe: fortified calls stop an overflow"
fi
