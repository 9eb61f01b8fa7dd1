#!/usr/bin/env bash
# Checks the manual page as readers get it: mandoc's linter, groff and man itself render it
# without a warning, it names every option that `muruteka --help` lists, and its KEYS section
# every key that the help's key lines name.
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

# The help's key lines are the indented ones above the options. What they name: the digits with
# where they lie ("1, 2, 3 on the main keyboard"), and the capitalised names (Escape, Num Lock).
help_keys=$(env -u DISPLAY -u WAYLAND_DISPLAY "$binary" --help | grep -E '^  [^ -]' |
    grep -oE '[0-9](, [0-9])* on the [a-z ]*[a-z]|[A-Z][A-Za-z]*( [A-Z][A-Za-z]*)*' |
    sort -u || true)
[ -n "$help_keys" ] || fail "--help names no keys"
# The KEYS section as one line of words, as a reader takes it in: the words man hyphenated at
# the end of a line joined again, and the justification's runs of spaces as one.
keys_section=$(sed -n '/^KEYS$/,/^[A-Z]/{/^[A-Z]/!p}' <<<"$shown" |
    sed -z 's/\xe2\x80\x90\n *//g' | tr -s '[:space:]' ' ')
while IFS= read -r key; do
    [[ " $keys_section " =~ [^[:alnum:]]"$key"[^[:alnum:]] ]] ||
        fail "the manual page's KEYS section does not name \"$key\", which --help names; it" \
            "reads:$keys_section"
done <<<"$help_keys"
echo "manual page: no warnings; describes" $options "and names the keys:" \
    "$(sed -z 's/\n/; /g;s/; $//' <<<"$help_keys")"
