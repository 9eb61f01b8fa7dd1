# Shared by the scripts in this folder: finding the project and installing Debian packages.
# shellcheck shell=bash

MURUTEKA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export MURUTEKA_ROOT

# What building and playing need.
MURUTEKA_BUILD_PACKAGES=(cmake ninja-build g++ pkgconf qt6-base-dev libfontconfig-dev libxcb1-dev
    libwayland-dev zlib1g-dev fonts-ipafont-gothic)
# What building the Debian package needs besides: CPack finds the libraries the binary uses
# with dpkg-shlibdeps and tells executables by `file`.
MURUTEKA_PACKAGE_PACKAGES=(dpkg-dev file)
# What the tests need besides: a private X server, XTEST to drive the real window and X Damage
# to see what it draws, and a small window manager to frame it as a desktop does; a headless
# Wayland compositor with Qt's Wayland plugin, screenshots by grim, and what the tests' virtual
# keyboard is built with; a D-Bus session and the accessibility bus, to read the game as a
# screen reader does; the validators of the desktop entry and the AppStream metainfo; lintian
# for the package, mandoc and man for the manual page; Qt's SVG renderer, to draw the installed
# scalable icon against the PNGs (librsvg drew those); clang-format and clang-tidy; and what
# packaging needs; the description of KWin's fake input protocol, which the tests' input
# device for KWin is built from; and PipeWire's client library, which the tests' reader of
# mutter's screen cast is built with.
MURUTEKA_TEST_PACKAGES=(xvfb xauth libx11-dev libxtst-dev libxdamage-dev openbox
    sway qt6-wayland grim libwayland-dev libwayland-bin libxkbcommon-dev pkgconf
    dbus at-spi2-core desktop-file-utils appstream lintian mandoc man-db qt6-svg-dev
    clang-format clang-tidy "${MURUTEKA_PACKAGE_PACKAGES[@]}" plasma-wayland-protocols
    libpipewire-0.3-dev)

# The compositors of the big desktops, for the tests labelled "desktop": GNOME's mutter with
# XWayland, and the D-Bus session, PipeWire and its session manager that its screen casts go
# through, and GNOME's settings daemon, which hands X11 programs the desktop's settings (the
# buttons of mutter's title bars among them); KDE's KWin with its Breeze frames; and xwininfo to
# find an X11 client inside KWin's frame, xprop to see the settings daemon's on XWayland. Large
# (some 80 packages and 250 MB for mutter, 160 and 185 MB for KWin, beyond the rest):
# `scripts/test --skip desktops` leaves them and their tests out.
MURUTEKA_DESKTOP_PACKAGES=(mutter xwayland dbus pipewire wireplumber gnome-settings-daemon
    kwin-wayland kwin-style-breeze x11-utils)

# The Orca screen reader, for the tests labelled "screenreader": Orca speaks through
# speech-dispatcher with espeak-ng, whose audio plugins play into ALSA's null device (its
# definition is in libasound2-data): without any sound device speech-dispatcher hangs, and
# Orca gives up. Some 40 packages and 75 MB beyond the rest; `scripts/test --skip screenreader`
# leaves them and their test out.
MURUTEKA_SCREENREADER_PACKAGES=(orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
    speech-dispatcher-audio-plugins libasound2-data)

# The Windows program: MinGW-w64's cross compiler (the POSIX threading flavour, whose runtime
# links statically) and binutils; pefile, which the package test reads the PE headers with;
# and Wine (64-bit, with its own fonts) to run it in the tests, on the tests' Xvfb and openbox,
# with IPAGothic for its font where no Japanese font of Windows' is. Some 700 MB for Wine alone:
# `scripts/test --skip windows` leaves them and their tests out.
MURUTEKA_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 python3-pefile
    wine wine64 fonts-wine fonts-ipafont-gothic)

# What the web page is built and served with: emscripten, and Python's static file server.
MURUTEKA_WEB_PACKAGES=(cmake ninja-build emscripten python3)
# What its browser tests need besides: headless Chromium and Firefox ESR, driven over their
# WebSocket protocols by the tests' harness, which Qt WebSockets gives; and Chromium's setuid
# sandbox, for a user where the browser's own sandbox in a user namespace cannot be made (in a
# chroot, say).
MURUTEKA_WEB_TEST_PACKAGES=(chromium chromium-sandbox firefox-esr qt6-websockets-dev)

# Installs whichever of the named Debian packages are missing; quiet when none are.
ensure_packages() {
    local missing=() package
    for package in "$@"; do
        if ! dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null | grep -q '^ii'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    echo "Installing ${missing[*]}" >&2
    # Through env, since sudo would reset the environment.
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        --no-install-recommends "${missing[@]}" >/dev/null
}

build_jobs() {
    nproc 2>/dev/null || echo 2
}

# Builds the web page in build/web with emscripten; the site is left in build/web/site.
build_web() {
    local build="$MURUTEKA_ROOT/build/web"
    # emscripten's tools load Debian's node modules (acorn), wherever node itself came from.
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
    emcmake cmake -S "$MURUTEKA_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DMURUTEKA_WERROR=ON >/dev/null
    cmake --build "$build" --parallel "$(build_jobs)" >&2
    echo "$build/site"
}

# positional_only "$@": for a script that takes no options, --help or -h prints its header and
# ends it; any other option is an error, never taken for a folder's name.
positional_only() {
    local arg
    for arg in "$@"; do
        case $arg in
        -h | --help)
            sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"
            exit 0
            ;;
        -*)
            echo "$0: unknown option $arg (see $0 --help)" >&2
            exit 2
            ;;
        esac
    done
}
