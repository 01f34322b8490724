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
RENDER_PACKAGES=(cmake ninja-build g++ zlib1g-dev libgif-dev)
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
# What fetching zlib's and giflib's Debian sources needs (web_codec_sources):
# the native libraries, whose installed versions are the ones fetched, the
# archive's key for apt, and the tarballs' decompressors and patch.
CODEC_SOURCE_PACKAGES=(zlib1g-dev libgif-dev debian-archive-keyring bzip2 xz-utils patch)

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The page writes a turn's PNG and GIF files byte for byte as graph3d-render
# does, so its WebAssembly build compiles the zlib and giflib the native build
# links: Debian's source packages of the versions of zlib1g and libgif7
# installed here, unpacked with Debian's patches applied into
# CODEC_SOURCES/zlib-1.2.13 and CODEC_SOURCES/giflib-5.2.1, each with its
# Debian version in .debian-version (cmake/Codecs.cmake builds them). When a
# folder is missing or holds another version, the source is fetched as root
# through a source list of its own (the system's apt sources are left alone);
# otherwise the command is printed and the script stops. A version that cannot
# be fetched stops the script (another version's source could write other
# bytes), but for a stable update whose source the mirror no longer has: then
# the release's source of the same upstream version is taken (see below). GRAPH3D_ZLIB_SOURCE or GRAPH3D_GIFLIB_SOURCE (a Debian version, say
# 1:1.2.13.dfsg-1) takes that version's source instead, deliberately.
CODEC_SOURCES="$ROOT/build-web/codec-sources"
codec_source_dir() { # SOURCE-PACKAGE DEBIAN-VERSION: 1:1.2.13.dfsg-1+deb12u1 -> zlib-1.2.13
    local upstream=${2#*:}
    upstream=${upstream%-*}
    echo "$CODEC_SOURCES/$1-${upstream%.dfsg}"
}
web_codec_sources() {
    need_packages "${CODEC_SOURCE_PACKAGES[@]}"
    local arch entry src bin override version fetch=() env=()
    arch=$(dpkg --print-architecture)
    for entry in zlib:zlib1g:GRAPH3D_ZLIB_SOURCE giflib:libgif7:GRAPH3D_GIFLIB_SOURCE; do
        IFS=: read -r src bin override <<<"$entry"
        version=$(dpkg-query -W -f='${Version}' "$bin:$arch")
        if [ -n "${!override:-}" ]; then
            echo "web_codec_sources: $src from Debian's source ${!override} ($override), where $bin is $version" >&2
            version=${!override}
            env+=("$override=$version")
        fi
        [ "$(cat "$(codec_source_dir "$src" "$version")/.debian-version" 2>/dev/null)" = "$version" ] ||
            fetch+=("$src=$version")
    done
    [ ${#fetch[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Debian's sources of ${fetch[*]} are missing from $CODEC_SOURCES. Fetch them with:" >&2
        echo "  sudo ${env[*]:+${env[*]} }bash -c 'source \"$ROOT/scripts/deps.sh\" && web_codec_sources'" >&2
        exit 1
    fi
    (
        tmp=$(mktemp -d)
        trap 'rm -rf "$tmp"' EXIT
        # apt downloads as its own user, _apt.
        chmod 755 "$tmp"
        mkdir -p "$tmp/parts" "$tmp/lists/partial" "$tmp/dl"
        chown _apt "$tmp/dl" 2>/dev/null || true
        codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
        cat >"$tmp/parts/sources.sources" <<SOURCES_END
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES_END
        apt=(-o "Dir::Etc::SourceParts=$tmp/parts" -o Dir::Etc::SourceList=/dev/null
             -o "Dir::State::Lists=$tmp/lists" -o "Dir::Cache=$tmp/cache")
        echo "Fetching Debian's sources: ${fetch[*]}"
        apt-get "${apt[@]}" -qq update || {
            echo "web_codec_sources: apt-get update of Debian's $codename source lists failed" >&2
            exit 1
        }
        failed=0
        for entry in "${fetch[@]}"; do
            src=${entry%%=*}
            version=${entry#*=}
            # apt checks the files against the archive's signed index.
            # A stable update's source (1:1.2.13.dfsg-1+deb12u1) is at times
            # listed but gone from the mirror: then the release's own source
            # of the same upstream version (1:1.2.13.dfsg-1) is taken, its
            # folder marked with the installed version, and said. The page
            # test compares the page's files with graph3d-render's byte for
            # byte, so a difference in what the two write cannot pass unseen.
            wanted=$version
            if ! (cd "$tmp/dl" && apt-get "${apt[@]}" -qq source --download-only "$src=$version" >/dev/null 2>&1) &&
                ! { [ "${version%+deb*}" != "$version" ] && version=${version%+deb*} &&
                    (cd "$tmp/dl" && apt-get "${apt[@]}" -qq source --download-only "$src=$version" >/dev/null) &&
                    echo "  $src $wanted: its source is not on the mirror; taking $version's" >&2; }; then
                echo "web_codec_sources: Debian's source of $src $wanted could not be fetched (apt's" \
                     "messages above). With another version's source than the native library's the page's" \
                     "files could differ from graph3d-render's; to take one deliberately, set" \
                     "GRAPH3D_${src^^}_SOURCE=VERSION (scripts/deps.sh)." >&2
                failed=1
                continue
            fi
            dir=$(codec_source_dir "$src" "$wanted")
            rm -rf "$dir.new"
            mkdir -p "$dir.new"
            tar -xf "$(ls "$tmp/dl/${src}_"*.orig.tar.*)" -C "$dir.new" --strip-components=1
            tar -xf "$(ls "$tmp/dl/${src}_${version#*:}".debian.tar.*)" -C "$dir.new"
            # Debian's patches in their order, without fuzz as dpkg-source applies them.
            while read -r patch options; do
                case "$patch" in "" | "#"*) continue ;; esac
                # shellcheck disable=SC2086 # the series' options are words
                patch -d "$dir.new" -s -t -N -F 0 --no-backup-if-mismatch ${options:--p1} \
                    -i "debian/patches/$patch" || {
                    echo "web_codec_sources: Debian's patch $patch does not apply to $src $version" >&2
                    exit 1
                }
            done <"$dir.new/debian/patches/series"
            echo "$wanted" >"$dir.new/.debian-version"
            rm -rf "$dir"
            mv "$dir.new" "$dir"
            echo "  $src $version: $dir"
        done
        [ "$failed" -eq 0 ] || exit 1
        # Fetched through sudo: the folder is the user's.
        if [ -n "${SUDO_UID:-}" ]; then
            chown -R "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" "$CODEC_SOURCES"
        fi
    )
}
