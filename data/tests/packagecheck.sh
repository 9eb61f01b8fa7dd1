#!/usr/bin/env bash
# Builds the Debian package of the build with CPack, unpacks it into a scratch root and checks
# what lands where, and that the dependencies name the libraries and the font.
# Usage: packagecheck.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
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
for package in fonts-ipafont-gothic libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libfontconfig1 libxcb1 zlib1g; do
    [[ ", $depends," == *", $package"[\ ,]* ]] || fail "the package does not depend on $package"
done
# Every file goes under /usr, none elsewhere.
if dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v -e '^\./$' -e '^\./usr/'; then
    fail "the package puts files outside /usr"
fi

dpkg-deb -x "$deb" "$scratch/root"
check_layout "$scratch/root/usr"
desktop-file-validate "$scratch/root/usr/share/applications/$app_id.desktop"
