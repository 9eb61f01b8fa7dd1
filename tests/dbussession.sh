#!/bin/sh
# Runs a test program on a D-Bus session of its own, with a runtime folder of its own: the
# accessibility bus puts its socket there, so two runs at once never share one.
set -eu
runtime=$(mktemp -d "${TMPDIR:-/tmp}/muruteka-dbus-XXXXXX")
trap 'rm -rf "$runtime"' EXIT
status=0
XDG_RUNTIME_DIR=$runtime dbus-run-session -- "$@" || status=$?
exit "$status"
