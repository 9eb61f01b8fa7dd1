#!/usr/bin/env bash
# Builds the Debian package of the build with CPack, has lintian check it as Debian checks its
# packages, unpacks it into a scratch root and checks what lands where, and that the
# dependencies name the libraries and the font.
# Usage: packagecheck.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
shopt -s extglob
source "$(dirname "$0")/layout.sh"

build=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" ||
    { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb"
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = muruteka ] || fail "the package is not named muruteka"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] ||
    fail "the package is not for $(dpkg --print-architecture)"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package is not in games"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Libraries renamed in Debian 13's move to a 64-bit time_t carry the suffix t64 there.
for package in fonts-ipafont-gothic libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libfontconfig1 libxcb1 zlib1g; do
    [[ ", $depends," == *", $package"?(t64)[\ ,]* ]] || fail "the package does not depend on $package"
done
# Every file goes under /usr, none elsewhere.
if dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v -e '^\./$' -e '^\./usr/'; then
    fail "the package puts files outside /usr"
fi

[ "$(dpkg-deb -f "$deb" Recommends)" = qt6-wayland ] || fail "the package does not recommend qt6-wayland"

# Any error or warning fails; pedantic and informational tags are only shown.
lintian --pedantic --info --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 ||
    { grep -v '^running with root' "$scratch/lintian.log" >&2; fail "lintian: errors or warnings"; }
grep '^[A-Z]: ' "$scratch/lintian.log" || echo "lintian: no tags"

dpkg-deb -x "$deb" "$scratch/root"
check_layout "$scratch/root/usr" games
[ ! -e "$scratch/root/usr/bin" ] || fail "the package has a usr/bin beside usr/games"
# The changelog's latest entry is this version, and the maintainer's.
changes="$scratch/changelog"
zcat "$scratch/root/usr/share/doc/muruteka/changelog.gz" >"$changes"
[ "$(dpkg-parsechangelog -l "$changes" -S Version)" = "$(dpkg-deb -f "$deb" Version)" ] ||
    fail "the changelog's latest entry is not version $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-parsechangelog -l "$changes" -S Maintainer)" = "$(dpkg-deb -f "$deb" Maintainer)" ] ||
    fail "the changelog's latest entry is not the package's maintainer's"
desktop-file-validate "$scratch/root/usr/share/applications/$app_id.desktop"
