# Sourced by the scripts here: make sure the Debian packages a step needs are
# installed. As root they are installed; otherwise the command is printed and
# the script stops.
need_packages() {
    local missing=()
    local p
    local native
    native=$(dpkg --print-architecture)
    for p in "$@"; do
        # A name without an architecture means this machine's own (or "all");
        # with several architectures installed dpkg lists each.
        local wanted="($native|all)"
        case "$p" in *:*) wanted="${p##*:}" ;; esac
        if ! dpkg-query -W -f='${Architecture} ${Status}\n' "$p" 2>/dev/null |
            grep -Eq "^$wanted install ok installed\$"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || {
            echo "apt-get install failed for: ${missing[*]}" >&2
            exit 1
        }
    else
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
}

# What building graph3d-render alone needs, and the whole program.
RENDER_PACKAGES=(cmake ninja-build g++ zlib1g-dev)
# The windows: Qt, and the X connection's library (the clipboard's hand-over at
# Exit), found through pkg-config.
BUILD_PACKAGES=("${RENDER_PACKAGES[@]}" qt6-base-dev libxcb1-dev pkgconf)
# What the tests need on top: fonts for the offscreen window tests; an X server,
# a window manager and xprop for the same tests on a desktop (scripts/desktop);
# a session bus, the accessibility bus and its Python client for the screen
# reader's view; other programs' readers of the picture files (an SVG renderer,
# Pillow, pngcheck, ImageMagick); Xlib for the tests' own clipboard manager.
TEST_PACKAGES=(googletest libgtest-dev fonts-dejavu-core xvfb openbox x11-utils
               dbus-daemon at-spi2-core python3-pyatspi librsvg2-bin python3-pil pngcheck
               imagemagick libx11-dev)
# strace, to see from outside that a replaced file is synced before its rename.
TEST_PACKAGES+=(strace)
# What the page needs: Debian's emscripten (it brings node, which runs
# graph3d-render's WebAssembly build), and Chromium and Firefox to test it in.
WEB_PACKAGES=(cmake ninja-build python3 emscripten)
BROWSER_PACKAGES=(chromium firefox-esr)
# WebKitGTK's MiniBrowser and its WebDriver, on an X server, for the page's timings.
WEBKIT_PACKAGES=(webkit2gtk-driver xvfb)
# What checking the package needs: dpkg-shlibdeps, lintian, AppStream's and the
# menu entry's validators, man.
PACKAGE_CHECK_PACKAGES=(dpkg-dev lintian appstream desktop-file-utils man-db)

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
