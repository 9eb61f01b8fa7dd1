#!/usr/bin/env bash
# Installs the build into a scratch root as `cmake --install` would into /usr, then checks the
# layout and validates the desktop entry and the AppStream metainfo as the distributions do.
# Usage: installcheck.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
source "$(dirname "$0")/layout.sh"

build=$1
root=$2
rm -rf "$root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null

check_layout "$root/usr" bin
desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml"
appstreamcli validate-tree --no-net "$root/usr"
