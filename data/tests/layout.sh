# Checks that an installed tree (the prefix, e.g. ROOT/usr) holds everything the desktop reads,
# each file where the freedesktop.org standards say the desktop looks for it.
# shellcheck shell=bash

app_id=io.github.muruteka.Muruteka
icon_sizes=(16 22 24 32 48 64 128 256)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Width and height from a PNG's IHDR chunk, as "W H".
png_size() {
    local bytes
    read -r -a bytes < <(od -An -v -tu1 -j16 -N8 "$1")
    echo "$(((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3])) $(((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]))"
}

# Usage: check_layout PREFIX BINDIR, BINDIR being where the game itself lies (bin, or games
# in the Debian package).
check_layout() {
    local prefix=$1 bindir=$2 size icon
    local desktop="$prefix/share/applications/$app_id.desktop"
    local metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"

    [ -x "$prefix/$bindir/muruteka" ] || fail "no executable $bindir/muruteka"
    [ -f "$prefix/share/man/man6/muruteka.6.gz" ] || fail "no manual page share/man/man6/muruteka.6.gz"
    [ -f "$prefix/share/doc/muruteka/changelog.gz" ] || fail "no changelog share/doc/muruteka/changelog.gz"
    [ -f "$desktop" ] || fail "no desktop entry share/applications/$app_id.desktop"
    [ -f "$metainfo" ] || fail "no metainfo share/metainfo/$app_id.metainfo.xml"
    [ -f "$prefix/share/doc/muruteka/copyright" ] || fail "no licence share/doc/muruteka/copyright"
    # By name, found on the PATH: /usr/games and ~/.local/bin are both on it.
    grep -q '^Exec=muruteka$' "$desktop" || fail "the desktop entry does not start muruteka"
    grep -q "^Icon=$app_id\$" "$desktop" || fail "the desktop entry names another icon"
    # Menus file an entry by its main category; without one it lands in a catch-all section.
    local categories
    categories=$(sed -n 's/^Categories=//p' "$desktop")
    [[ ";$categories" == *";Game;"* ]] ||
        fail "the desktop entry's categories \"$categories\" lack the main category Game"
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch the desktop entry"

    icon="$prefix/share/icons/hicolor/scalable/apps/$app_id.svg"
    [ -f "$icon" ] || fail "no scalable icon"
    grep -q '<svg' "$icon" || fail "the scalable icon is no SVG"
    for size in "${icon_sizes[@]}"; do
        icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
        [ -f "$icon" ] || fail "no ${size}x${size} icon"
        [ "$(png_size "$icon")" = "$size $size" ] ||
            fail "the ${size}x${size} icon is $(png_size "$icon")"
    done
}
