#!/usr/bin/env bash
# Checks the manual page as readers get it: mandoc's linter, groff and man itself render it
# without a warning, and it names every option that `muruteka --help` lists.
# Usage: manualcheck.sh MANUAL BINARY
set -euo pipefail
source "$(dirname "$0")/layout.sh"

manual=$1
binary=$2

mandoc -T lint -W warning "$manual" || fail "mandoc finds fault in $manual"
warnings=$(groff -k -ww -z -man -Tutf8 "$manual" 2>&1)
[ -z "$warnings" ] || fail "groff: $warnings"
# As lintian renders it.
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$manual" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man: $warnings"

shown=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$manual" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION KEYS OPTIONS "EXIT STATUS" ENVIRONMENT FILES; do
    grep -q "^$section\$" <<<"$shown" || fail "the manual page has no $section section"
done
options=$(env -u DISPLAY -u WAYLAND_DISPLAY "$binary" --help | grep -oE '^  --[a-z]+' || true)
[ -n "$options" ] || fail "--help lists no options"
for option in $options; do
    grep -qE "^ +$option( |$)" <<<"$shown" || fail "the manual page does not describe $option"
done
echo "manual page: no warnings; describes" $options
